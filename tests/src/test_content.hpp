#ifndef ZOLTA_TESTS_TEST_CONTENT_HPP
#define ZOLTA_TESTS_TEST_CONTENT_HPP

// Small helpers for the contents that checks write and read back.

#include <zolta/zoltatypes.hpp>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace zolta {
namespace test {

inline std::vector< byte_t > as_bytes( const std::string& text ) {
    return std::vector< byte_t >( text.begin(), text.end() );
}

// Digits that hardly compress, so that an archive's size follows its content's.
inline std::string incompressible_text( std::size_t size, unsigned seed ) {
    std::string text;
    for ( unsigned value = seed; text.size() < size; ++value ) {
        text += std::to_string( value * 2654435761u );
    }
    text.resize( size );
    return text;
}

// The names of the folder's entries, sorted.
inline std::vector< std::string > sorted_entry_names( const fs::path& directory ) {
    std::vector< std::string > names;
    for ( const auto& entry : fs::directory_iterator( directory ) ) {
        names.push_back( entry.path().filename().string() );
    }
    std::sort( names.begin(), names.end() );
    return names;
}

} // namespace test
} // namespace zolta

#endif // ZOLTA_TESTS_TEST_CONTENT_HPP
