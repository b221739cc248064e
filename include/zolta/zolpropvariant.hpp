#ifndef ZOLTA_ZOLPROPVARIANT_HPP
#define ZOLTA_ZOLPROPVARIANT_HPP

#include "zolta/windows.hpp"
#include "zolta/zoltatypes.hpp"

#include <cstdint>
#include <string>
#include <type_traits>

namespace zolta {

enum struct ZolPropVariantType {
    Empty = 0,
    Bool,
    String,
    UInt8,
    UInt16,
    UInt32,
    UInt64,
    Int8,
    Int16,
    Int32,
    Int64,
    FileTime
};

namespace detail {
template< typename T >
constexpr bool is_variant_integer =
    std::is_integral< T >::value && !std::is_same< T, bool >::value && !std::is_same< T, wchar_t >::value &&
    !std::is_same< T, char16_t >::value && !std::is_same< T, char32_t >::value && sizeof( T ) <= 8;

template< typename T >
constexpr VARTYPE integer_vartype() noexcept {
    constexpr bool isSigned = std::is_signed< T >::value;
    switch ( sizeof( T ) ) {
        case 1:
            return isSigned ? VT_I1 : VT_UI1;
        case 2:
            return isSigned ? VT_I2 : VT_UI2;
        case 4:
            return isSigned ? VT_I4 : VT_UI4;
        default:
            return isSigned ? VT_I8 : VT_UI8;
    }
}
} // namespace detail

// A property value as the engine carries it. It has the PROPVARIANT layout, so a pointer to it
// can be handed to the engine; the kind is read from vt alone, so a variant set up by hand
// behaves like one made by the matching constructor. It owns its BSTR.
class ZolPropVariant final : public PROPVARIANT {
  public:
    ZolPropVariant() noexcept;
    ZolPropVariant( bool value ) noexcept;  // NOLINT(google-explicit-constructor)
    ZolPropVariant( const FILETIME& value ) noexcept;  // NOLINT(google-explicit-constructor)
    ZolPropVariant( const wchar_t* value );  // NOLINT(google-explicit-constructor)
    ZolPropVariant( const std::wstring& value );  // NOLINT(google-explicit-constructor)

    // Every integer type: the kind follows the type's width and signedness.
    template< typename T, typename = std::enable_if_t< detail::is_variant_integer< T > > >
    ZolPropVariant( T value ) noexcept  // NOLINT(google-explicit-constructor)
        : ZolPropVariant{} {
        vt = detail::integer_vartype< T >();
        store_integer( value );
    }

    ZolPropVariant( const ZolPropVariant& other );
    ZolPropVariant( ZolPropVariant&& other ) noexcept;
    ZolPropVariant& operator=( const ZolPropVariant& other );
    ZolPropVariant& operator=( ZolPropVariant&& other ) noexcept;
    ~ZolPropVariant();

    bool isEmpty() const noexcept;
    bool isBool() const noexcept;
    bool isString() const noexcept;
    bool isFileTime() const noexcept;
    bool isUInt8() const noexcept;
    bool isUInt16() const noexcept;
    bool isUInt32() const noexcept;
    bool isUInt64() const noexcept;
    bool isInt8() const noexcept;
    bool isInt16() const noexcept;
    bool isInt32() const noexcept;
    bool isInt64() const noexcept;

    bool getBool() const;
    // The text as the engine means it: its surrogate pairs joined, its escapes of stored bytes
    // that are not UTF-8 (U+EF80 to U+EFFF) turned back into those bytes.
    tstring getString() const;
    tstring getNativeString() const;
    std::uint8_t getUInt8() const;
    std::uint16_t getUInt16() const;
    std::uint32_t getUInt32() const;
    std::uint64_t getUInt64() const;
    std::int8_t getInt8() const;
    std::int16_t getInt16() const;
    std::int32_t getInt32() const;
    std::int64_t getInt64() const;
    FILETIME getFileTime() const;

    tstring toString() const;
    ZolPropVariantType type() const;

    void clear() noexcept;

  private:
    template< typename T >
    void store_integer( T value ) noexcept {
        switch ( sizeof( T ) ) {
            case 1:
                bVal = static_cast< std::uint8_t >( value );
                break;
            case 2:
                uiVal = static_cast< std::uint16_t >( value );
                break;
            case 4:
                ulVal = static_cast< std::uint32_t >( value );
                break;
            default:
                uhVal = static_cast< std::uint64_t >( value );
                break;
        }
    }

    void take( ZolPropVariant& other ) noexcept;
    void reset_value() noexcept;
};

bool operator==( const ZolPropVariant& first, const ZolPropVariant& second ) noexcept;
bool operator!=( const ZolPropVariant& first, const ZolPropVariant& second ) noexcept;

} // namespace zolta

#endif // ZOLTA_ZOLPROPVARIANT_HPP
