#include <catch2/catch.hpp>

#include "test_fixtures.hpp"
#include "testdata_sizes.hpp"

#include <zolta/zolarchivereader.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zolformat.hpp>
#include <zolta/zoltalibrary.hpp>

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

using namespace zolta;
using namespace zolta::test;

// The three kinds of input every template check reads an archive from.
using buffer_t = std::vector< byte_t >;
using stream_t = std::ifstream;

namespace Catch {
template <>
struct StringMaker< zolta::ZolInFormat > {
    static std::string convert( const zolta::ZolInFormat& format ) {
        return "format 0x" + Catch::Detail::stringify( static_cast< unsigned >( format.id() ) );
    }
};
} // namespace Catch

namespace zolta {
namespace test {

// An archive kind: the extension of the test file (without the leading dot) and the format to
// read it with.
struct TestInputFormat {
    std::string extension;
    const ZolInFormat& format;
};

void open_test_input( const fs::path& arcFileName, tstring& input ) {
    input = to_tstring( arcFileName );
}

void open_test_input( const fs::path& arcFileName, buffer_t& input ) {
    input = read_file_bytes( arcFileName );
}

// A file that cannot be opened leaves the stream failed; the reader then reports it.
void open_test_input( const fs::path& arcFileName, stream_t& input ) {
    input.open( arcFileName, std::ios::binary );
    if ( input.is_open() ) {
        input.clear();
    } else {
        input.setstate( std::ios::failbit );
    }
}

// The library detects no formats, so the caller has to know which RAR version a file holds.
const ZolInFormat& test_open_rar_archive( const ZoltaLibrary& lib, const tstring& fileName ) {
    try {
        const ZolArchiveReader reader{ lib, fileName, ZolFormat::Rar };
        return ZolFormat::Rar;
    } catch ( const ZolException& ) {
        const ZolArchiveReader reader{ lib, fileName, ZolFormat::Rar5 };
        return ZolFormat::Rar5;
    }
}

} // namespace test
} // namespace zolta

namespace {

// Packed sizes that follow from the stored file sizes: stored formats keep each file as it is,
// Tar rounds each up to 512 bytes, AES pads each to 16.
constexpr std::uint64_t kMultipleFilesStoredSize = italy.size + loremIpsum.size;
constexpr std::uint64_t kMultipleItemsStoredSize = italy.size + loremIpsum.size + noext.size + jsonFile.size +
                                                   clouds.size + frequency.size + homework.size +
                                                   quickBrownFox.size;

constexpr std::uint64_t rounded_up( std::uint64_t size, std::uint64_t block ) {
    return ( size + block - 1 ) / block * block;
}

constexpr std::uint64_t padded_sizes_of_multiple_items( std::uint64_t block ) {
    return rounded_up( italy.size, block ) + rounded_up( loremIpsum.size, block ) + rounded_up( noext.size, block ) +
           rounded_up( jsonFile.size, block ) + rounded_up( clouds.size, block ) +
           rounded_up( frequency.size, block ) + rounded_up( homework.size, block ) +
           rounded_up( quickBrownFox.size, block );
}

constexpr std::uint64_t kSingleFileTarSize = rounded_up( clouds.size, 512 );
constexpr std::uint64_t kMultipleFilesTarSize = rounded_up( italy.size, 512 ) + rounded_up( loremIpsum.size, 512 );
constexpr std::uint64_t kMultipleItemsTarSize = padded_sizes_of_multiple_items( 512 );
constexpr std::uint64_t kMultipleItemsAesSize = padded_sizes_of_multiple_items( 16 );

static_assert( kSingleFileTarSize == 479232, "one tar block more than clouds.jpg" );
static_assert( kMultipleFilesTarSize == 38912, "tar blocks of the multiple-files archive" );
static_assert( kMultipleItemsTarSize == 617472, "tar blocks of the multiple-items archive" );
static_assert( kMultipleItemsAesSize == 615408, "AES blocks of the encrypted archives" );

} // namespace

