/*
 * Stores one typed value in the engine's own variant layout, with vt telling which union member is
 * valid. Constructors start from the empty state and set the value, the is* and get* methods check
 * vt before any member is read, and copies, moves and the destructor treat VT_BSTR apart, because
 * its string is owned and must be freed exactly once. Integer getters widen from narrower kinds of
 * the same signedness and throw on other kinds.
 */
#include "zolta/zolpropvariant.hpp"

#include "zolta/zolexception.hpp"

#include "internal/packedproperties.hpp"
#include "internal/stringutil.hpp"

#include <cerrno>
#include <cwchar>

namespace zolta {

// The engine reads and writes it as a PROPVARIANT.
static_assert( sizeof( ZolPropVariant ) == sizeof( PROPVARIANT ), "ZolPropVariant must keep the PROPVARIANT layout" );
// Standard layout rules out virtual functions and data members split between base and derived
// class, either of which could shift the fields that the engine accesses.
static_assert( std::is_standard_layout< ZolPropVariant >::value, "ZolPropVariant must keep the PROPVARIANT layout" );

namespace {

[[noreturn]] void throw_wrong_type( const char* message ) {
    throw ZolException( message, make_error_code( ZolError::RequestedWrongVariantType ) );
}

BSTR checked_bstr( BSTR bstr ) {
    if ( bstr == nullptr ) {
        throw ZolException( "Could not allocate memory for ZolPropVariant string",
                            std::make_error_code( std::errc::not_enough_memory ) );
    }
    return bstr;
}

// Lengths come from the BSTR prefix, so embedded null characters count too. SysStringLen gives 0
// for a null BSTR, which makes null and empty strings equal and keeps null pointers away from
// wmemcmp.
bool equal_strings( BSTR first, BSTR second ) noexcept {
    const UINT length = SysStringLen( first );
    return length == SysStringLen( second ) &&
           ( length == 0 || std::wmemcmp( first, second, length ) == 0 );
}

// The value of an unsigned integer of any width; false for any other kind.
bool unsigned_value( const PROPVARIANT& variant, std::uint64_t& value ) noexcept {
    // Only the member that matches vt is read: after a VT_UI1 value, for example, just one byte of
    // the union is meaningful.
    switch ( variant.vt ) {
        case VT_UI1:
            value = variant.bVal;
            return true;
        case VT_UI2:
            value = variant.uiVal;
            return true;
        case VT_UI4:
        case VT_UINT:
            value = variant.ulVal;
            return true;
        case VT_UI8:
            value = variant.uhVal;
            return true;
        default:
            return false;
    }
}

} // namespace

// The other constructors delegate here, so the object counts as constructed before their bodies
// run, and the destructor runs if they throw.
ZolPropVariant::ZolPropVariant() noexcept : PROPVARIANT{} {
    vt = VT_EMPTY;
    reset_value();
}

ZolPropVariant::ZolPropVariant( bool value ) noexcept : ZolPropVariant{} {
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

ZolPropVariant::ZolPropVariant( const FILETIME& value ) noexcept : ZolPropVariant{} {
    vt = VT_FILETIME;
    filetime = value;
}

// A null pointer gives a string variant with a null BSTR, not an empty variant: isString is true
// and isEmpty is false.
ZolPropVariant::ZolPropVariant( const wchar_t* value ) : ZolPropVariant{} {
    if ( value != nullptr ) {
        bstrVal = checked_bstr( SysAllocString( value ) );
    }
    // Set only after the allocation has succeeded. If checked_bstr throws, the destructor still
    // sees VT_EMPTY and frees nothing.
    vt = VT_BSTR;
}

ZolPropVariant::ZolPropVariant( const std::wstring& value ) : ZolPropVariant{} {
    // Longer strings than a BSTR can hold fail like a failed allocation, never silently cut.
    const UINT length = value.size() < UINT{ 0xFFFFFFFF } ? static_cast< UINT >( value.size() ) : UINT{ 0xFFFFFFFF };
    // The explicit length keeps null characters inside the string, where SysAllocString would stop
    // at the first.
    bstrVal = checked_bstr( SysAllocStringLen( value.data(), length ) );
    vt = VT_BSTR;
}

ZolPropVariant::ZolPropVariant( const ZolPropVariant& other ) : ZolPropVariant{} {
    if ( other.vt == VT_BSTR ) {
        if ( other.bstrVal != nullptr ) {
            // Each variant needs its own string, or both destructors would free the same one.
            // Copying by byte length keeps the content exact, embedded nulls included.
            bstrVal = checked_bstr( SysAllocStringByteLen( reinterpret_cast< const char* >( other.bstrVal ),
                                                           SysStringByteLen( other.bstrVal ) ) );
        }
    } else {
        wReserved1 = other.wReserved1;
        wReserved2 = other.wReserved2;
        wReserved3 = other.wReserved3;
        // uhVal spans the eight value bytes, so this one assignment copies a bool, number or file
        // time of any width.
        uhVal = other.uhVal;
    }
    // Last for the same reason as in the string constructors: a failed copy must not look like an
    // owned string.
    vt = other.vt;
}

ZolPropVariant::ZolPropVariant( ZolPropVariant&& other ) noexcept : ZolPropVariant{} {
    take( other );
}

ZolPropVariant& ZolPropVariant::operator=( const ZolPropVariant& other ) {
    if ( this != &other ) {
        // The copy is made before this object changes, so a failed allocation leaves the old value
        // in place.
        ZolPropVariant copy{ other };
        *this = std::move( copy );
    }
    return *this;
}

ZolPropVariant& ZolPropVariant::operator=( ZolPropVariant&& other ) noexcept {
    // Without this check clear() would free the very string that take() is about to move.
    if ( this != &other ) {
        clear();
        take( other );
    }
    return *this;
}

ZolPropVariant::~ZolPropVariant() {
    if ( vt == VT_BSTR ) {
        SysFreeString( bstrVal );
    }
}

// Overwrites without freeing, so the caller must make sure this object owns no string. A string
// source keeps its VT_BSTR kind with a null pointer, which SysFreeString accepts; other sources
// keep their value.
void ZolPropVariant::take( ZolPropVariant& other ) noexcept {
    vt = other.vt;
    wReserved1 = other.wReserved1;
    wReserved2 = other.wReserved2;
    wReserved3 = other.wReserved3;
    uhVal = other.uhVal;
    if ( other.vt == VT_BSTR ) {
        other.bstrVal = nullptr;
    }
}

// Clears all eight value bytes, so that a narrower value set afterwards, such as the two bytes of
// a bool, leaves no remains of an older one beside it. It frees nothing: clear() releases the
// string first.
void ZolPropVariant::reset_value() noexcept {
    wReserved1 = 0;
    wReserved2 = 0;
    wReserved3 = 0;
    uhVal = 0;
}

void ZolPropVariant::clear() noexcept {
    if ( vt == VT_BSTR ) {
        SysFreeString( bstrVal );
    }
    vt = VT_EMPTY;
    reset_value();
}

bool ZolPropVariant::isEmpty() const noexcept {
    return vt == VT_EMPTY;
}

bool ZolPropVariant::isBool() const noexcept {
    return vt == VT_BOOL;
}

bool ZolPropVariant::isString() const noexcept {
    return vt == VT_BSTR;
}

bool ZolPropVariant::isFileTime() const noexcept {
    return vt == VT_FILETIME;
}

// The unsigned checks nest: each width also accepts the narrower ones. A VT_UI2 value fails
// isUInt8 but passes isUInt16, isUInt32 and isUInt64.
bool ZolPropVariant::isUInt8() const noexcept {
    return vt == VT_UI1;
}

bool ZolPropVariant::isUInt16() const noexcept {
    return vt == VT_UI2 || isUInt8();
}

bool ZolPropVariant::isUInt32() const noexcept {
    return vt == VT_UI4 || vt == VT_UINT || isUInt16();
}

bool ZolPropVariant::isUInt64() const noexcept {
    return vt == VT_UI8 || isUInt32();
}

// The signed checks nest in the same way but never accept unsigned kinds: a VT_UI1 value is no
// Int16, although it would fit.
bool ZolPropVariant::isInt8() const noexcept {
    return vt == VT_I1;
}

bool ZolPropVariant::isInt16() const noexcept {
    return vt == VT_I2 || isInt8();
}

bool ZolPropVariant::isInt32() const noexcept {
    return vt == VT_I4 || vt == VT_INT || isInt16();
}

bool ZolPropVariant::isInt64() const noexcept {
    return vt == VT_I8 || isInt32();
}

bool ZolPropVariant::getBool() const {
    if ( !isBool() ) {
        throw_wrong_type( "ZolPropVariant is not a bool" );
    }
    return boolVal != VARIANT_FALSE;
}

tstring ZolPropVariant::getString() const {
    if ( !isString() ) {
        throw_wrong_type( "ZolPropVariant is not a string" );
    }
    return from_engine_string( bstrVal, SysStringLen( bstrVal ) );
}

tstring ZolPropVariant::getNativeString() const {
    return getString();
}

std::uint8_t ZolPropVariant::getUInt8() const {
    if ( !isUInt8() ) {
        throw_wrong_type( "ZolPropVariant is not an 8-bits unsigned integer" );
    }
    return bVal;
}

std::uint16_t ZolPropVariant::getUInt16() const {
    if ( !isUInt16() ) {
        throw_wrong_type( "ZolPropVariant is not a 16-bits unsigned integer" );
    }
    // Reading uiVal for a VT_UI1 value would take in a second byte that does not belong to it.
    return vt == VT_UI1 ? bVal : uiVal;
}

// One switch for both getters: listings ask sizes and attributes of every item.
std::uint32_t ZolPropVariant::getUInt32() const {
    std::uint64_t value = 0;
    // The kind decides, not the size of the number: a VT_UI8 holding 5 is refused here. What
    // remains is at most 32 bits wide, so the cast below loses nothing.
    if ( vt == VT_UI8 || !unsigned_value( *this, value ) ) {
        throw_wrong_type( "ZolPropVariant is not a 32-bits unsigned integer" );
    }
    return static_cast< std::uint32_t >( value );
}

std::uint64_t ZolPropVariant::getUInt64() const {
    std::uint64_t value = 0;
    if ( !unsigned_value( *this, value ) ) {
        throw_wrong_type( "ZolPropVariant is not a 64-bits unsigned integer" );
    }
    return value;
}

std::int8_t ZolPropVariant::getInt8() const {
    if ( !isInt8() ) {
        throw_wrong_type( "ZolPropVariant is not an 8-bits integer" );
    }
    return cVal;
}

std::int16_t ZolPropVariant::getInt16() const {
    if ( !isInt16() ) {
        throw_wrong_type( "ZolPropVariant is not a 16-bits integer" );
    }
    return vt == VT_I1 ? cVal : iVal;
}

std::int32_t ZolPropVariant::getInt32() const {
    if ( !isInt32() ) {
        throw_wrong_type( "ZolPropVariant is not a 32-bits integer" );
    }
    // Narrower kinds go through their own getter and are widened with their sign: a VT_I2 of -2
    // asked for by getInt64 passes through getInt32 and getInt16 and comes out as -2.
    return isInt16() ? getInt16() : lVal;
}

std::int64_t ZolPropVariant::getInt64() const {
    if ( !isInt64() ) {
        throw_wrong_type( "ZolPropVariant is not a 64-bits integer" );
    }
    return isInt32() ? getInt32() : hVal;
}

FILETIME ZolPropVariant::getFileTime() const {
    if ( !isFileTime() ) {
        throw_wrong_type( "ZolPropVariant is not a FILETIME" );
    }
    return filetime;
}

tstring ZolPropVariant::toString() const {
    switch ( vt ) {
        case VT_EMPTY:
            return {};
        case VT_BOOL:
            // Follows getBool: every non-zero value is true, not only VARIANT_TRUE.
            return boolVal != VARIANT_FALSE ? "true" : "false";
        case VT_BSTR:
            return getString();
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_UINT:
        case VT_UI8:
            return std::to_string( getUInt64() );
        case VT_I1:
        case VT_I2:
        case VT_I4:
        case VT_INT:
        case VT_I8:
            return std::to_string( getInt64() );
        case VT_FILETIME:
            // The two 32-bit halves are printed as they are, high one first: a time of 2^32 + 5
            // ticks gives "1, 5".
            return std::to_string( filetime.dwHighDateTime ) + ", " + std::to_string( filetime.dwLowDateTime );
        default:
            throw ZolException( "ZolPropVariant type code " + std::to_string( vt ) + " not supported.",
                                make_error_code( ZolError::UnsupportedVariantType ) );
    }
}

// VT_UI4 and VT_UINT share one result, as do VT_I4 and VT_INT, so the result does not tell the
// exact vt.
ZolPropVariantType ZolPropVariant::type() const {
    switch ( vt ) {
        case VT_EMPTY:
            return ZolPropVariantType::Empty;
        case VT_BOOL:
            return ZolPropVariantType::Bool;
        case VT_BSTR:
            return ZolPropVariantType::String;
        case VT_UI1:
            return ZolPropVariantType::UInt8;
        case VT_UI2:
            return ZolPropVariantType::UInt16;
        case VT_UI4:
        case VT_UINT:
            return ZolPropVariantType::UInt32;
        case VT_UI8:
            return ZolPropVariantType::UInt64;
        case VT_I1:
            return ZolPropVariantType::Int8;
        case VT_I2:
            return ZolPropVariantType::Int16;
        case VT_I4:
        case VT_INT:
            return ZolPropVariantType::Int32;
        case VT_I8:
            return ZolPropVariantType::Int64;
        case VT_FILETIME:
            return ZolPropVariantType::FileTime;
        default:
            throw ZolException( "Property type is not supported", std::make_error_code( std::errc::invalid_argument ) );
    }
}

bool operator==( const ZolPropVariant& first, const ZolPropVariant& second ) noexcept {
    // Kinds are compared exactly, with no widening: a VT_UI4 of 7 differs from a VT_UINT of 7,
    // even though type() and the getters treat them alike.
    if ( first.vt != second.vt ) {
        return false;
    }
    // Empty and null values have no bytes: alike when their kinds are.
    return first.vt == VT_BSTR ? equal_strings( first.bstrVal, second.bstrVal ) : same_value_bytes( first, second );
}

bool operator!=( const ZolPropVariant& first, const ZolPropVariant& second ) noexcept {
    return !( first == second );
}

} // namespace zolta
