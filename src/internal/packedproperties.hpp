#ifndef ZOLTA_INTERNAL_PACKEDPROPERTIES_HPP
#define ZOLTA_INTERNAL_PACKEDPROPERTIES_HPP

#include "zolta/zolproperty.hpp"
#include "zolta/zolpropvariant.hpp"
#include "zolta/zoltatypes.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zolta {

// Property lists packed into one byte block each that describes itself (the items' own
// properties, and listed items of a shape their listing has no room for; see listingblocks):
// map nodes, wide strings and allocation headers would otherwise take most of their memory.
// The block holds one entry per property in increasing id order, the last one marked. An
// entry starts with one byte (its kind, the last entry's mark, the gap to the previous id and
// whether reserved words follow); then come the value's bytes: strings as UTF-8 when that
// loses nothing, counts in as few bytes as they need, the usual booleans in the kind alone,
// other values at their own width. It lives in memory only, in the machine's byte order.

struct PackedEntry {
    ZolProperty property = ZolProperty::NoProperty;
    std::uint8_t kind = 0;
    VARTYPE type = VT_EMPTY;
    const std::uint8_t* reservedWords = nullptr; // null when the value has none
    const std::uint8_t* payload = nullptr;       // the value's bytes
    const std::uint8_t* end = nullptr;           // the next entry
};

// Builds one block, property by property.
class PackedPropertiesWriter final {
  public:
    // Properties come in increasing id order.
    void add( ZolProperty property, const ZolPropVariant& value );

    // Ends the block (empty without properties), readable through data() and size() until the
    // next call of add() or finish(), which starts a new one.
    void finish() noexcept;

    const std::uint8_t* data() const noexcept;
    std::size_t size() const noexcept;

  private:
    // Makes room for `bytes` more bytes at the end of the block.
    void grow( std::size_t bytes );

    std::vector< std::uint8_t > mBuffer;
    std::size_t mSize = 0;      // of the block being built, or of the finished one
    std::size_t mLastEntry = 0; // where the last entry added starts
    std::uint64_t mNextId = 0;  // the id that a gap of 0 stands for
    bool mFinished = false;
};

// Walks the entries of a block (which may be null) in id order.
class PackedPropertiesReader final {
  public:
    explicit PackedPropertiesReader( const std::uint8_t* block ) noexcept;

    // The next entry; false after the last.
    bool next( PackedEntry& entry ) noexcept;

    // The property's entry; false when the block holds none.
    bool find( ZolProperty property, PackedEntry& entry ) noexcept;

  private:
    const std::uint8_t* mPosition;
    std::uint64_t mNextId = 0;
};

// The value of an entry, exactly as it was packed.
ZolPropVariant unpack_value( const PackedEntry& entry );

// What getString() gives for the entry's value, read without making the value; false when
// the entry is no string kept as UTF-8.
bool unpack_text( const PackedEntry& entry, tstring& text );

// The pieces that the blocks of a listing share with these: numbers of 7 bits a byte, the low
// ones first (at most kMaxNumberSize bytes), and strings as a header number (their size and
// form) and their bytes.
constexpr std::size_t kMaxNumberSize = 10;

// Inline: every entry of a listing goes through them.
inline std::uint8_t* put_number( std::uint8_t* out, std::uint64_t number ) noexcept {
    while ( number >= 0x80 ) {
        *out++ = static_cast< std::uint8_t >( ( number & 0x7FU ) | 0x80U );
        number >>= 7U;
    }
    *out++ = static_cast< std::uint8_t >( number );
    return out;
}

inline std::uint64_t get_number( const std::uint8_t*& position ) noexcept {
    std::uint64_t number = 0;
    unsigned shift = 0;
    while ( ( *position & 0x80U ) != 0 ) {
        number |= static_cast< std::uint64_t >( *position & 0x7FU ) << shift;
        shift += 7;
        ++position;
    }
    number |= static_cast< std::uint64_t >( *position ) << shift;
    ++position;
    return number;
}

inline void skip_number( const std::uint8_t*& position ) noexcept {
    while ( ( *position & 0x80U ) != 0 ) {
        ++position;
    }
    ++position;
}

// Bytes of the value union that a type uses, and a copy of that many.
inline std::size_t value_width( VARTYPE type ) noexcept {
    switch ( type ) {
        case VT_EMPTY:
        case VT_NULL:
            return 0;
        case VT_I1:
        case VT_UI1:
            return 1;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            return 2;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_ERROR:
        case VT_R4:
            return 4;
        default:
            return 8;
    }
}

// Each width a copy of a fixed size that the compiler inlines.
inline void copy_value_bytes( void* target, const void* source, std::size_t width ) noexcept {
    switch ( width ) {
        case 1:
            std::memcpy( target, source, 1 );
            break;
        case 2:
            std::memcpy( target, source, 2 );
            break;
        case 4:
            std::memcpy( target, source, 4 );
            break;
        case 8:
            std::memcpy( target, source, 8 );
            break;
        default:
            break;
    }
}

// Whether two values of one type that is not a string hold the same bytes, as far as the type
// reaches into the value union.
inline bool same_value_bytes( const PROPVARIANT& first, const PROPVARIANT& second ) noexcept {
    std::uint64_t firstBits = 0;
    std::uint64_t secondBits = 0;
    const std::size_t width = value_width( first.vt );
    copy_value_bytes( &firstBits, &first.uhVal, width );
    copy_value_bytes( &secondBits, &second.uhVal, width );
    return firstBits == secondBits;
}

// Writes the string at `out`, which has room for kMaxNumberSize bytes and the string's stored
// size; returns the end.
std::uint8_t* put_packed_string( std::uint8_t* out, BSTR string ) noexcept;
const std::uint8_t* packed_string_end( const std::uint8_t* position ) noexcept;
ZolPropVariant unpack_string( const std::uint8_t* position );
// What getString() gives for the string; false when it is not kept as UTF-8.
bool unpack_string_text( const std::uint8_t* position, tstring& text );

} // namespace zolta

#endif // ZOLTA_INTERNAL_PACKEDPROPERTIES_HPP