namespace zolta {
namespace test {

using Catch::Generators::GeneratorWrapper;
using Catch::Generators::values;

GeneratorWrapper< SingleFileArchive > invalid_archives() {
    return values< SingleFileArchive >( {
        { "7z", ZolFormat::SevenZip, packed_sizes::single_file_7z },
        { "bz2", ZolFormat::BZip2, 0 },
        { "gz", ZolFormat::GZip, packed_sizes::single_file_gz },
        { "rar", ZolFormat::Rar5, clouds.size },
        { "wim", ZolFormat::Wim, clouds.size },
        { "xz", ZolFormat::Xz, packed_sizes::single_file_xz },
        { "zip", ZolFormat::Zip, packed_sizes::single_file_zip },
    } );
}

// The volumes are cut from the single-file archives, so they hold the same packed sizes.
GeneratorWrapper< SingleFileArchive > split_archives() {
    return values< SingleFileArchive >( {
        { "7z", ZolFormat::SevenZip, packed_sizes::single_file_7z },
        { "bz2", ZolFormat::BZip2, 0 },
        { "gz", ZolFormat::GZip, packed_sizes::single_file_gz },
        { "tar", ZolFormat::Tar, kSingleFileTarSize },
        { "wim", ZolFormat::Wim, clouds.size },
        { "xz", ZolFormat::Xz, packed_sizes::single_file_xz },
        { "zip", ZolFormat::Zip, packed_sizes::single_file_zip },
    } );
}

GeneratorWrapper< SingleFileArchive > single_file_archives() {
    return values< SingleFileArchive >( {
        { "7z", ZolFormat::SevenZip, packed_sizes::single_file_7z },
        { "bz2", ZolFormat::BZip2, 0 },
        { "gz", ZolFormat::GZip, packed_sizes::single_file_gz },
        { "iso", ZolFormat::Iso, clouds.size },
        { "lzh", ZolFormat::Lzh, clouds.size },
        { "lzma", ZolFormat::Lzma, 0 },
        { "rar4.rar", ZolFormat::Rar, clouds.size },
        { "rar5.rar", ZolFormat::Rar5, clouds.size },
        { "tar", ZolFormat::Tar, kSingleFileTarSize },
        { "wim", ZolFormat::Wim, clouds.size },
        { "xz", ZolFormat::Xz, packed_sizes::single_file_xz },
        { "zip", ZolFormat::Zip, packed_sizes::single_file_zip },
    } );
}

GeneratorWrapper< MultipleFilesArchive > multiple_files_archives() {
    return values< MultipleFilesArchive >( {
        { "7z", ZolFormat::SevenZip, packed_sizes::multiple_files_7z },
        { "iso", ZolFormat::Iso, kMultipleFilesStoredSize },
        { "rar", ZolFormat::Rar5, kMultipleFilesStoredSize },
        { "tar", ZolFormat::Tar, kMultipleFilesTarSize },
        { "wim", ZolFormat::Wim, kMultipleFilesStoredSize },
        { "zip", ZolFormat::Zip, packed_sizes::multiple_files_zip },
    } );
}

GeneratorWrapper< MultipleItemsArchive > multiple_items_archives() {
    return values< MultipleItemsArchive >( {
        { "7z", ZolFormat::SevenZip, packed_sizes::multiple_items_7z },
        { "iso", ZolFormat::Iso, kMultipleItemsStoredSize },
        { "rar4.rar", ZolFormat::Rar, kMultipleItemsStoredSize },
        { "rar5.rar", ZolFormat::Rar5, kMultipleItemsStoredSize },
        { "tar", ZolFormat::Tar, kMultipleItemsTarSize },
        { "wim", ZolFormat::Wim, kMultipleItemsStoredSize },
        { "zip", ZolFormat::Zip, packed_sizes::multiple_items_zip },
    } );
}

GeneratorWrapper< EncryptedArchive > header_encrypted_archives() {
    return values< EncryptedArchive >( {
        { "7z", ZolFormat::SevenZip, packed_sizes::header_encrypted_7z },
        { "rar4.rar", ZolFormat::Rar, kMultipleItemsAesSize },
        { "rar5.rar", ZolFormat::Rar5, kMultipleItemsAesSize },
    } );
}

GeneratorWrapper< EncryptedArchive > encrypted_archives() {
    return values< EncryptedArchive >( {
        { "7z", ZolFormat::SevenZip, packed_sizes::encrypted_7z },
        { "rar4.rar", ZolFormat::Rar, kMultipleItemsAesSize },
        { "rar5.rar", ZolFormat::Rar5, kMultipleItemsAesSize },
        { "aes256.zip", ZolFormat::Zip, packed_sizes::encrypted_aes256_zip },
        { "zipcrypto.zip", ZolFormat::Zip, packed_sizes::encrypted_zipcrypto_zip },
    } );
}

GeneratorWrapper< EmptyArchive > empty_archives() {
    return values< EmptyArchive >( {
        { "7z", ZolFormat::SevenZip, 0 },
        { "wim", ZolFormat::Wim, 0 },
        { "zip", ZolFormat::Zip, 0 },
    } );
}

GeneratorWrapper< TestInputFormat > metadata_formats() {
    return values< TestInputFormat >( {
        { "7z", ZolFormat::SevenZip },
        { "rar", ZolFormat::Rar5 },
        { "tar", ZolFormat::Tar },
        { "wim", ZolFormat::Wim },
        { "zip", ZolFormat::Zip },
    } );
}

GeneratorWrapper< TestInputFormat > single_file_formats() {
    return values< TestInputFormat >( {
        { "7z", ZolFormat::SevenZip },
        { "bz2", ZolFormat::BZip2 },
        { "gz", ZolFormat::GZip },
        { "iso", ZolFormat::Iso },
        { "lzh", ZolFormat::Lzh },
        { "lzma", ZolFormat::Lzma },
        { "rar4.rar", ZolFormat::Rar },
        { "rar5.rar", ZolFormat::Rar5 },
        { "tar", ZolFormat::Tar },
        { "wim", ZolFormat::Wim },
        { "xz", ZolFormat::Xz },
        { "zip", ZolFormat::Zip },
    } );
}

} // namespace test
} // namespace zolta

