#ifndef ZOLTA_INTERNAL_STRINGUTIL_HPP
#define ZOLTA_INTERNAL_STRINGUTIL_HPP

#include "zolta/zoltatypes.hpp"

#include <cstddef>
#include <string>

namespace zolta {

// UTF-8 of `size` wide characters, NULs included. Code points that UTF-8 cannot carry
// (surrogates, values above U+10FFFF) become U+FFFD.
std::string narrow( const wchar_t* wideString, std::size_t size );

// The bytes that narrow gives, and narrow written at `out`, which has room for them (returns
// where they end).
std::size_t narrowed_size( const wchar_t* wideString, std::size_t size ) noexcept;
char* narrow_into( const wchar_t* wideString, std::size_t size, char* out ) noexcept;

inline std::string narrow( const std::wstring& wideString ) {
    return narrow( wideString.c_str(), wideString.size() );
}

// The code points of well-formed UTF-8; each malformed sequence becomes one U+FFFD.
std::wstring widen( const char* narrowString, std::size_t size );

inline std::wstring widen( const std::string& narrowString ) {
    return widen( narrowString.data(), narrowString.size() );
}

// The engine's wide strings are UTF-16 inside wchar_t: characters beyond U+FFFF travel as
// surrogate pairs, and each byte of a stored name that is not UTF-8 as U+EF00 plus the byte.
// Every string handed to or taken from the engine (names, paths, passwords) goes through
// these two instead of narrow and widen. Reading, a lone surrogate becomes U+FFFD and an
// escape its byte.
tstring from_engine_string( const wchar_t* engineString, std::size_t size );

inline tstring from_engine_string( const std::wstring& engineString ) {
    return from_engine_string( engineString.c_str(), engineString.size() );
}

// from_engine_string of an engine string given as the UTF-8 of its characters (as narrow makes
// it of a string without surrogates), without widening it first.
tstring from_engine_utf8( const char* bytes, std::size_t size );

// The inverse: bytes that are not UTF-8 go as escapes, and so do the UTF-8 bytes of a real
// character of the escape range, as the engine's command line does it.
std::wstring to_engine_string( const tstring& text );

} // namespace zolta

#endif // ZOLTA_INTERNAL_STRINGUTIL_HPP
