/*
 * Converts text between UTF-8 and wide strings in two families: narrow and widen take each wchar_t
 * as a whole code point, while the engine functions also translate surrogate pairs and byte
 * escapes. Both rest on the same helpers: encode_utf8 writes one code point, and decode_utf8
 * splits bytes into well-formed and malformed pieces and passes each to one of two callbacks,
 * which decide what the output gets. No state is kept between calls.
 */
#include "stringutil.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zolta {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

bool is_surrogate( char32_t codePoint ) noexcept {
    return codePoint >= 0xD800 && codePoint <= 0xDFFF;
}

bool is_high_surrogate( char32_t codePoint ) noexcept {
    return codePoint >= 0xD800 && codePoint <= 0xDBFF;
}

bool is_low_surrogate( char32_t codePoint ) noexcept {
    return codePoint >= 0xDC00 && codePoint <= 0xDFFF;
}

// The engine hands over a byte of a name that is not UTF-8 as U+EF00 plus the byte (0x80-0xFF),
// and takes such a character back as that byte.
constexpr char32_t kByteEscapeBase = 0xEF00;
// Escapes start at byte 0x80 because a lower byte is valid UTF-8 by itself: byte 0xE9 travels as
// U+EFE9.
constexpr char32_t kFirstByteEscape = 0xEF80;
constexpr char32_t kLastByteEscape = 0xEFFF;

bool is_byte_escape( char32_t codePoint ) noexcept {
    return codePoint >= kFirstByteEscape && codePoint <= kLastByteEscape;
}

char32_t encodable( char32_t codePoint ) noexcept {
    return codePoint > kMaxCodePoint || is_surrogate( codePoint ) ? kReplacementCharacter : codePoint;
}