// Tests the whole archive, each item, and the index one past the last item.
#define REQUIRE_ARCHIVE_TESTS( info )                                              \
    REQUIRE_NOTHROW( ( info ).test() );                                             \
    for ( std::uint32_t index = 0; index < ( info ).itemsCount(); ++index ) {       \
        REQUIRE_NOTHROW( ( info ).testItem( index ) );                              \
    }                                                                               \
    REQUIRE_THROWS_AS( ( info ).testItem( ( info ).itemsCount() ), ZolException )

TEST_CASE( "ZolArchiveReader: Solid archive detection", "[zolarchivereader]" ) {
    static const WorkingDirectoryGuard guard{ test_archives_dir / "solid" };
    const ZoltaLibrary lib{ sevenzip_lib_path() };

    SECTION( "Solid 7z" ) {
        ZolArchiveReader info{ lib, tstring{ "solid.7z" }, ZolFormat::SevenZip };
        REQUIRE( info.isSolid() );
        REQUIRE_ARCHIVE_TESTS( info );
    }

    SECTION( "Solid RAR" ) {
        ZolArchiveReader info{ lib, tstring{ "solid.rar" }, ZolFormat::Rar5 };
        REQUIRE( info.isSolid() );
        REQUIRE_ARCHIVE_TESTS( info );
    }

    SECTION( "Non solid 7z" ) {
        ZolArchiveReader info{ lib, tstring{ "non_solid.7z" }, ZolFormat::SevenZip };
        REQUIRE( !info.isSolid() );
        REQUIRE_ARCHIVE_TESTS( info );
    }

    SECTION( "Non-solid RAR" ) {
        ZolArchiveReader info{ lib, tstring{ "non_solid.rar" }, ZolFormat::Rar5 };
        REQUIRE( !info.isSolid() );
        REQUIRE_ARCHIVE_TESTS( info );
    }
}

