#include "internal/packedproperties.hpp"

#include "internal/stringutil.hpp"
#include "zolta/zolexception.hpp"

#include <algorithm>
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

} // namespace

namespace {

bool is_scalar_value( std::uint32_t character ) noexcept {
    return character < 0xD800 || ( character > 0xDFFF && character <= 0x10FFFF );
}

struct StringForm {
    StringMode mode = NullString;
    std::size_t length = 0; // in characters
    std::size_t size = 0;   // of the bytes after the header
};

std::size_t utf8_size( std::uint32_t character ) noexcept {
    if ( character < 0x80 ) {
        return 1;
    }
    if ( character < 0x800 ) {
        return 2;
    }
    return character < 0x10000 ? 3 : 4;
}

// UTF-8 keeps a string whole only when it holds whole characters that are all scalar values;
// its size is counted in the same pass.
StringForm string_form( BSTR string ) noexcept {
    if ( string == nullptr ) {
        return {};
    }
    const UINT byteLength = SysStringByteLen( string );
    const std::size_t length = byteLength / sizeof( OLECHAR );
    const StringForm raw{ RawBytes, length, byteLength };
    if ( byteLength % sizeof( OLECHAR ) != 0 ) {
        return raw;
    }
    std::size_t size = 0;
    for ( std::size_t index = 0; index < length; ++index ) {
        const auto character = static_cast< std::uint32_t >( string[ index ] );
        if ( character >= 0x80 && !is_scalar_value( character ) ) {
            return raw;
        }
        size += utf8_size( character );
    }
    return { Utf8, length, size };
}

// Most names are ASCII: their header is known from the length alone, and the bytes are
// checked while they are copied. Null when a character is not ASCII (nothing is kept then).
std::uint8_t* put_ascii_string( std::uint8_t* out, BSTR string, std::size_t length ) noexcept {
    out = put_number( out, ( static_cast< std::uint64_t >( length ) << 2U ) | Utf8 );
    std::size_t index = 0;
    // Four characters a step, checked together.
    for ( ; index + 4 <= length; index += 4 ) {
        const auto first = static_cast< std::uint32_t >( string[ index ] );
        const auto second = static_cast< std::uint32_t >( string[ index + 1 ] );
        const auto third = static_cast< std::uint32_t >( string[ index + 2 ] );
        const auto fourth = static_cast< std::uint32_t >( string[ index + 3 ] );
        if ( ( first | second | third | fourth ) >= 0x80 ) {
            return nullptr;
        }
        out[ index ] = static_cast< std::uint8_t >( first );
        out[ index + 1 ] = static_cast< std::uint8_t >( second );
        out[ index + 2 ] = static_cast< std::uint8_t >( third );
        out[ index + 3 ] = static_cast< std::uint8_t >( fourth );
    }
    for ( ; index < length; ++index ) {
        const auto character = static_cast< std::uint32_t >( string[ index ] );
        if ( character >= 0x80 ) {
            return nullptr;
        }
        out[ index ] = static_cast< std::uint8_t >( character );
    }
    return out + length;
}

std::uint8_t* put_string( std::uint8_t* out, BSTR string, const StringForm& form ) noexcept {
    out = put_number( out, ( static_cast< std::uint64_t >( form.size ) << 2U ) | form.mode );
    switch ( form.mode ) {
        case Utf8:
            return reinterpret_cast< std::uint8_t* >( narrow_into( string, form.length, reinterpret_cast< char* >( out ) ) );
        case RawBytes:
            std::memcpy( out, string, form.size );
            return out + form.size;
        default:
            return out;
    }
}

[[noreturn]] void throw_string_allocation_failed() {
    throw ZolException( "Could not allocate memory for ZolPropVariant string",
                        std::make_error_code( std::errc::not_enough_memory ) );
}

bool is_ascii( const std::uint8_t* text, std::size_t size ) noexcept {
    return std::all_of( text, text + size, []( std::uint8_t character ) { return character < 0x80U; } );
}

// Names, paths and methods are mostly ASCII: each byte is its own character, written straight
// into the string the value holds, with no wide copy made first.
ZolPropVariant ascii_string( const std::uint8_t* text, std::size_t size ) {
    // Longer strings than a BSTR can hold fail like a failed allocation, never silently cut.
    const UINT length = size < UINT{ 0xFFFFFFFF } ? static_cast< UINT >( size ) : UINT{ 0xFFFFFFFF };
    ZolPropVariant value;
    value.bstrVal = SysAllocStringLen( nullptr, length );
    if ( value.bstrVal == nullptr ) {
        throw_string_allocation_failed();
    }
    std::copy( text, text + length, value.bstrVal );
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

// The type of each kind but OtherKind, which packs its own.
constexpr VARTYPE kKindTypes[] = { VT_BSTR, VT_BOOL, VT_BOOL, VT_UI8, VT_UI4, VT_UI4, VT_FILETIME, VT_EMPTY };

// Writes the value of any kind but strings at `out`, which has room for kMaxNumberSize bytes;
// returns the end.
std::uint8_t* put_payload( std::uint8_t* out, std::uint8_t kind, const ZolPropVariant& value ) noexcept {
    switch ( kind ) {
        case FalseKind:
        case TrueKind:
            return out;
        case CountKind:
            return put_number( out, value.uhVal );
        case SmallWordKind:
            return put_number( out, value.ulVal );
        default: {
            // The narrower members of the union all start where it starts.
            const std::size_t width = value_width( value.vt );
            copy_value_bytes( out, &value.uhVal, width );
            return out + width;
        }
    }
}

// Inline: both walks of a block step over every entry with it.
inline const std::uint8_t* payload_end( std::uint8_t kind, VARTYPE type, const std::uint8_t* position ) noexcept {
    switch ( kind ) {
        case StringKind:
            return packed_string_end( position );
        case FalseKind:
        case TrueKind:
            return position;
        case CountKind:
        case SmallWordKind:
            skip_number( position );
            return position;
        default:
            return position + value_width( type );
    }
}

} // namespace

std::uint8_t* put_packed_string( std::uint8_t* out, BSTR string ) noexcept {
    const std::size_t stringBytes = string != nullptr ? SysStringByteLen( string ) : 0;
    std::uint8_t* const ascii = string != nullptr && stringBytes % sizeof( OLECHAR ) == 0
                                    ? put_ascii_string( out, string, stringBytes / sizeof( OLECHAR ) )
                                    : nullptr;
    return ascii != nullptr ? ascii : put_string( out, string, string_form( string ) );
}

const std::uint8_t* packed_string_end( const std::uint8_t* position ) noexcept {
    const std::uint64_t stringHeader = get_number( position );
    return ( stringHeader & 3U ) == NullString ? position : position + ( stringHeader >> 2U );
}

ZolPropVariant unpack_string( const std::uint8_t* position ) {
    const std::uint64_t header = get_number( position );
    const std::size_t size = static_cast< std::size_t >( header >> 2U );
    ZolPropVariant value;
    switch ( header & 3U ) {
        case Utf8:
            if ( is_ascii( position, size ) ) {
                return ascii_string( position, size );
            }
            return ZolPropVariant{ widen( reinterpret_cast< const char* >( position ), size ) };
        case RawBytes:
            value.bstrVal = SysAllocStringByteLen( reinterpret_cast< const char* >( position ), static_cast< UINT >( size ) );
            if ( value.bstrVal == nullptr ) {
                throw_string_allocation_failed();
            }
            break;
        default:
            break;
    }
    value.vt = VT_BSTR;
    return value;
}

bool unpack_string_text( const std::uint8_t* position, tstring& text ) {
    const std::uint64_t stringHeader = get_number( position );
    if ( ( stringHeader & 3U ) != Utf8 ) {
        return false;
    }
    text = from_engine_utf8( reinterpret_cast< const char* >( position ), static_cast< std::size_t >( stringHeader >> 2U ) );
    return true;
}

void PackedPropertiesWriter::add( ZolProperty property, const ZolPropVariant& value ) {
    if ( mFinished ) {
        mSize = 0;
        mNextId = 0;
        mFinished = false;
    }
    const std::uint64_t id = static_cast< std::uint32_t >( property );
    const std::uint64_t gap = id - mNextId;
    mNextId = id + 1;
    const bool hasReservedWords = value.wReserved1 != 0 || value.wReserved2 != 0 || value.wReserved3 != 0;
    const std::uint8_t kind = kind_of( value );
    const std::uint8_t gapField = gap < kLongGap ? static_cast< std::uint8_t >( gap ) : kLongGap;
    // A string's bytes take at most its stored size, in UTF-8 as raw.
    const std::size_t stringBytes =
        kind == StringKind && value.bstrVal != nullptr ? SysStringByteLen( value.bstrVal ) : 0;

    // The first byte, the gap, the reserved words, the type and the value (or string header).
    constexpr std::size_t kMaxEntrySize = 1 + 4 * kMaxNumberSize;
    if ( mBuffer.size() - mSize < kMaxEntrySize + stringBytes ) {
        grow( kMaxEntrySize + stringBytes );
    }
    std::uint8_t* const start = mBuffer.data() + mSize;
    std::uint8_t* out = start;
    *out++ = static_cast< std::uint8_t >( kind | ( gapField << kGapShift ) | ( hasReservedWords ? kReservedWordsFlag : 0 ) );
    if ( gapField == kLongGap ) {
        out = put_number( out, gap );
    }
    if ( hasReservedWords ) {
        out = put_number( out, static_cast< std::uint64_t >( value.wReserved1 ) |
                                   ( static_cast< std::uint64_t >( value.wReserved2 ) << 16U ) |
                                   ( static_cast< std::uint64_t >( value.wReserved3 ) << 32U ) );
    }
    if ( kind == OtherKind ) {
        out = put_number( out, value.vt );
    }
    if ( kind != StringKind ) {
        out = put_payload( out, kind, value );
    } else {
        out = put_packed_string( out, value.bstrVal );
    }
    mLastEntry = mSize;
    mSize += static_cast< std::size_t >( out - start );
}

void PackedPropertiesWriter::finish() noexcept {
    if ( mFinished ) {
        mSize = 0;
    } else if ( mSize > 0 ) {
        mBuffer[ mLastEntry ] |= kLastEntryFlag;
    }
    mFinished = true;
}

const std::uint8_t* PackedPropertiesWriter::data() const noexcept {
    return mBuffer.data();
}

std::size_t PackedPropertiesWriter::size() const noexcept {
    return mSize;
}

void PackedPropertiesWriter::grow( std::size_t bytes ) {
    mBuffer.resize( std::max( mBuffer.size() * 2, mSize + bytes ) );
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
    entry.reservedWords = nullptr;
    if ( ( first & kReservedWordsFlag ) != 0 ) {
        entry.reservedWords = position;
        skip_number( position );
    }
    entry.type = entry.kind == OtherKind ? static_cast< VARTYPE >( get_number( position ) ) : kKindTypes[ entry.kind ];
    entry.payload = position;
    entry.end = payload_end( entry.kind, entry.type, position );
    mPosition = ( first & kLastEntryFlag ) != 0 ? nullptr : entry.end;
    return true;
}

bool PackedPropertiesReader::find( ZolProperty property, PackedEntry& entry ) noexcept {
    const std::uint64_t wanted = static_cast< std::uint32_t >( property );
    while ( mPosition != nullptr ) {
        const std::uint8_t first = *mPosition;
        const std::uint8_t gapField = ( first >> kGapShift ) & kLongGap;
        const std::uint8_t kind = first & kKindMask;
        if ( gapField == kLongGap || kind == OtherKind ) {
            next( entry );
            if ( entry.property >= property ) {
                return entry.property == property;
            }
            continue;
        }
        // An entry of the usual form: stepped over, and read only once it is not before the
        // wanted one.
        const std::uint64_t id = mNextId + gapField;
        const std::uint8_t* position = mPosition + 1;
        const std::uint8_t* reservedWords = nullptr;
        if ( ( first & kReservedWordsFlag ) != 0 ) {
            reservedWords = position;
            skip_number( position );
        }
        const std::uint8_t* const end = payload_end( kind, kKindTypes[ kind ], position );
        mNextId = id + 1;
        mPosition = ( first & kLastEntryFlag ) != 0 ? nullptr : end;
        if ( id >= wanted ) {
            entry.property = static_cast< ZolProperty >( id );
            entry.kind = kind;
            entry.type = kKindTypes[ kind ];
            entry.reservedWords = reservedWords;
            entry.payload = position;
            entry.end = end;
            return id == wanted;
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
            copy_value_bytes( &value.uhVal, entry.payload, value_width( entry.type ) );
            break;
    }
    if ( entry.reservedWords != nullptr ) {
        const std::uint8_t* position = entry.reservedWords;
        const std::uint64_t reservedWords = get_number( position );
        value.wReserved1 = static_cast< WORD >( reservedWords );
        value.wReserved2 = static_cast< WORD >( reservedWords >> 16U );
        value.wReserved3 = static_cast< WORD >( reservedWords >> 32U );
    }
    return value;
}

bool unpack_text( const PackedEntry& entry, tstring& text ) {
    return entry.kind == StringKind && unpack_string_text( entry.payload, text );
}

} // namespace zolta