// Must replace the same code points as encode_utf8 does: narrow sizes its buffer by this count and
// then writes without a bounds check. A surrogate counts as the 3 bytes of U+FFFD.
std::size_t utf8_length( char32_t codePoint ) noexcept {
    codePoint = encodable( codePoint );
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// Writes the UTF-8 of the code point (U+FFFD for one that UTF-8 cannot carry); returns the end.
char* encode_utf8( char32_t codePoint, char* out ) noexcept {
    codePoint = encodable( codePoint );
    // The first byte's high bits tell the length and each later byte carries six bits: U+00E9
    // becomes 0xC3 0xA9.
    if ( codePoint < 0x80 ) {
        *out++ = static_cast< char >( codePoint );
    } else if ( codePoint < 0x800 ) {
        *out++ = static_cast< char >( 0xC0 | ( codePoint >> 6 ) );
        *out++ = static_cast< char >( 0x80 | ( codePoint & 0x3F ) );
    } else if ( codePoint < 0x10000 ) {
        *out++ = static_cast< char >( 0xE0 | ( codePoint >> 12 ) );
        *out++ = static_cast< char >( 0x80 | ( ( codePoint >> 6 ) & 0x3F ) );
        *out++ = static_cast< char >( 0x80 | ( codePoint & 0x3F ) );
    } else {
        *out++ = static_cast< char >( 0xF0 | ( codePoint >> 18 ) );
        *out++ = static_cast< char >( 0x80 | ( ( codePoint >> 12 ) & 0x3F ) );
        *out++ = static_cast< char >( 0x80 | ( ( codePoint >> 6 ) & 0x3F ) );
        *out++ = static_cast< char >( 0x80 | ( codePoint & 0x3F ) );
    }
    return out;
}

void append_utf8( std::string& result, char32_t codePoint ) {
    char bytes[ 4 ];
    result.append( bytes, static_cast< std::size_t >( encode_utf8( codePoint, bytes ) - bytes ) );
}

// Length of the sequence a lead byte announces, 0 for a byte that cannot start one.
std::size_t sequence_length( std::uint8_t lead ) noexcept {
    if ( lead < 0x80 ) {
        return 1;
    }
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, and 0x80-0xBF are continuation
    // bytes, so these all fall through to 0.
    if ( lead >= 0xC2 && lead <= 0xDF ) {
        return 2;
    }
    if ( lead >= 0xE0 && lead <= 0xEF ) {
        return 3;
    }
    if ( lead >= 0xF0 && lead <= 0xF4 ) {
        return 4;
    }
    return 0;
}

// The allowed range of the second byte, which excludes overlong forms, surrogates and values
// above U+10FFFF; later continuation bytes are always 0x80-0xBF.
bool is_valid_second_byte( std::uint8_t lead, std::uint8_t byte ) noexcept {
    switch ( lead ) {
        case 0xE0:
            // A second byte of 0x80-0x9F would encode a value below U+0800, which two bytes
            // already hold.
            return byte >= 0xA0 && byte <= 0xBF;
        case 0xED:
            return byte >= 0x80 && byte <= 0x9F;
        case 0xF0:
            return byte >= 0x90 && byte <= 0xBF;
        case 0xF4:
            return byte >= 0x80 && byte <= 0x8F;
        default:
            return byte >= 0x80 && byte <= 0xBF;
    }
}

bool is_continuation( std::uint8_t byte ) noexcept {
    return ( byte & 0xC0 ) == 0x80;
}

// Decodes UTF-8: each code point goes to onCodePoint( index, length, codePoint ), each malformed
// sequence to onMalformed( index, length ).
template < typename CodePointSink, typename MalformedSink >
void decode_utf8( const char* narrowString, std::size_t size, CodePointSink onCodePoint, MalformedSink onMalformed ) {
    std::size_t index = 0;
    while ( index < size ) {
        const auto lead = static_cast< std::uint8_t >( narrowString[ index ] );
        const std::size_t length = sequence_length( lead );
        if ( length == 0 ) {
            onMalformed( index, std::size_t{ 1 } );
            ++index;
            continue;
        }
        if ( length == 1 ) {
            onCodePoint( index, std::size_t{ 1 }, static_cast< char32_t >( lead ) );
            ++index;
            continue;
        }
        // Keeps the lead's payload bits: the mask is 0x1F for length 2, 0x0F for 3 and 0x07 for 4.
        char32_t codePoint = lead & ( 0xFFu >> ( length + 1 ) );
        std::size_t consumed = 1;
        bool valid = true;
        for ( ; consumed < length; ++consumed ) {
            // A sequence cut off by the end of the input is malformed with the bytes it has;
            // nothing past size is read.
            if ( index + consumed >= size ) {
                valid = false;
                break;
            }
            const auto byte = static_cast< std::uint8_t >( narrowString[ index + consumed ] );
            const bool acceptable = consumed == 1 ? is_valid_second_byte( lead, byte ) : is_continuation( byte );
            if ( !acceptable ) {
                valid = false;
                break;
            }
            codePoint = ( codePoint << 6 ) | ( byte & 0x3Fu );
        }
        // A malformed sequence ends before the byte that shows the fault; decoding resumes there.
        if ( valid ) {
            onCodePoint( index, consumed, codePoint );
        } else {
            onMalformed( index, consumed );
        }
        // consumed counts the lead, so it is at least 1 and the loop advances. For E2 82 41 it is
        // 2: the first two bytes form one malformed piece and 0x41 is decoded next.
        index += consumed;
    }
}

template < typename CodePointSink, typename MalformedSink >
void decode_utf8( const std::string& narrowString, CodePointSink onCodePoint, MalformedSink onMalformed ) {
    decode_utf8( narrowString.data(), narrowString.size(), onCodePoint, onMalformed );
}

// The bytes come from malformed pieces or multi-byte sequences, so each is 0x80 or above and lands
// in the escape range.
void append_byte_escapes( std::wstring& result, const std::string& bytes, std::size_t index, std::size_t count ) {
    for ( std::size_t offset = 0; offset < count; ++offset ) {
        const auto byte = static_cast< std::uint8_t >( bytes[ index + offset ] );
        result += static_cast< wchar_t >( kByteEscapeBase + byte );
    }
}

} // namespace

std::string narrow( const wchar_t* wideString, std::size_t size ) {
    // Measured first so that the string is allocated once at its final size; a null pointer
    // measures 0 and gives an empty string.
    std::string result( narrowed_size( wideString, size ), '\0' );
    if ( !result.empty() ) {
        narrow_into( wideString, size, &result[ 0 ] );
    }
    return result;
}

std::size_t narrowed_size( const wchar_t* wideString, std::size_t size ) noexcept {
    if ( wideString == nullptr ) {
        return 0;
    }
    std::size_t bytes = 0;
    for ( std::size_t index = 0; index < size; ++index ) {
        // Where wchar_t is signed, a negative value turns into a huge code point here, so it
        // counts as U+FFFD and not as ASCII.
        const auto character = static_cast< char32_t >( wideString[ index ] );
        bytes += character < 0x80 ? 1 : utf8_length( character );
    }
    return bytes;
}

char* narrow_into( const wchar_t* wideString, std::size_t size, char* out ) noexcept {
    if ( wideString == nullptr ) {
        return out;
    }
    for ( std::size_t index = 0; index < size; ++index ) {
        const auto character = static_cast< char32_t >( wideString[ index ] );
        if ( character < 0x80 ) {
            *out++ = static_cast< char >( character ); // names and paths are mostly ASCII
        } else {
            out = encode_utf8( character, out );
        }
    }
    return out;
}

