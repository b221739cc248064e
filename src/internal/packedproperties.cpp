#include "internal/packedproperties.hpp"

#include "internal/stringutil.hpp"
#include "zolta/zolexception.hpp"

#include <cstring>
#include <string>
#include <system_error>

namespace zolta {

namespace {

constexpr std::uint8_t kEndMark = 0;
constexpr std::uint8_t kReservedWordsFlag = 0x80; // the three reserved words follow the kind
constexpr std::uint8_t kLongKind = 0x7F;          // the kind follows in two bytes
constexpr std::size_t kReservedWordsSize = 3 * sizeof( WORD );

enum StringMode : std::uint64_t { Utf8 = 0, RawBytes = 1, NullString = 2 };

void put_number( std::vector< std::uint8_t >& packed, std::uint64_t number ) {
    while ( number >= 0x80 ) {
        packed.push_back( static_cast< std::uint8_t >( ( number & 0x7FU ) | 0x80U ) );
        number >>= 7U;
    }
    packed.push_back( static_cast< std::uint8_t >( number ) );
}

std::uint64_t get_number( const std::uint8_t*& position ) noexcept {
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

void put_bytes( std::vector< std::uint8_t >& packed, const void* bytes, std::size_t size ) {
    const auto* first = static_cast< const std::uint8_t* >( bytes );
    packed.insert( packed.end(), first, first + size );
}

// Bytes of the value union that a kind uses; strings are packed apart.
std::size_t value_width( VARTYPE type ) noexcept {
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

bool is_scalar_value( std::uint32_t character ) noexcept {
    return character < 0xD800 || ( character > 0xDFFF && character <= 0x10FFFF );
}

// UTF-8 keeps a string whole only when it holds whole characters that are all scalar values.
bool fits_utf8( BSTR string ) noexcept {
    const UINT byteLength = SysStringByteLen( string );
    if ( byteLength % sizeof( OLECHAR ) != 0 ) {
        return false;
    }
    const UINT length = byteLength / sizeof( OLECHAR );
    for ( UINT index = 0; index < length; ++index ) {
        if ( !is_scalar_value( static_cast< std::uint32_t >( string[ index ] ) ) ) {
            return false;
        }
    }
    return true;
}

// Only ever reads what pack_string wrote as UTF-8.
std::wstring from_utf8( const std::uint8_t* bytes, std::size_t size ) {
    std::wstring result;
    result.reserve( size );
    const std::uint8_t* end = bytes + size;
    while ( bytes < end ) {
        const std::uint32_t lead = *bytes++;
        std::uint32_t character = lead;
        int continuations = 0;
        if ( lead >= 0xF0 ) {
            character = lead & 0x07U;
            continuations = 3;
        } else if ( lead >= 0xE0 ) {
            character = lead & 0x0FU;
            continuations = 2;
        } else if ( lead >= 0xC0 ) {
            character = lead & 0x1FU;
            continuations = 1;
        }
        for ( ; continuations > 0; --continuations ) {
            character = ( character << 6U ) | ( *bytes++ & 0x3FU );
        }
        result.push_back( static_cast< wchar_t >( character ) );
    }
    return result;
}

void pack_string( std::vector< std::uint8_t >& packed, BSTR string ) {
    if ( string == nullptr ) {
        put_number( packed, NullString );
    } else if ( fits_utf8( string ) ) {
        const std::string text = narrow( string, SysStringLen( string ) );
        put_number( packed, ( static_cast< std::uint64_t >( text.size() ) << 2U ) | Utf8 );
        put_bytes( packed, text.data(), text.size() );
    } else {
        const UINT byteLength = SysStringByteLen( string );
        put_number( packed, ( static_cast< std::uint64_t >( byteLength ) << 2U ) | RawBytes );
        put_bytes( packed, string, byteLength );
    }
}

ZolPropVariant unpack_string( const std::uint8_t* position ) {
    const std::uint64_t header = get_number( position );
    const std::size_t size = static_cast< std::size_t >( header >> 2U );
    ZolPropVariant value;
    switch ( header & 3U ) {
        case Utf8:
            return ZolPropVariant{ from_utf8( position, size ) };
        case RawBytes:
            value.bstrVal = SysAllocStringByteLen( reinterpret_cast< const char* >( position ), static_cast< UINT >( size ) );
            if ( value.bstrVal == nullptr ) {
                throw ZolException( "Could not allocate memory for ZolPropVariant string",
                                    std::make_error_code( std::errc::not_enough_memory ) );
            }
            break;
        default:
            break;
    }
    value.vt = VT_BSTR;
    return value;
}

struct ValueHeader {
    VARTYPE type = VT_EMPTY;
    bool hasReservedWords = false;
    const std::uint8_t* reservedWords = nullptr;
    const std::uint8_t* payload = nullptr;
};

ValueHeader read_value_header( const std::uint8_t* position ) noexcept {
    ValueHeader header;
    const std::uint8_t kind = *position++;
    header.type = kind & kLongKind;
    if ( header.type == kLongKind ) {
        std::memcpy( &header.type, position, sizeof( VARTYPE ) );
        position += sizeof( VARTYPE );
    }
    header.hasReservedWords = ( kind & kReservedWordsFlag ) != 0;
    if ( header.hasReservedWords ) {
        header.reservedWords = position;
        position += kReservedWordsSize;
    }
    header.payload = position;
    return header;
}

const std::uint8_t* skip_value( const std::uint8_t* position ) noexcept {
    const ValueHeader header = read_value_header( position );
    position = header.payload;
    if ( header.type != VT_BSTR ) {
        return position + value_width( header.type );
    }
    const std::uint64_t stringHeader = get_number( position );
    return ( stringHeader & 3U ) == NullString ? position : position + ( stringHeader >> 2U );
}

} // namespace

void pack_property( std::vector< std::uint8_t >& packed, ZolProperty property, const ZolPropVariant& value ) {
    put_number( packed, static_cast< std::uint64_t >( property ) + 1 );
    const bool hasReservedWords = value.wReserved1 != 0 || value.wReserved2 != 0 || value.wReserved3 != 0;
    const std::uint8_t reservedFlag = hasReservedWords ? kReservedWordsFlag : 0;
    if ( value.vt < kLongKind ) {
        packed.push_back( static_cast< std::uint8_t >( value.vt | reservedFlag ) );
    } else {
        packed.push_back( static_cast< std::uint8_t >( kLongKind | reservedFlag ) );
        put_bytes( packed, &value.vt, sizeof( VARTYPE ) );
    }
    if ( hasReservedWords ) {
        put_bytes( packed, &value.wReserved1, sizeof( WORD ) );
        put_bytes( packed, &value.wReserved2, sizeof( WORD ) );
        put_bytes( packed, &value.wReserved3, sizeof( WORD ) );
    }
    if ( value.vt == VT_BSTR ) {
        pack_string( packed, value.bstrVal );
    } else {
        // The narrower members of the union all start where it starts.
        put_bytes( packed, &value.uhVal, value_width( value.vt ) );
    }
}

void end_packed_properties( std::vector< std::uint8_t >& packed ) {
    packed.push_back( kEndMark );
}

bool read_packed_entry( const std::uint8_t* position, PackedEntry& entry ) noexcept {
    const std::uint64_t id = get_number( position );
    if ( id == kEndMark ) {
        return false;
    }
    entry.property = static_cast< ZolProperty >( id - 1 );
    entry.value = position;
    entry.end = skip_value( position );
    return true;
}

ZolPropVariant unpack_value( const PackedEntry& entry ) {
    const ValueHeader header = read_value_header( entry.value );
    ZolPropVariant value;
    if ( header.type == VT_BSTR ) {
        value = unpack_string( header.payload );
    } else {
        value.vt = header.type;
        std::memcpy( &value.uhVal, header.payload, value_width( header.type ) );
    }
    if ( header.hasReservedWords ) {
        std::memcpy( &value.wReserved1, header.reservedWords, sizeof( WORD ) );
        std::memcpy( &value.wReserved2, header.reservedWords + sizeof( WORD ), sizeof( WORD ) );
        std::memcpy( &value.wReserved3, header.reservedWords + 2 * sizeof( WORD ), sizeof( WORD ) );
    }
    return value;
}

std::size_t packed_size( const std::uint8_t* packed ) noexcept {
    if ( packed == nullptr ) {
        return 0;
    }
    const std::uint8_t* position = packed;
    PackedEntry entry{};
    while ( read_packed_entry( position, entry ) ) {
        position = entry.end;
    }
    return static_cast< std::size_t >( position - packed ) + 1;
}

} // namespace zolta