TEST_CASE( "ZolArchiveReader: Opening RAR archives using the correct RAR format version", "[zolarchivereader]" ) {
    static const WorkingDirectoryGuard guard{ test_archives_dir / "detection" / "valid" };
    const ZoltaLibrary lib{ sevenzip_lib_path() };

    SECTION( "Valid RAR archives" ) {
        REQUIRE( test_open_rar_archive( lib, "valid.rar4.rar" ) == ZolFormat::Rar );
        REQUIRE( test_open_rar_archive( lib, "valid.rar5.rar" ) == ZolFormat::Rar5 );
    }

    SECTION( "Non-RAR archive" ) {
        REQUIRE_THROWS( test_open_rar_archive( lib, "valid.zip" ) );
    }
}

#define REQUIRE_ITEMS_MATCH( first, second )                           \
    REQUIRE( ( first ).index() == ( second ).index() );                 \
    REQUIRE( ( first ).name() == ( second ).name() );                   \
    REQUIRE( ( first ).path() == ( second ).path() );                   \
    REQUIRE( ( first ).isDir() == ( second ).isDir() );                 \
    REQUIRE( ( first ).crc() == ( second ).crc() );                     \
    REQUIRE( ( first ).extension() == ( second ).extension() );         \
    REQUIRE( ( first ).isEncrypted() == ( second ).isEncrypted() );     \
    REQUIRE( ( first ).size() == ( second ).size() );                   \
    REQUIRE( ( first ).packSize() == ( second ).packSize() );           \
    REQUIRE( ( first ).attributes() == ( second ).attributes() )

TEMPLATE_TEST_CASE( "ZolArchiveReader: Checking consistency between items() and iterators",
                    "[zolarchivereader]",
                    tstring,
                    buffer_t,
                    stream_t ) {
    static const WorkingDirectoryGuard guard{ test_archives_dir / "extraction" / "multiple_items" };
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const auto testArchive = GENERATE( multiple_items_archives() );

    DYNAMIC_SECTION( "Archive format: " << testArchive.extension() ) {
        const fs::path arcFileName{ "multiple_items." + testArchive.extension() };
        TestType inputArchive{};
        open_test_input( arcFileName, inputArchive );
        ZolArchiveReader info{ lib, inputArchive, testArchive.format() };
        const auto archiveItems = info.items();

        REQUIRE( info.begin() == info.cbegin() );
        REQUIRE( info.end() == info.cend() );
        for ( const auto& iteratedItem : info ) {
            const auto& archivedItem = archiveItems[ iteratedItem.index() ];
            REQUIRE_ITEMS_MATCH( archivedItem, iteratedItem );
        }
    }
}

TEMPLATE_TEST_CASE( "ZolArchiveReader: Reading invalid archives", "[zolarchivereader]", tstring, buffer_t, stream_t ) {
    static const WorkingDirectoryGuard guard{ test_archives_dir / "testing" };
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const auto testArchive = GENERATE( invalid_archives() );

    DYNAMIC_SECTION( "Archive format: " << testArchive.extension() ) {
        const fs::path arcFileName{ "ko_test." + testArchive.extension() };
        TestType inputArchive{};
        open_test_input( arcFileName, inputArchive );
        ZolArchiveReader info{ lib, inputArchive, testArchive.format() };
        REQUIRE_THROWS( info.test() );
    }
}

TEMPLATE_TEST_CASE( "ZolArchiveReader: Reading archives using the wrong format should throw",
                    "[zolarchivereader]",
                    tstring,
                    buffer_t,
                    stream_t ) {
    static const WorkingDirectoryGuard guard{ test_archives_dir / "extraction" / "single_file" };
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const auto correctFormat = GENERATE( single_file_formats() );
    const auto wrongFormat = GENERATE( single_file_formats() );

    DYNAMIC_SECTION( "Archive format: " << correctFormat.extension ) {
        fs::path arcFileName{ clouds.name };
        arcFileName += "." + correctFormat.extension;
        if ( correctFormat.extension != wrongFormat.extension ) {
            DYNAMIC_SECTION( "Wrong format: " << wrongFormat.extension ) {
                TestType inputArchive{};
                open_test_input( arcFileName, inputArchive );
                REQUIRE_THROWS( ZolArchiveReader( lib, inputArchive, wrongFormat.format ) );
            }
        }
    }
}

