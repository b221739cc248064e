/*
 * Turns a list of entries into one archive in memory: a 512-byte header for each, a file's data
 * padded to whole blocks, and two zero blocks to end it. Text is placed at fixed header offsets,
 * numbers as octal digits. The checksum goes in last, since it covers the whole header.
 */
#ifndef ZOLTA_TESTS_CRAFTED_TAR_HPP
#define ZOLTA_TESTS_CRAFTED_TAR_HPP

// Builds small tar archives byte by byte, so that checks can hold entries no archiver would
// write (paths climbing out, absolute paths, links pointing anywhere, any mode).

#include <zolta/zoltatypes.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace zolta {
namespace test {

// The modification time of every crafted entry.
constexpr unsigned long long kCraftedTarTime = 1356091200;

struct TarEntry {
    // The order matters: make_tar uses the value as an index into kTypeFlags.
    enum class Kind { File, Folder, Symlink, Hardlink };

    std::string path;
    Kind kind = Kind::File;
    std::string content{}; // the file's data, or the link's target (a hard link's as stored)
    unsigned mode = 0644;
};

// Longer text is cut to the width; after shorter text the field keeps its earlier bytes.
inline void put_tar_field( std::vector< byte_t >& header, std::size_t offset, std::size_t width, const std::string& text ) {
    std::copy_n( text.begin(), std::min( width, text.size() ), header.begin() + static_cast< std::ptrdiff_t >( offset ) );
}

// Pads with zeros on the left: mode 0644 with 7 digits gives "0000644", and the field's eighth
// byte stays null.
inline std::string tar_octal( unsigned long long value, int digits ) {
    char text[ 32 ];
    std::snprintf( text, sizeof( text ), "%0*llo", digits, value );
    return text;
}

inline std::vector< byte_t > make_tar( const std::vector< TarEntry >& entries ) {
    constexpr std::size_t kBlock = 512;
    std::vector< byte_t > archive;
    for ( const auto& entry : entries ) {
        std::vector< byte_t > header( kBlock, 0 );
        const bool isFile = entry.kind == TarEntry::Kind::File;
        const std::size_t dataSize = isFile ? entry.content.size() : 0;
        put_tar_field( header, 0, 100, entry.path );
        put_tar_field( header, 100, 8, tar_octal( entry.mode, 7 ) );
        put_tar_field( header, 108, 8, tar_octal( 0, 7 ) );
        put_tar_field( header, 116, 8, tar_octal( 0, 7 ) );
        put_tar_field( header, 124, 12, tar_octal( dataSize, 11 ) );
        put_tar_field( header, 136, 12, tar_octal( kCraftedTarTime, 11 ) );
        // The checksum is defined over a header whose own checksum field holds eight spaces.
        put_tar_field( header, 148, 8, "        " );
        static const char kTypeFlags[] = { '0', '5', '2', '1' };
        header[ 156 ] = static_cast< byte_t >( kTypeFlags[ static_cast< int >( entry.kind ) ] );
        if ( entry.kind == TarEntry::Kind::Symlink || entry.kind == TarEntry::Kind::Hardlink ) {
            put_tar_field( header, 157, 100, entry.content );
        }
        // The length of 6 includes the literal's terminating null, which belongs to the magic.
        put_tar_field( header, 257, 6, std::string( "ustar", 6 ) );
        put_tar_field( header, 263, 2, "00" );
        unsigned checksum = 0;
        for ( const byte_t value : header ) {
            checksum += value;
        }
        put_tar_field( header, 148, 8, tar_octal( checksum, 6 ) + std::string( 1, '\0' ) + " " );
        archive.insert( archive.end(), header.begin(), header.end() );
        if ( isFile ) {
            archive.insert( archive.end(), entry.content.begin(), entry.content.end() );
            // For 700 bytes this adds 324, reaching 1024; the outer remainder adds 0 rather than
            // 512 when the data already fills its blocks.
            archive.resize( archive.size() + ( kBlock - dataSize % kBlock ) % kBlock, 0 );
        }
    }
    archive.resize( archive.size() + 2 * kBlock, 0 );
    return archive;
}

} // namespace test
} // namespace zolta

#endif // ZOLTA_TESTS_CRAFTED_TAR_HPP
