#include <catch2/catch.hpp>

#include "test_fixtures.hpp"

#include <zolta/zolarchiveeditor.hpp>
#include <zolta/zolarchivereader.hpp>
#include <zolta/zolarchivewriter.hpp>
#include <zolta/zolcompressor.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zolextractor.hpp>
#include <zolta/zolfilecompressor.hpp>
#include <zolta/zoltalibrary.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

using namespace zolta;
using namespace zolta::test;

namespace {

// Each object that keeps the library, built from a named library or from a temporary one.
template< typename Library >
constexpr bool library_kept_by_every_object =
    std::is_constructible< ZolArchiveReader, Library, const tstring&, const ZolInFormat& >::value &&
    std::is_constructible< ZolArchiveReader, Library, const std::vector< byte_t >&, const ZolInFormat& >::value &&
    std::is_constructible< ZolArchiveReader, Library, const tstring&, ArchiveStartOffset, const ZolInFormat&,
                           const tstring& >::value &&
    std::is_constructible< ZolArchiveWriter, Library, const ZolInOutFormat& >::value &&
    std::is_constructible< ZolArchiveEditor, Library, const tstring&, const ZolInOutFormat& >::value &&
    std::is_constructible< ZolFileExtractor, Library, const ZolInFormat& >::value &&
    std::is_constructible< ZolMemExtractor, Library, const ZolInFormat& >::value &&
    std::is_constructible< ZolStreamExtractor, Library, const ZolInFormat& >::value &&
    std::is_constructible< ZolFileCompressor, Library, const ZolInOutFormat& >::value &&
    std::is_constructible< ZolMemCompressor, Library, const ZolInOutFormat& >::value &&
    std::is_constructible< ZolStreamCompressor, Library, const ZolInOutFormat& >::value;

template< typename Library >
constexpr bool library_taken_by_any_object =
    std::is_constructible< ZolArchiveReader, Library, const tstring&, const ZolInFormat& >::value ||
    std::is_constructible< ZolArchiveReader, Library, const std::vector< byte_t >&, const ZolInFormat& >::value ||
    std::is_constructible< ZolArchiveReader, Library, std::istream&, const ZolInFormat&, const tstring& >::value ||
    std::is_constructible< ZolArchiveReader, Library, const char*, const ZolInFormat& >::value ||
    std::is_constructible< ZolArchiveWriter, Library, const ZolInOutFormat& >::value ||
    std::is_constructible< ZolArchiveEditor, Library, const tstring&, const ZolInOutFormat& >::value ||
    std::is_constructible< ZolFileExtractor, Library, const ZolInFormat& >::value ||
    std::is_constructible< ZolMemExtractor, Library, const ZolInFormat& >::value ||
    std::is_constructible< ZolStreamExtractor, Library, const ZolInFormat& >::value ||
    std::is_constructible< ZolFileCompressor, Library, const ZolInOutFormat& >::value ||
    std::is_constructible< ZolMemCompressor, Library, const ZolInOutFormat& >::value ||
    std::is_constructible< ZolStreamCompressor, Library, const ZolInOutFormat& >::value;

// Contents that do not compress away, so that extraction takes a while.
std::map< tstring, std::vector< byte_t > > noisy_files( std::size_t count, std::size_t size ) {
    std::mt19937 generator{ 20261227 };
    std::map< tstring, std::vector< byte_t > > files;
    for ( std::size_t file = 0; file < count; ++file ) {
        std::vector< byte_t > bytes( size );
        for ( auto& byte : bytes ) {
            byte = static_cast< byte_t >( generator() % 16 );
        }
        files.emplace( "file" + std::to_string( file ) + ".bin", std::move( bytes ) );
    }
    return files;
}

std::vector< byte_t > archive_of( const ZoltaLibrary& lib,
                                  const ZolInOutFormat& format,
                                  const std::map< tstring, std::vector< byte_t > >& files ) {
    ZolArchiveWriter writer{ lib, format };
    for ( const auto& file : files ) {
        writer.addFile( file.second, file.first );
    }
    std::vector< byte_t > archive;
    writer.compressTo( archive );
    return archive;
}

} // namespace

TEST_CASE( "Shared objects: a temporary library cannot be kept by any object", "[lifetimes]" ) {
    CHECK( library_kept_by_every_object< const ZoltaLibrary& > );
    CHECK( library_kept_by_every_object< ZoltaLibrary& > );
    CHECK_FALSE( library_taken_by_any_object< ZoltaLibrary&& > );
    CHECK_FALSE( library_taken_by_any_object< ZoltaLibrary > );
}

TEST_CASE( "Shared objects: one reader used by several threads at once gives every item whole",
           "[lifetimes][threads]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const auto files = noisy_files( 4, 256 * 1024 );
    const ZolInOutFormat& format = *GENERATE( as< const ZolInOutFormat* >{}, &ZolFormat::SevenZip, &ZolFormat::Tar );
    CAPTURE( format.extension() );
    const std::vector< byte_t > archive = archive_of( lib, format, files );
    const ZolArchiveReader reader{ lib, archive, format };

    constexpr int kThreads = 4;
    constexpr int kRounds = 6;
    std::atomic< int > faults{ 0 };
    std::vector< std::thread > threads;
    for ( int thread = 0; thread < kThreads; ++thread ) {
        threads.emplace_back( [ & ] {
            for ( int round = 0; round < kRounds; ++round ) {
                try {
                    std::map< tstring, std::vector< byte_t > > extracted;
                    reader.extractTo( extracted );
                    std::vector< byte_t > single;
                    reader.extractTo( single, 1 );
                    if ( extracted != files || single != files.at( reader.itemAtIndex( 1 ).path() ) ||
                         reader.items().size() != files.size() ) {
                        ++faults;
                    }
                } catch ( const ZolException& ) {
                    ++faults;
                }
            }
        } );
    }
    for ( auto& thread : threads ) {
        thread.join();
    }
    CHECK( faults == 0 );
}

TEST_CASE( "Shared objects: one writer filled by several threads at once keeps every item",
           "[lifetimes][threads]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const std::vector< byte_t > content{ 'z', 'o', 'l' };
    ZolArchiveWriter writer{ lib, ZolFormat::Tar };
    constexpr int kThreads = 4;
    constexpr int kItemsEach = 2000;
    std::vector< std::thread > threads;
    for ( int thread = 0; thread < kThreads; ++thread ) {
        threads.emplace_back( [ &, thread ] {
            for ( int item = 0; item < kItemsEach; ++item ) {
                writer.addFile( content, std::to_string( thread ) + "/" + std::to_string( item ) );
            }
        } );
    }
    for ( auto& thread : threads ) {
        thread.join();
    }
    std::vector< byte_t > archive;
    writer.compressTo( archive );
    const ZolArchiveReader reader{ lib, archive, ZolFormat::Tar };
    CHECK( reader.filesCount() == kThreads * kItemsEach );
}