// A regular file named item_name (a string literal) at the top of the archive, with neither the
// directory, hidden nor read-only attribute where the format keeps them.
#define REQUIRE_REGULAR_FILE_ITEM( info, item_name )                                  \
    {                                                                                 \
        const auto iterator = ( info ).find( item_name );                             \
        REQUIRE( iterator != ( info ).cend() );                                       \
        REQUIRE_FALSE( iterator->isDir() );                                           \
        const std::uint32_t item_attributes = iterator->attributes();                 \
        if ( ( item_attributes & 0x7FFF ) != 0 ) {                                    \
            REQUIRE( ( item_attributes & 0x0010 ) == 0 );                             \
            REQUIRE( ( item_attributes & 0x0002 ) == 0 );                             \
            REQUIRE( ( item_attributes & 0x0001 ) == 0 );                             \
        }                                                                             \
        if ( ( item_attributes & 0x8000 ) != 0 ) {                                    \
            const std::uint32_t posix_attributes = item_attributes >> 16;             \
            REQUIRE( !S_ISDIR( posix_attributes ) );                                  \
            REQUIRE( S_ISREG( posix_attributes ) );                                   \
            REQUIRE( !S_ISLNK( posix_attributes ) );                                  \
        }                                                                             \
        REQUIRE( iterator->name() == item_name );                                     \
    }

TEMPLATE_TEST_CASE( "ZolArchiveReader: Reading an archive with a Unicode file name",
                    "[zolarchivereader]",
                    tstring,
                    buffer_t,
                    stream_t ) {
    static const WorkingDirectoryGuard guard{ test_archives_dir / "metadata" / "unicode" };
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const fs::path arcFileName{ "αρχείο.7z" };
    TestType inputArchive{};
    open_test_input( arcFileName, inputArchive );
    ZolArchiveReader info{ lib, inputArchive, ZolFormat::SevenZip };

    REQUIRE_REGULAR_FILE_ITEM( info, "¡Porque sí!.doc" );
    REQUIRE_REGULAR_FILE_ITEM( info, "σύννεφα.jpg" );
    REQUIRE_REGULAR_FILE_ITEM( info, "юнікод.svg" );
    REQUIRE_REGULAR_FILE_ITEM( info, "ユニコード.pdf" );
}

TEST_CASE( "ZolArchiveReader: Reading an archive with a Unicode file name (bzip2)", "[zolarchivereader]" ) {
    static const WorkingDirectoryGuard guard{ test_archives_dir / "metadata" / "unicode" };
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const fs::path arcFileName{ "クラウド.jpg.bz2" };
    ZolArchiveReader info{ lib, to_tstring( arcFileName ), ZolFormat::BZip2 };

    REQUIRE_REGULAR_FILE_ITEM( info, "クラウド.jpg" );
}

TEMPLATE_TEST_CASE( "ZolInputArchive: Scanning a file for the archive start",
                    "[zolinputarchive]",
                    tstring,
                    buffer_t,
                    stream_t ) {
    const WorkingDirectoryGuard guard{ test_archives_dir / "extraction" / "nested" };
    const fs::path arcFileName{ "multiple_nested2.tar" };
    TestType inputArchive{};
    open_test_input( arcFileName, inputArchive );
    const ZoltaLibrary lib{ sevenzip_lib_path() };

    SECTION( "Opening the archive with the Zip format succeeds, as 7-Zip will scan the input Tar archive and find "
             "the nested Zip archive" ) {
        REQUIRE_NOTHROW( ZolArchiveReader( lib, inputArchive, ArchiveStartOffset::None, ZolFormat::Zip ) );
    }

    SECTION( "Opening the archive with the 7z format succeeds, as 7-Zip will scan the input Tar archive and find "
             "the nested 7z archive" ) {
        REQUIRE_NOTHROW( ZolArchiveReader( lib, inputArchive, ArchiveStartOffset::None, ZolFormat::SevenZip ) );
    }

    SECTION( "The BZip2 format doesn't support scanning the input file for the archive start,so the opening must "
             "fail even though the Tar archive contains a BZip2 file" ) {
        REQUIRE_THROWS( ZolArchiveReader( lib, inputArchive, ArchiveStartOffset::None, ZolFormat::BZip2 ) );
    }
}

