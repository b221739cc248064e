#include "internal/packedproperties.hpp"

#include "internal/stringutil.hpp"
#include "zolta/zolexception.hpp"

#include <cstring>
#include <system_error>

namespace zolta {

namespace {

// An entry's first byte: its kind in the low three bits, the mark of the block's last entry,
// the gap to the previous id (kLongGap: the gap follows as a number), and on top the flag of
// reserved words that follow as one number.
constexpr std::uint8_t kKindMask = 0x07;
constexpr std::uint8_t kLastEntryFlag = 0x08;
constexpr unsigned kGapShift = 4;
constexpr std::uint8_t kLongGap = 7;
constexpr std::uint8_t kReservedWordsFlag = 0x80;

enum Kind : std::uint8_t {
    StringKind = 0,    // a string header and its bytes
    FalseKind = 1,     // VT_BOOL, VARIANT_FALSE
    TrueKind = 2,      // VT_BOOL, VARIANT_TRUE
    CountKind = 3,     // VT_UI8 as a number
    SmallWordKind = 4, // VT_UI4 as a number
    WordKind = 5,      // VT_UI4 in four bytes
    FileTimeKind = 6,  // VT_FILETIME in eight bytes
    OtherKind = 7      // the type as a number, then the value at the type's width
};

constexpr std::uint32_t kSmallWordLimit = 1U << 21U; // still three bytes as a number

enum StringMode : std::uint64_t { Utf8 = 0, RawBytes = 1, NullString = 2 };

void put_number( std::string& packed, std::uint64_t number ) {
    while ( number >= 0x80 ) {
        packed += static_cast< char >( ( number & 0x7FU ) | 0x80U );
        number >>= 7U;
    }
    packed += static_cast< char >( number );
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

void skip_number( const std::uint8_t*& position ) noexcept {
    while ( ( *position & 0x80U ) != 0 ) {
        ++position;
    }
    ++position;
}

void put_bytes( std::string& packed, const void* bytes, std::size_t size ) {
    packed.append( static_cast< const char* >( bytes ), size );
}

// Bytes of the value union that a type uses.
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

// The UTF-8 size of a string, or false when UTF-8 would not keep it whole: it must hold whole
// characters that are all scalar values.
bool utf8_size( BSTR string, std::size_t& size ) noexcept {
    const UINT byteLength = SysStringByteLen( string );
    if ( byteLength % sizeof( OLECHAR ) != 0 ) {
        return false;
    }
    const UINT length = byteLength / sizeof( OLECHAR );
    size = 0;
    for ( UINT index = 0; index < length; ++index ) {
        const auto character = static_cast< std::uint32_t >( string[ index ] );
        if ( character < 0x80 ) {
            size += 1;
        } else if ( !is_scalar_value( character ) ) {
            return false;
        } else {
            size += character < 0x800 ? 2 : character < 0x10000 ? 3 : 4;
        }
    }
    return true;
}

void pack_string( std::string& packed, BSTR string ) {
    std::size_t textSize = 0;
    if ( string == nullptr ) {
        put_number( packed, NullString );
    } else if ( utf8_size( string, textSize ) ) {
        put_number( packed, ( static_cast< std::uint64_t >( textSize ) << 2U ) | Utf8 );
        append_narrow( packed, string, SysStringLen( string ) );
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
            return ZolPropVariant{ widen( reinterpret_cast< const char* >( position ), size ) };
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

std::uint8_t kind_of( const ZolPropVariant& value ) noexcept {
    switch ( value.vt ) {
        case VT_BSTR:
            return StringKind;
        case VT_BOOL:
            if ( value.boolVal == VARIANT_FALSE ) {
                return FalseKind;
            }
            return value.boolVal == VARIANT_TRUE ? TrueKind : OtherKind;
        case VT_UI8:
            return CountKind;
        case VT_UI4:
            return value.ulVal < kSmallWordLimit ? SmallWordKind : WordKind;
        case VT_FILETIME:
            return FileTimeKind;
        default:
            return OtherKind;
    }
}

VARTYPE type_of_kind( std::uint8_t kind ) noexcept {
    switch ( kind ) {
        case StringKind:
            return VT_BSTR;
        case FalseKind:
        case TrueKind:
            return VT_BOOL;
        case CountKind:
            return VT_UI8;
        case SmallWordKind:
        case WordKind:
            return VT_UI4;
        case FileTimeKind:
            return VT_FILETIME;
        default:
            return VT_EMPTY;
    }
}

void pack_payload( std::string& packed, std::uint8_t kind, const ZolPropVariant& value ) {
    switch ( kind ) {
        case StringKind:
            pack_string( packed, value.bstrVal );
            break;
        case FalseKind:
        case TrueKind:
            break;
        case CountKind:
            put_number( packed, value.uhVal );
            break;
        case SmallWordKind:
            put_number( packed, value.ulVal );
            break;
        default:
            // The narrower members of the union all start where it starts.
            put_bytes( packed, &value.uhVal, value_width( value.vt ) );
            break;
    }
}

const std::uint8_t* payload_end( const PackedEntry& entry ) noexcept {
    const std::uint8_t* position = entry.payload;
    switch ( entry.kind ) {
        case StringKind: {
            const std::uint64_t stringHeader = get_number( position );
            return ( stringHeader & 3U ) == NullString ? position : position + ( stringHeader >> 2U );
        }
        case FalseKind:
        case TrueKind:
            return position;
        case CountKind:
        case SmallWordKind:
            skip_number( position );
            return position;
        default:
            return position + value_width( entry.type );
    }
}

} // namespace

void PackedPropertiesWriter::add( ZolProperty property, const ZolPropVariant& value ) {
    const std::uint64_t id = static_cast< std::uint32_t >( property );
    const std::uint64_t gap = id - mNextId;
    mNextId = id + 1;
    const bool hasReservedWords = value.wReserved1 != 0 || value.wReserved2 != 0 || value.wReserved3 != 0;
    const std::uint8_t kind = kind_of( value );
    const std::uint8_t gapField = gap < kLongGap ? static_cast< std::uint8_t >( gap ) : kLongGap;
    mLastEntry = mBlock.size();
    mBlock += static_cast< char >( kind | ( gapField << kGapShift ) | ( hasReservedWords ? kReservedWordsFlag : 0 ) );
    if ( gapField == kLongGap ) {
        put_number( mBlock, gap );
    }
    if ( hasReservedWords ) {
        put_number( mBlock, static_cast< std::uint64_t >( value.wReserved1 ) |
                                ( static_cast< std::uint64_t >( value.wReserved2 ) << 16U ) |
                                ( static_cast< std::uint64_t >( value.wReserved3 ) << 32U ) );
    }
    if ( kind == OtherKind ) {
        put_number( mBlock, value.vt );
    }
    pack_payload( mBlock, kind, value );
}

const std::string& PackedPropertiesWriter::finish() {
    if ( !mBlock.empty() ) {
        mBlock[ mLastEntry ] = static_cast< char >( mBlock[ mLastEntry ] | kLastEntryFlag );
    }
    mFinished.swap( mBlock );
    mBlock.clear();
    mNextId = 0;
    return mFinished;
}

PackedPropertiesReader::PackedPropertiesReader( const std::uint8_t* block ) noexcept : mPosition{ block } {}

bool PackedPropertiesReader::next( PackedEntry& entry ) noexcept {
    if ( mPosition == nullptr ) {
        return false;
    }
    const std::uint8_t* position = mPosition;
    const std::uint8_t first = *position++;
    std::uint64_t gap = ( first >> kGapShift ) & kLongGap;
    if ( gap == kLongGap ) {
        gap = get_number( position );
    }
    const std::uint64_t id = mNextId + gap;
    mNextId = id + 1;
    entry.property = static_cast< ZolProperty >( id );
    entry.kind = first & kKindMask;
    std::uint64_t reservedWords = 0;
    if ( ( first & kReservedWordsFlag ) != 0 ) {
        reservedWords = get_number( position );
    }
    entry.reservedWords[ 0 ] = static_cast< WORD >( reservedWords );
    entry.reservedWords[ 1 ] = static_cast< WORD >( reservedWords >> 16U );
    entry.reservedWords[ 2 ] = static_cast< WORD >( reservedWords >> 32U );
    entry.type = entry.kind == OtherKind ? static_cast< VARTYPE >( get_number( position ) ) : type_of_kind( entry.kind );
    entry.payload = position;
    entry.end = payload_end( entry );
    mPosition = ( first & kLastEntryFlag ) != 0 ? nullptr : entry.end;
    return true;
}

bool PackedPropertiesReader::find( ZolProperty property, PackedEntry& entry ) noexcept {
    while ( next( entry ) ) {
        if ( entry.property >= property ) {
            return entry.property == property;
        }
    }
    return false;
}

ZolPropVariant unpack_value( const PackedEntry& entry ) {
    ZolPropVariant value;
    switch ( entry.kind ) {
        case StringKind:
            value = unpack_string( entry.payload );
            break;
        case FalseKind:
        case TrueKind:
            value.vt = VT_BOOL;
            value.boolVal = entry.kind == TrueKind ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case CountKind:
        case SmallWordKind: {
            const std::uint8_t* position = entry.payload;
            value.vt = entry.type;
            value.uhVal = get_number( position );
            break;
        }
        default:
            value.vt = entry.type;
            std::memcpy( &value.uhVal, entry.payload, value_width( entry.type ) );
            break;
    }
    value.wReserved1 = entry.reservedWords[ 0 ];
    value.wReserved2 = entry.reservedWords[ 1 ];
    value.wReserved3 = entry.reservedWords[ 2 ];
    return value;
}

bool unpack_text( const PackedEntry& entry, tstring& text ) {
    if ( entry.kind != StringKind ) {
        return false;
    }
    const std::uint8_t* position = entry.payload;
    const std::uint64_t stringHeader = get_number( position );
    if ( ( stringHeader & 3U ) != Utf8 ) {
        return false;
    }
    text = from_engine_utf8( reinterpret_cast< const char* >( position ), static_cast< std::size_t >( stringHeader >> 2U ) );
    return true;
}

std::size_t packed_size( const std::uint8_t* block ) noexcept {
    if ( block == nullptr ) {
        return 0;
    }
    PackedPropertiesReader reader{ block };
    PackedEntry entry{};
    const std::uint8_t* end = block;
    while ( reader.next( entry ) ) {
        end = entry.end;
    }
    return static_cast< std::size_t >( end - block );
}

} // namespace zolta
