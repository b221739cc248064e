#ifndef ZOLTA_INTERNAL_STRINGUTIL_HPP
#define ZOLTA_INTERNAL_STRINGUTIL_HPP

#include <cstddef>
#include <string>

namespace zolta {

// UTF-8 of at most `size` wide characters, stopping early at a NUL. Code points that UTF-8
// cannot carry (surrogates, values above U+10FFFF) become U+FFFD.
std::string narrow( const wchar_t* wideString, std::size_t size );

inline std::string narrow( const std::wstring& wideString ) {
    return narrow( wideString.c_str(), wideString.size() );
}

// The code points of well-formed UTF-8; each malformed sequence becomes one U+FFFD.
std::wstring widen( const std::string& narrowString );

} // namespace zolta

#endif // ZOLTA_INTERNAL_STRINGUTIL_HPP