TEMPLATE_TEST_CASE( "ZolInputArchive: Checking only the file start for the archive start",
                    "[zolinputarchive]",
                    tstring,
                    buffer_t,
                    stream_t ) {
    const WorkingDirectoryGuard guard{ test_archives_dir / "extraction" / "nested" };
    const fs::path arcFileName{ "multiple_nested2.tar" };
    TestType inputArchive{};
    open_test_input( arcFileName, inputArchive );
    const ZoltaLibrary lib{ sevenzip_lib_path() };

    SECTION( "Opening the Tar file as a Zip archive fails, as 7-Zip will check the format only at the file start" ) {
        REQUIRE_THROWS( ZolArchiveReader( lib, inputArchive, ArchiveStartOffset::FileStart, ZolFormat::Zip ) );
    }

    SECTION( "Opening the Tar file as a 7z archive fails, as 7-Zip will check the format only at the file start" ) {
        REQUIRE_THROWS( ZolArchiveReader( lib, inputArchive, ArchiveStartOffset::FileStart, ZolFormat::SevenZip ) );
    }

    SECTION( "Opening the Tar file as a BZip2 archive fails, as 7-Zip will check the format only at the file start" ) {
        REQUIRE_THROWS( ZolArchiveReader( lib, inputArchive, ArchiveStartOffset::FileStart, ZolFormat::BZip2 ) );
    }
}

TEMPLATE_TEST_CASE( "ZolInputArchive: Reading a nested archive with wrong extension",
                    "[zolinputarchive]",
                    tstring,
                    buffer_t,
                    stream_t ) {
    const WorkingDirectoryGuard guard{ test_archives_dir / "detection" };
    const fs::path arcFileName{ "nested_wrong_extension.zip" };
    TestType inputArchive{};
    open_test_input( arcFileName, inputArchive );
    const ZoltaLibrary lib{ sevenzip_lib_path() };

    SECTION( "Checking archive start at input file start" ) {
        REQUIRE_THROWS( ZolArchiveReader( lib, inputArchive, ArchiveStartOffset::FileStart, ZolFormat::Zip ) );
    }

    SECTION( "Checking archive start by scanning through the input file" ) {
        ZolArchiveReader reader( lib, inputArchive, ArchiveStartOffset::None, ZolFormat::Zip );
        REQUIRE_THROWS( reader.test() );
    }
}

TEMPLATE_TEST_CASE( "ZolInputArchive: Reading a nested zip archive", "[zolinputarchive]", tstring, buffer_t, stream_t ) {
    const WorkingDirectoryGuard guard{ test_archives_dir / "extraction" / "nested" };
    const fs::path arcFileName{ "nested_zip.zip" };
    TestType inputArchive{};
    open_test_input( arcFileName, inputArchive );
    const ZoltaLibrary lib{ sevenzip_lib_path() };

    SECTION( "Checking archive start at input file start" ) {
        ZolArchiveReader reader( lib, inputArchive, ArchiveStartOffset::FileStart, ZolFormat::Zip );
        REQUIRE_NOTHROW( reader.test() );
        REQUIRE( reader.contains( italy.name ) );
    }

    SECTION( "Checking archive start by scanning through the input file" ) {
        ZolArchiveReader reader( lib, inputArchive, ArchiveStartOffset::None, ZolFormat::Zip );
        REQUIRE_NOTHROW( reader.test() );
        REQUIRE( reader.contains( italy.name ) );
    }
}
