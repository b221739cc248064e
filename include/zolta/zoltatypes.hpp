#ifndef ZOLTA_ZOLTATYPES_HPP
#define ZOLTA_ZOLTATYPES_HPP

#include <chrono>
#include <cstdint>
#include <string>

#ifdef ZOLTA_USE_STANDARD_FILESYSTEM
#include <filesystem>
#else
#include <ghc/filesystem.hpp>
#endif

namespace zolta {

// The library's single filesystem namespace; everything (tests included) goes through it.
#ifdef ZOLTA_USE_STANDARD_FILESYSTEM
namespace fs = std::filesystem;
#else
namespace fs = ghc::filesystem;
#endif

// Narrow UTF-8 text throughout; wide strings exist only at the engine boundary.
using tchar = char;
using tstring = std::basic_string< tchar >;

using byte_t = std::uint8_t;

using time_type = std::chrono::time_point< std::chrono::system_clock >;

inline tstring to_tstring( const fs::path& path ) {
    return path.string< tchar >();
}

} // namespace zolta

#endif // ZOLTA_ZOLTATYPES_HPP