std::wstring widen( const char* narrowString, std::size_t size ) {
    std::wstring result;
    result.reserve( size );
    decode_utf8(
        narrowString,
        size,
        [ &result ]( std::size_t, std::size_t, char32_t codePoint ) { result += static_cast< wchar_t >( codePoint ); },
        [ &result ]( std::size_t, std::size_t ) {
            result += static_cast< wchar_t >( kReplacementCharacter );
        } );
    return result;
}

tstring from_engine_string( const wchar_t* engineString, std::size_t size ) {
    tstring result;
    if ( engineString == nullptr ) {
        return result;
    }
    result.reserve( size );
    // Names and paths are mostly ASCII: each run of it is gathered in a small buffer in one
    // pass and appended at once.
    constexpr std::size_t kChunkSize = 64;
    char chunk[ kChunkSize ];
    std::size_t index = 0;
    while ( index < size ) {
        std::size_t count = 0;
        while ( count < kChunkSize && index < size && static_cast< char32_t >( engineString[ index ] ) < 0x80 ) {
            chunk[ count++ ] = static_cast< char >( engineString[ index++ ] );
        }
        result.append( chunk, count );
        // A full chunk goes back to gather more, and at the end of the input the outer loop stops.
        // Past this point the next character is known to be 0x80 or above.
        if ( count == kChunkSize || index == size ) {
            continue;
        }
        const auto character = static_cast< char32_t >( engineString[ index++ ] );
        if ( is_byte_escape( character ) ) {
            // U+EFE9 gives the raw byte 0xE9, so the result need not be valid UTF-8.
            result += static_cast< char >( character - kByteEscapeBase );
            continue;
        }
        if ( is_high_surrogate( character ) && index < size ) {
            const auto next = static_cast< char32_t >( engineString[ index ] );
            if ( is_low_surrogate( next ) ) {
                // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // U+1F600.
                append_utf8( result, 0x10000 + ( ( character - 0xD800 ) << 10 ) + ( next - 0xDC00 ) );
                ++index;
                continue;
            }
        }
        // A lone surrogate ends up here and is written as U+FFFD. The character after it was only
        // looked at, so it is still handled in its own turn.
        append_utf8( result, character );
    }
    return result;
}

tstring from_engine_utf8( const char* bytes, std::size_t size ) {
    // Every escape is a three-byte sequence that starts with this byte.
    constexpr char kEscapeLead = static_cast< char >( 0xEE );
    // U+E000-U+EFFF all begin with 0xEE in UTF-8, so without that byte there is no escape to
    // translate and one scan is enough.
    if ( size == 0 || std::memchr( bytes, kEscapeLead, size ) == nullptr ) {
        return tstring( bytes, size );
    }
    tstring result;
    result.reserve( size );
    decode_utf8(
        bytes,
        size,
        [ &result, bytes ]( std::size_t index, std::size_t length, char32_t codePoint ) {
            if ( is_byte_escape( codePoint ) ) {
                result += static_cast< char >( codePoint - kByteEscapeBase );
            } else {
                result.append( bytes + index, length );
            }
        },
        [ &result ]( std::size_t, std::size_t ) { append_utf8( result, kReplacementCharacter ); } );
    return result;
}

std::wstring to_engine_string( const tstring& text ) {
    std::wstring result;
    // No piece yields more wide characters than it has bytes: an escape is one per byte, and a
    // four-byte sequence gives a pair.
    result.reserve( text.size() );
    const auto escapeBytes = [ &result, &text ]( std::size_t index, std::size_t count ) {
        append_byte_escapes( result, text, index, count );
    };
    decode_utf8(
        text,
        [ &result, &escapeBytes ]( std::size_t index, std::size_t length, char32_t codePoint ) {
            // U+EFE9, stored as EE BF A9, leaves as U+EFEE U+EFBF U+EFA9, which from_engine_string
            // turns back into those three bytes.
            if ( is_byte_escape( codePoint ) ) {
                // A real character of the escape range goes as its bytes, as the engine's own
                // command line sends it, so that it is not read back as a single byte.
                escapeBytes( index, length );
            } else if ( codePoint >= 0x10000 ) {
                // Subtracting 0x10000 leaves 20 bits, ten for each half: U+1F600 leaves 0xF600,
                // which gives 0xD83D and 0xDE00.
                result += static_cast< wchar_t >( 0xD800 + ( ( codePoint - 0x10000 ) >> 10 ) );
                result += static_cast< wchar_t >( 0xDC00 + ( ( codePoint - 0x10000 ) & 0x3FF ) );
            } else {
                // Never a surrogate, since decode_utf8 rejects encoded ones: a pair in the result
                // always stands for one character.
                result += static_cast< wchar_t >( codePoint );
            }
        },
        escapeBytes );
    return result;
}

} // namespace zolta
