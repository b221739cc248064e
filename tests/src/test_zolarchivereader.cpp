/*
 * Checks how ZolArchiveReader opens, lists and tests archives, using Catch2 and prepared archive
 * files. The generators give rows of file extension, format and, for the content checks, expected
 * packed size; a test case builds the file name from the row, loads it with the open_test_input()
 * overload for its input type, constructs a reader and passes it to the shared macros. Those
 * macros compare the reader's totals and items with the expected content, then run the integrity
 * tests. File names are relative, so a test first creates a WorkingDirectoryGuard for the folder
 * it reads from. The working directory is therefore state shared by the whole process.
 */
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
// Catch calls this specialization to print a ZolInFormat operand when an assertion fails, for
// example when the format returned by test_open_rar_archive() is compared. It has to live in
// namespace Catch and be declared before the first assertion that compares formats, since a
// template cannot be specialized after it has been instantiated.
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
    // The extension does two jobs: it completes the file name and labels the section. It may hold
    // an inner dot, as in "rar4.rar", to tell apart two files that would otherwise both end in
    // ".rar".
    std::string extension;
    // Held by reference, so the format object must outlive the row; the rows here bind to the
    // ZolFormat constants. A reference member also means that a row can be copied but not
    // assigned.
    const ZolInFormat& format;
};

// The type of the second argument picks the overload, so a template check can call
// open_test_input() in the same way for its three input types. For a path nothing is read here:
// the reader gets the relative name and opens the file itself, so the working directory must still
// be the right one at that time.
void open_test_input( const fs::path& arcFileName, tstring& input ) {
    input = to_tstring( arcFileName );
}

// The whole file is loaded into memory, so the reader gets bytes without a file name. That is why
// the checks expect an empty archivePath() for this input.
void open_test_input( const fs::path& arcFileName, buffer_t& input ) {
    input = read_file_bytes( arcFileName );
}

// A file that cannot be opened leaves the stream failed; the reader then reports it.
void open_test_input( const fs::path& arcFileName, stream_t& input ) {
    // Binary mode matters on Windows, where text mode would translate line endings and treat a
    // 0x1A byte as the end of the file, which would damage the archive data.
    input.open( arcFileName, std::ios::binary );
    if ( input.is_open() ) {
        input.clear();
    } else {
        input.setstate( std::ios::failbit );
    }
}

// The library detects no formats, so the caller has to know which RAR version a file holds.
const ZolInFormat& test_open_rar_archive( const ZoltaLibrary& lib, const tstring& fileName ) {
    // The reader is built just to see whether its constructor throws, and is dropped at once. RAR4
    // is tried first; a ZolException leads to the RAR5 attempt. If that fails too, its exception
    // is thrown from inside the handler and leaves the function, which is what the non-RAR check
    // relies on. The returned reference stays valid because it names a ZolFormat constant and not
    // a local.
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
// Sum of the eight files in the multiple-items archives; folders add nothing to it. The same eight
// files are listed again in padded_sizes_of_multiple_items(), so a file added to the test data has
// to go into both.
constexpr std::uint64_t kMultipleItemsStoredSize = italy.size + loremIpsum.size + noext.size + jsonFile.size +
                                                   clouds.size + frequency.size + homework.size +
                                                   quickBrownFox.size;

// Integer division drops the remainder, so adding block - 1 first rounds up to a whole number of
// blocks. With a block of 512, a size of 513 gives 1024 / 512 * 512 = 1024, while 512 gives 1023 /
// 512 * 512 = 512 and 0 stays 0. The block must not be zero.
constexpr std::uint64_t rounded_up( std::uint64_t size, std::uint64_t block ) {
    return ( size + block - 1 ) / block * block;
}

// Each file is rounded on its own before adding, because padding is applied per file. Rounding the
// total once would give too little: two files of 100 bytes take 1024 bytes in blocks of 512, but
// their sum of 200 would round to 512.
constexpr std::uint64_t padded_sizes_of_multiple_items( std::uint64_t block ) {
    return rounded_up( italy.size, block ) + rounded_up( loremIpsum.size, block ) + rounded_up( noext.size, block ) +
           rounded_up( jsonFile.size, block ) + rounded_up( clouds.size, block ) +
           rounded_up( frequency.size, block ) + rounded_up( homework.size, block ) +
           rounded_up( quickBrownFox.size, block );
}

// Tar headers are not part of this figure; it covers the padded file data alone.
constexpr std::uint64_t kSingleFileTarSize = rounded_up( clouds.size, 512 );
constexpr std::uint64_t kMultipleFilesTarSize = rounded_up( italy.size, 512 ) + rounded_up( loremIpsum.size, 512 );
constexpr std::uint64_t kMultipleItemsTarSize = padded_sizes_of_multiple_items( 512 );
// Used for the RAR rows of both encrypted generators. The 7z and zip rows take their sizes from
// packed_sizes instead, as they do not follow from the padding alone.
constexpr std::uint64_t kMultipleItemsAesSize = padded_sizes_of_multiple_items( 16 );

// These assertions tie the computed sums to fixed numbers, so a changed file size that moves a
// total to another block count stops the build here and not in a failing archive check later. This
// one stands for 936 blocks of 512 bytes.
static_assert( kSingleFileTarSize == 479232, "one tar block more than clouds.jpg" );
// 76 blocks of 512 bytes, for two files rounded separately.
static_assert( kMultipleFilesTarSize == 38912, "tar blocks of the multiple-files archive" );
// 1206 blocks of 512 bytes, for eight files rounded separately.
static_assert( kMultipleItemsTarSize == 617472, "tar blocks of the multiple-items archive" );
// 38463 blocks of 16 bytes. The total is lower than the Tar one for the same eight files because a
// smaller block wastes less at the end of each file.
static_assert( kMultipleItemsAesSize == 615408, "AES blocks of the encrypted archives" );

} // namespace

namespace zolta {
namespace test {

using Catch::Generators::GeneratorWrapper;
using Catch::Generators::values;

// Rows for the "ko_test" files. The check that uses them reads the extension and the format; the
// packed sizes are there because SingleFileArchive takes one, and are not compared.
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
    // The multi-volume check appends ".001" to these extensions to name the first volume. It
    // compares the single item and not the archive totals, so the packed sizes given here are not
    // looked at by that check.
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

// Rows for clouds.jpg packed alone. Formats that store the file as it is expect clouds.size, Tar
// expects the padded size, and the compressing formats take a measured size from packed_sizes. A
// packed size is compared only if format_keeps_item_sizes() accepts the format.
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

// Formats that hold one compressed stream, such as gz, bz2 and xz, have no row here, since they
// cannot hold several files by themselves.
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

// Both RAR versions share the expected size, because their items are stored without compression.
// The extension tells the two files apart and the format decides how each is opened.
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

// Archives whose item list is encrypted as well as the data. Zip has no row here, while
// encrypted_archives() has two for it.
GeneratorWrapper< EncryptedArchive > header_encrypted_archives() {
    return values< EncryptedArchive >( {
        { "7z", ZolFormat::SevenZip, packed_sizes::header_encrypted_7z },
        { "rar4.rar", ZolFormat::Rar, kMultipleItemsAesSize },
        { "rar5.rar", ZolFormat::Rar5, kMultipleItemsAesSize },
    } );
}

// Archives whose data is encrypted while the item list stays readable. The two zip rows use the
// same format object and differ in the encryption method, so the longer extension is what selects
// the file.
GeneratorWrapper< EncryptedArchive > encrypted_archives() {
    return values< EncryptedArchive >( {
        { "7z", ZolFormat::SevenZip, packed_sizes::encrypted_7z },
        { "rar4.rar", ZolFormat::Rar, kMultipleItemsAesSize },
        { "rar5.rar", ZolFormat::Rar5, kMultipleItemsAesSize },
        { "aes256.zip", ZolFormat::Zip, packed_sizes::encrypted_aes256_zip },
        { "zipcrypto.zip", ZolFormat::Zip, packed_sizes::encrypted_zipcrypto_zip },
    } );
}

// With no items there is nothing packed, so the expected size is zero for these rows.
GeneratorWrapper< EmptyArchive > empty_archives() {
    return values< EmptyArchive >( {
        { "7z", ZolFormat::SevenZip, 0 },
        { "wim", ZolFormat::Wim, 0 },
        { "zip", ZolFormat::Zip, 0 },
    } );
}

// Shared by the file-type check and the Unicode-name check, which prepend their own base name to
// the extension. A row added here needs a matching file in both folders.
GeneratorWrapper< TestInputFormat > metadata_formats() {
    return values< TestInputFormat >( {
        { "7z", ZolFormat::SevenZip },
        { "rar", ZolFormat::Rar5 },
        { "tar", ZolFormat::Tar },
        { "wim", ZolFormat::Wim },
        { "zip", ZolFormat::Zip },
    } );
}

// The same twelve extensions and formats as single_file_archives(), without expected sizes, for
// checks that care only whether opening succeeds. Each extension occurs once, and the wrong-format
// check relies on this to tell rows apart.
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

// The shared checks are macros so that every assertion reports the line of the check's use and the
// expression texts show the arguments as written there.

#define require_archive_item( format, item, archivedItem )                                           \
    do {                                                                                             \
        INFO( "Failed while checking file " << ::Catch::Detail::stringify( (item).name() ) );        \
        REQUIRE( (item).isDir() == (archivedItem).fileInfo.isDir );                                  \
        if ( !(item).isDir() ) {                                                                     \
            REQUIRE( (item).isEncrypted() == (archivedItem).isEncrypted );                           \
        }                                                                                            \
        if ( format_keeps_item_names( format ) ) {                                                   \
            REQUIRE( (item).extension() == (archivedItem).fileInfo.ext );                            \
            REQUIRE( (item).name() == (archivedItem).fileInfo.name );                                \
            REQUIRE( (item).path() == (archivedItem).inArchivePath );                                \
        }                                                                                            \
        if ( format_keeps_item_sizes( format ) ) {                                                   \
            REQUIRE( (item).size() == (archivedItem).fileInfo.size );                                \
        }                                                                                            \
        /* The RAR5 handler does not report the real CRC of an encrypted item. */                    \
        if ( format_keeps_item_crcs( format ) && !(item).propertyValue( ZolProperty::CRC ).isEmpty() && \
             ( (format) != ZolFormat::Rar5 || !(item).isEncrypted() ) ) {                            \
            REQUIRE( (item).crc() == (archivedItem).fileInfo.crc32 );                                \
        }                                                                                            \
    } while ( false )

// Compares the totals first, then pairs each expected item with the first listed item of the same
// name and counts the pairs; the count must equal the number of items. Expected names have to be
// distinct, or one listed item would be checked twice. An empty archive passes with zero pairs.
// Since one volume is demanded, multi-volume archives cannot use this macro. The arguments are
// evaluated many times, so pass plain variables.
#define require_archive_content( info, testArchive )                                                 \
    do {                                                                                             \
        REQUIRE_FALSE( (info).archiveProperties().empty() );                                         \
        const auto& archive_content = (testArchive).content();                                       \
        REQUIRE( (info).itemsCount() == archive_content.items.size() );                              \
        REQUIRE( (info).filesCount() == archive_content.fileCount );                                 \
        REQUIRE( (info).foldersCount() == archive_content.items.size() - archive_content.fileCount ); \
        const auto& archive_format = (info).extractionFormat();                                      \
        if ( format_keeps_item_sizes( archive_format ) ) {                                           \
            REQUIRE( (info).size() == archive_content.size );                                        \
            REQUIRE( (info).packSize() == (testArchive).packedSize() );                              \
        }                                                                                            \
        REQUIRE_FALSE( (info).isMultiVolume() );                                                     \
        REQUIRE( (info).volumesCount() == 1 );                                                       \
        std::vector< ZolArchiveItemInfo > items;                                                     \
        REQUIRE_NOTHROW( items = (info).items() );                                                   \
        REQUIRE( items.size() == (info).itemsCount() );                                              \
        decltype( items.size() ) found_items = 0;                                                    \
        /* Without a name kept by the format or an archive path, the single item is the match. */   \
        const bool format_keeps_names = format_keeps_item_names( archive_format );                   \
        const bool has_archive_path = !(info).archivePath().empty();                                 \
        const bool match_by_name = format_keeps_names || has_archive_path;                           \
        for ( const auto& archivedItem : archive_content.items ) {                                   \
            for ( const auto& item : items ) {                                                       \
                if ( match_by_name ) {                                                               \
                    if ( item.name() != archivedItem.fileInfo.name ) {                               \
                        continue;                                                                    \
                    }                                                                                \
                    REQUIRE( (info).find( item.path() ) != (info).cend() );                          \
                    REQUIRE( (info).contains( item.path() ) );                                       \
                }                                                                                    \
                REQUIRE( (info).isItemEncrypted( item.index() ) == archivedItem.isEncrypted );       \
                REQUIRE( (info).isItemFolder( item.index() ) == archivedItem.fileInfo.isDir );       \
                require_archive_item( archive_format, item, archivedItem );                          \
                ++found_items;                                                                       \
                break;                                                                               \
            }                                                                                        \
        }                                                                                            \
        REQUIRE( items.size() == found_items );                                                      \
    } while ( false )

// Tests the archive as a whole, then each item by index, then the index just past the end, which
// must be refused. With 3 items, indices 0 to 2 must pass and 3 must throw; with none, the loop is
// skipped and index 0 must throw. An encrypted archive needs a reader that was given the right
// password.
#define require_archive_tests( info )                                                                \
    do {                                                                                             \
        REQUIRE_NOTHROW( (info).test() );                                                            \
        for ( std::uint32_t index = 0; index < (info).itemsCount(); ++index ) {                      \
            REQUIRE_NOTHROW( (info).testItem( index ) );                                             \
        }                                                                                            \
        REQUIRE_THROWS_AS( (info).testItem( (info).itemsCount() ), ZolException );                   \
    } while ( false )

namespace {
// Items of the encrypted test archives are encrypted with this password; the wrong one is written
// where it is used.
const tstring test_password{ "quartzmilk" };
} // namespace

// Catch registers a separate test case for each listed type and runs the body with TestType set to
// it. The same archives are thus read by path, from memory and from a stream.
TEMPLATE_TEST_CASE( "ZolArchiveReader: Reading archives containing only a single file",
                    "[zolarchivereader]", tstring, buffer_t, stream_t ) {
    // The guard is static, so it is constructed on first entry and lives until the program ends,
    // although Catch enters the body again for each generated row. There is one guard per
    // TestType, because each instantiation of the template has its own static variable.
    static const WorkingDirectoryGuard guard{ test_archives_dir / "extraction" / "single_file" };

    // Declared before the reader, so it is destroyed after it: locals go away in reverse order.
    // Keep this order, as the reader is constructed from the library object.
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    // Catch runs the body again from the top for each row, so the objects below are created anew
    // for each format.
    auto testArchive = GENERATE( single_file_archives() );
    // The section name includes the extension, so a failure report tells which archive was being
    // read.
    DYNAMIC_SECTION( "Archive format: " << testArchive.extension() ) {
        fs::path arcFileName = clouds.name;
        // For a path, += appends plain text, whereas /= would add a directory separator. The
        // result is the full file name followed by the archive extension, such as "clouds.jpg.7z".
        arcFileName += "." + testArchive.extension();
        TestType inputArchive{};
        // inputArchive is declared before the reader and so outlives it. This matters for the
        // stream, which cannot be copied: the reader has to work through this very object.
        open_test_input( arcFileName, inputArchive );
        ZolArchiveReader info( lib, inputArchive, testArchive.format() );
        // Only a reader opened by path knows a file name. The branch is chosen at compile time by
        // the input type, and it also decides how require_archive_content matches items of formats
        // that keep no names.
        if constexpr ( std::is_same< TestType, tstring >::value ) {
            REQUIRE( info.archivePath() == arcFileName );
        } else {
            REQUIRE( info.archivePath().empty() );
        }
        REQUIRE_FALSE( info.hasEncryptedItems() );
        REQUIRE_FALSE( info.isEncrypted() );
        require_archive_content( info, testArchive );
        require_archive_tests(info);
    }
}

TEMPLATE_TEST_CASE( "ZolArchiveReader: Reading archives containing multiple files", "[zolarchivereader]",
                    tstring, buffer_t, stream_t ) {
    // A folder of its own for this test case; the file names built below are resolved against it,
    // so the guard has to come before the first open.
    static const WorkingDirectoryGuard guard{ test_archives_dir / "extraction" / "multiple_files" };

    const ZoltaLibrary lib{ sevenzip_lib_path() };
    auto testArchive = GENERATE( multiple_files_archives() );
    DYNAMIC_SECTION( "Archive format: " << testArchive.extension() ) {
        // The two strings are joined first and the result then becomes a path, for example
        // "multiple_files.7z".
        const fs::path arcFileName = "multiple_files." + testArchive.extension();
        TestType inputArchive{};
        open_test_input( arcFileName, inputArchive );
        ZolArchiveReader info( lib, inputArchive, testArchive.format() );
        if constexpr ( std::is_same< TestType, tstring >::value ) {
            REQUIRE( info.archivePath() == arcFileName );
        } else {
            REQUIRE( info.archivePath().empty() );
        }
        REQUIRE_FALSE( info.hasEncryptedItems() );
        REQUIRE_FALSE( info.isEncrypted() );
        require_archive_content( info, testArchive );
        require_archive_tests(info);
    }
}

// Folders come into play here: the content check expects foldersCount() to be the number of items
// minus the number of files, and compares the encryption flag in the per-item macro for files
// alone.
TEMPLATE_TEST_CASE( "ZolArchiveReader: Reading archives containing multiple items (files and folders)",
                    "[zolarchivereader]", tstring, buffer_t, stream_t ) {
    static const WorkingDirectoryGuard guard{ test_archives_dir / "extraction" / "multiple_items" };

    const ZoltaLibrary lib{ sevenzip_lib_path() };
    auto testArchive = GENERATE( multiple_items_archives() );
    DYNAMIC_SECTION( "Archive format: " << testArchive.extension() ) {
        const fs::path arcFileName = "multiple_items." + testArchive.extension();
        TestType inputArchive{};
        open_test_input( arcFileName, inputArchive );
        ZolArchiveReader info( lib, inputArchive, testArchive.format() );
        if constexpr ( std::is_same< TestType, tstring >::value ) {
            REQUIRE( info.archivePath() == arcFileName );
        } else {
            REQUIRE( info.archivePath().empty() );
        }
        REQUIRE_FALSE( info.hasEncryptedItems() );
        REQUIRE_FALSE( info.isEncrypted() );
        require_archive_content( info, testArchive );
        require_archive_tests(info);
    }
}

// In these archives the names and sizes can be read without a password, while the data cannot. The
// sections separate the two: listing must work either way, testing only with the password.
TEMPLATE_TEST_CASE( "ZolArchiveReader: Reading archives containing encrypted items", "[zolarchivereader]",
                    tstring, buffer_t, stream_t ) {
    static const WorkingDirectoryGuard guard{ test_archives_dir / "extraction" / "encrypted" };

    const ZoltaLibrary lib{ sevenzip_lib_path() };
    auto testArchive = GENERATE( encrypted_archives() );
    DYNAMIC_SECTION( "Archive format: " << testArchive.extension() ) {
        const fs::path arcFileName = "encrypted." + testArchive.extension();
        TestType inputArchive{};
        open_test_input( arcFileName, inputArchive );

        // Catch runs one of these sibling sections per pass and repeats the code above for each.
        // Every section therefore gets a freshly opened input, and a stream already read by one
        // call is not reused by the next.
        SECTION( "ZolArchiveReader::isHeaderEncrypted must return false" ) {
            REQUIRE_FALSE( ZolArchiveReader::isHeaderEncrypted( lib, inputArchive, testArchive.format() ) );
        }

        SECTION( "ZolArchiveReader::isEncrypted must return true" ) {
            REQUIRE( ZolArchiveReader::isEncrypted( lib, inputArchive, testArchive.format() ) );
        }

        SECTION( "Opening the archive with no password should allow reading the archive, but tests() should throw" ) {
            // The constructor is called outside an assertion, so an exception here fails the test.
            // That is the point of the section: a missing password must not prevent opening.
            ZolArchiveReader info( lib, inputArchive, testArchive.format() );
            REQUIRE( info.hasEncryptedItems() );
            REQUIRE( info.isEncrypted() );
            // The full comparison runs without a password, which shows that names, sizes and flags
            // come from the readable item list. CRC values are skipped where the reader reports
            // none.
            require_archive_content( info, testArchive );
            // Decrypting the data is what fails, so the error appears at test() and not earlier.
            // An exception of any type satisfies this check.
            REQUIRE_THROWS( info.test() );
        }

        SECTION( "Opening the archive with the correct password should pass all the checks" ) {
            // The password does not change what is reported: the archive and its items still count
            // as encrypted, but require_archive_tests can now decrypt each item.
            ZolArchiveReader info( lib, inputArchive, testArchive.format(), test_password );
            REQUIRE( info.hasEncryptedItems() );
            REQUIRE( info.isEncrypted() );
            require_archive_content( info, testArchive );
            require_archive_tests(info);
        }
    }
}

// With the header encrypted, not even the item list can be read without the password. The failure
// therefore moves from test(), as in the previous test case, to the constructor.
TEMPLATE_TEST_CASE( "ZolArchiveReader: Reading header-encrypted archives", "[zolarchivereader]",
                    tstring, buffer_t, stream_t ) {
    static const WorkingDirectoryGuard guard{ test_archives_dir / "extraction" / "header_encrypted" };

    const ZoltaLibrary lib{ sevenzip_lib_path() };
    auto testArchive = GENERATE( header_encrypted_archives() );
    DYNAMIC_SECTION( "Archive format: " << testArchive.extension() ) {
        const fs::path arcFileName = "header_encrypted." + testArchive.extension();
        TestType inputArchive{};
        open_test_input( arcFileName, inputArchive );

        SECTION( "ZolArchiveReader::isHeaderEncrypted must return true" ) {
            REQUIRE( ZolArchiveReader::isHeaderEncrypted( lib, inputArchive, testArchive.format() ) );
        }

        SECTION( "ZolArchiveReader::isEncrypted must return true" ) {
            // Header encryption must count as encryption too, so both static queries answer true
            // here, while for the previous archives only this one does. Neither call is given a
            // password.
            REQUIRE( ZolArchiveReader::isEncrypted( lib, inputArchive, testArchive.format() ) );
        }

        SECTION( "Opening the archive with no password should throw an exception" ) {
            // A temporary reader is built inside the assertion, because the constructor itself has
            // to throw.
            REQUIRE_THROWS( ZolArchiveReader( lib, inputArchive, testArchive.format() ) );
        }

        SECTION( "Opening the archive with a wrong password should throw an exception" ) {
            // A wrong password must be reported just like a missing one and must not yield a
            // reader with an empty or garbled item list.
            REQUIRE_THROWS( ZolArchiveReader( lib, inputArchive, testArchive.format(), "bogus_lockcode" ) );
        }

        SECTION( "Opening the archive with the correct password should pass the tests" ) {
            // Once the header is decrypted, the content must match the same expectations as for
            // archives with a readable header.
            ZolArchiveReader info( lib, inputArchive, testArchive.format(), test_password );
            REQUIRE( info.hasEncryptedItems() );
            REQUIRE( info.isEncrypted() );
            require_archive_content( info, testArchive );
            require_archive_tests(info);
        }
    }
}

// A plain test case that opens by path, because the data is spread over several files and a single
// buffer or stream would hold just one of them.
TEST_CASE( "ZolArchiveReader: Reading metadata of multi-volume archives", "[zolarchivereader]" ) {
    static const WorkingDirectoryGuard guard{ test_archives_dir / "extraction" / "split" };

    const ZoltaLibrary lib{ sevenzip_lib_path() };

    SECTION( "Split archive (non-RAR)" ) {
        // The generator sits inside the section, so its rows repeat this section alone and the two
        // RAR sections below are not run once per format.
        auto testArchive = GENERATE( split_archives() );
        DYNAMIC_SECTION( "Archive format: " << testArchive.extension() ) {
            // Names the first volume, for example "clouds.jpg.7z.001". The reader is given this
            // one file and must find the other two itself.
            const fs::path arcFileName = "clouds.jpg." + testArchive.extension() + ".001";
            INFO( "Archive file: " << arcFileName );

            SECTION( "Opening as a split archive" ) {
                // With the Split format the volumes are merely joined: the single item is the
                // archive that was cut up, not the picture inside it.
                ZolArchiveReader info( lib, to_tstring( arcFileName ), ZolFormat::Split );
                REQUIRE( info.isMultiVolume() );
                REQUIRE( info.volumesCount() == 3 );
                REQUIRE( info.itemsCount() == 1 );
                // stem() removes the last extension, so "clouds.jpg.7z.001" gives "clouds.jpg.7z",
                // the name the joined file should have. The string is produced with tchar
                // characters to match the type of name().
                REQUIRE( info.items()[ 0 ].name() == arcFileName.stem().string< tchar >() );
                require_archive_tests(info);
            }

            SECTION( "Opening as a whole archive" ) {
                // The same first volume opened with the inner format. The reader must look through
                // the volumes, so the item is now the picture itself, while the volume count stays
                // at 3.
                ZolArchiveReader info( lib, to_tstring( arcFileName ), testArchive.format() );
                REQUIRE( info.isMultiVolume() );
                REQUIRE( info.volumesCount() == 3 );
                // The item checks below read the first item again and again.
                REQUIRE_FALSE( info.items().empty() );
                require_archive_item( testArchive.format(), info.items()[ 0 ], testArchive.content().items[ 0 ] );
                require_archive_tests(info);
            }
        }
    }

    SECTION( "Multi-volume RAR5" ) {
        const fs::path arcFileName = "clouds.jpg.part1.rar";
        // The volumes of this set are numbered in the name, and opening starts from part 1.
        ZolArchiveReader info( lib, to_tstring( arcFileName ), ZolFormat::Rar5 );
        REQUIRE( info.isMultiVolume() );
        REQUIRE( info.volumesCount() == 3 );
        REQUIRE( info.itemsCount() == 1 );
        // There is no generator row for the multi-volume RAR sets, so the expected item is built
        // by hand: the picture at the top of the archive, not encrypted.
        const ExpectedItem expectedItem{ clouds, fs::path{ clouds.name }, false };
        require_archive_item( ZolFormat::Rar5, info.items()[ 0 ], expectedItem );
        require_archive_tests(info);
    }

    SECTION( "Multi-volume RAR4" ) {
        // The older RAR naming scheme, in which the first volume ends in plain ".rar" and later
        // ones in ".r00", ".r01" and so on. That is why this name carries no part number.
        const fs::path arcFileName = "clouds.jpg.rar";
        ZolArchiveReader info( lib, to_tstring( arcFileName ), ZolFormat::Rar );
        REQUIRE( info.isMultiVolume() );
        REQUIRE( info.volumesCount() == 3 );
        REQUIRE( info.itemsCount() == 1 );
        const ExpectedItem expectedItem{ clouds, fs::path{ clouds.name }, false };
        require_archive_item( ZolFormat::Rar, info.items()[ 0 ], expectedItem );
        require_archive_tests(info);
    }
}

// Covers the zero-item edge of the shared macros: no loop body runs, the totals must be zero,
// test() must still succeed, and testItem( 0 ) must throw because index 0 is already past the end.
TEMPLATE_TEST_CASE( "ZolArchiveReader: Reading an empty archive", "[zolarchivereader]",
                    tstring, buffer_t, stream_t ) {
    static const WorkingDirectoryGuard guard{ test_archives_dir / "extraction" / "empty" };

    const ZoltaLibrary lib{ sevenzip_lib_path() };
    auto testArchive = GENERATE( empty_archives() );
    DYNAMIC_SECTION( "Archive format: " << testArchive.extension() ) {
        const fs::path arcFileName = "empty." + testArchive.extension();
        TestType inputArchive{};
        open_test_input( arcFileName, inputArchive );
        ZolArchiveReader info( lib, inputArchive, testArchive.format() );
        if constexpr ( std::is_same< TestType, tstring >::value ) {
            REQUIRE( info.archivePath() == arcFileName );
        } else {
            REQUIRE( info.archivePath().empty() );
        }
        REQUIRE_FALSE( info.isEncrypted() );
        require_archive_content( info, testArchive );
        require_archive_tests(info);
    }
}

// In a solid archive several files are compressed as one stream. Each format is checked with a
// solid and a non-solid file, so a reader that gave the same answer for both would fail.
TEST_CASE( "ZolArchiveReader: Solid archive detection", "[zolarchivereader]" ) {
    static const WorkingDirectoryGuard guard{ test_archives_dir / "solid" };
    const ZoltaLibrary lib{ sevenzip_lib_path() };

    SECTION( "Solid 7z" ) {
        // The explicit tstring makes clear that the argument is a file name and selects the
        // constructor that takes a path.
        ZolArchiveReader info{ lib, tstring{ "solid.7z" }, ZolFormat::SevenZip };
        REQUIRE( info.isSolid() );
        require_archive_tests(info);
    }

    SECTION( "Solid RAR" ) {
        ZolArchiveReader info{ lib, tstring{ "solid.rar" }, ZolFormat::Rar5 };
        REQUIRE( info.isSolid() );
        require_archive_tests(info);
    }

    SECTION( "Non solid 7z" ) {
        ZolArchiveReader info{ lib, tstring{ "non_solid.7z" }, ZolFormat::SevenZip };
        REQUIRE( !info.isSolid() );
        require_archive_tests(info);
    }

    SECTION( "Non-solid RAR" ) {
        ZolArchiveReader info{ lib, tstring{ "non_solid.rar" }, ZolFormat::Rar5 };
        REQUIRE( !info.isSolid() );
        require_archive_tests(info);
    }
}

TEST_CASE( "ZolArchiveReader: Opening RAR archives using the correct RAR format version", "[zolarchivereader]" ) {
    static const WorkingDirectoryGuard guard{ test_archives_dir / "detection" / "valid" };
    const ZoltaLibrary lib{ sevenzip_lib_path() };

    SECTION( "Valid RAR archives" ) {
        // A RAR4 file is accepted at the first attempt. The RAR5 file on the next line takes the
        // other route: the RAR4 attempt has to throw a ZolException before RAR5 is tried.
        REQUIRE( test_open_rar_archive( lib, "valid.rar4.rar" ) == ZolFormat::Rar );
        REQUIRE( test_open_rar_archive( lib, "valid.rar5.rar" ) == ZolFormat::Rar5 );
    }

    SECTION( "Non-RAR archive" ) {
        // Both attempts fail for a zip file, and the exception from the second one reaches this
        // assertion.
        REQUIRE_THROWS( test_open_rar_archive( lib, "valid.zip" ) );
    }
}

// Compares ten properties of two views of the same item. It expands to separate statements without
// a surrounding block, so use it inside braces, and it evaluates its arguments once per property.
// The last line has no semicolon; the caller supplies it.
#define REQUIRE_ITEMS_MATCH( first, second )                           \
    REQUIRE( (first).index() == (second).index() );                    \
    REQUIRE( (first).name() == (second).name() );                      \
    REQUIRE( (first).path() == (second).path() );                      \
    REQUIRE( (first).isDir() == (second).isDir() );                    \
    REQUIRE( (first).crc() == (second).crc() );                        \
    REQUIRE( (first).extension() == (second).extension() );            \
    REQUIRE( (first).isEncrypted() == (second).isEncrypted() );        \
    REQUIRE( (first).size() == (second).size() );                      \
    REQUIRE( (first).packSize() == (second).packSize() );              \
    REQUIRE( (first).attributes() == (second).attributes() )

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
        // items() returns the items as one collection, taken once before the loop, so both ways of
        // reading can be compared item by item.
        const auto archiveItems = info.items();

        REQUIRE( info.begin() == info.cbegin() );
        REQUIRE( info.end() == info.cend() );
        for ( const auto& iteratedItem : info ) {
            // The lookup uses the item's own index and not a loop counter, so it relies on items()
            // placing each item at the position given by its index. The first comparison in the
            // macro confirms this.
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
        // Opening must succeed, since an exception here would fail the test. The damage in these
        // files has to show up when the data is checked by test(), not when the item list is read.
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
    // Two generators in a row produce each pairing of the lists: 12 by 12 gives 144 runs per input
    // type. Leaving out the 12 pairs with equal extensions leaves 132 that must throw.
    const auto wrongFormat = GENERATE( single_file_formats() );

    DYNAMIC_SECTION( "Archive format: " << correctFormat.extension ) {
        fs::path arcFileName{ clouds.name };
        arcFileName += "." + correctFormat.extension;
        // Comparing extensions is enough, as each row has a different one. The two RAR versions
        // count as different formats here, so a RAR4 file opened as RAR5, or the reverse, must
        // throw.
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
        const auto iterator = (info).find( item_name );                             \
        REQUIRE( iterator != (info).cend() );                                       \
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

// Expectations of the file-type check, one set per item of the file_type archives. The Windows
// block runs only when the archive reports Windows attribute bits for the item, the POSIX block
// only when it reports a POSIX mode (bit 15).
#define require_item_flags_dir()                                                                     \
    REQUIRE( iterator->isDir() );                                                                    \
    REQUIRE_FALSE( iterator->isSymLink() )
// The regular, hidden and read-only kinds share these expectations. The macros for each kind use a
// fixed prefix with the kind as suffix, because require_item_type pastes the kind onto the prefix
// to find them.
#define require_item_flags_regular()                                                                 \
    REQUIRE_FALSE( iterator->isDir() );                                                              \
    REQUIRE_FALSE( iterator->isSymLink() )
// A symbolic link must not be reported as a directory.
#define require_item_flags_symlink()                                                                 \
    REQUIRE_FALSE( iterator->isDir() );                                                              \
    REQUIRE( iterator->isSymLink() )
// Hidden and read-only files are ordinary files as far as isDir() and isSymLink() go; what sets
// them apart is checked in the Windows attribute bits.
#define require_item_flags_hidden() require_item_flags_regular()
#define require_item_flags_read_only() require_item_flags_regular()

// The bits are the usual Windows file attributes: 0x0010 for directory, 0x0002 for hidden and
// 0x0001 for read-only. These macros use the variable item_attributes, which require_item_type
// declares before expanding them.
#define require_windows_attributes_dir()                                                             \
    REQUIRE( ( item_attributes & 0x0010 ) == 0x0010 );                                               \
    REQUIRE( ( item_attributes & 0x0002 ) == 0 );                                                    \
    REQUIRE( ( item_attributes & 0x0001 ) == 0 )
#define require_windows_attributes_regular()                                                         \
    REQUIRE( ( item_attributes & 0x0010 ) == 0 );                                                    \
    REQUIRE( ( item_attributes & 0x0002 ) == 0 );                                                    \
    REQUIRE( ( item_attributes & 0x0001 ) == 0 )
// A link is expected to have none of the three bits, like a regular file. It is recognized through
// isSymLink() and, where present, the POSIX type.
#define require_windows_attributes_symlink() require_windows_attributes_regular()
// The read-only bit is left unchecked for the hidden file, while the read-only file below must not
// be hidden.
#define require_windows_attributes_hidden()                                                          \
    REQUIRE( ( item_attributes & 0x0010 ) == 0 );                                                    \
    REQUIRE( ( item_attributes & 0x0002 ) == 0x0002 )
#define require_windows_attributes_read_only()                                                       \
    REQUIRE( ( item_attributes & 0x0010 ) == 0 );                                                    \
    REQUIRE( ( item_attributes & 0x0002 ) == 0 );                                                    \
    REQUIRE( ( item_attributes & 0x0001 ) == 0x0001 )

// The S_IS macros look at the type bits of the mode and ignore the permissions. All three are
// checked so that exactly one type matches. They need the variable posix_attributes, which exists
// only in the POSIX block of require_item_type.
#define require_posix_type_dir()                                                                     \
    REQUIRE( S_ISDIR( posix_attributes ) );                                                          \
    REQUIRE( !S_ISREG( posix_attributes ) );                                                         \
    REQUIRE( !S_ISLNK( posix_attributes ) )
#define require_posix_type_regular()                                                                 \
    REQUIRE( !S_ISDIR( posix_attributes ) );                                                         \
    REQUIRE( S_ISREG( posix_attributes ) );                                                          \
    REQUIRE( !S_ISLNK( posix_attributes ) )
#define require_posix_type_symlink()                                                                 \
    REQUIRE( !S_ISDIR( posix_attributes ) );                                                         \
    REQUIRE( !S_ISREG( posix_attributes ) );                                                         \
    REQUIRE( S_ISLNK( posix_attributes ) )
// A POSIX mode has no hidden or read-only file type, so both kinds must simply be regular files
// there.
#define require_posix_type_hidden() require_posix_type_regular()
#define require_posix_type_read_only() require_posix_type_regular()

// Selects the low 15 bits, which hold the Windows attributes. Bit 15 is left out, because it only
// says whether a POSIX mode is present in the upper half.
constexpr std::uint32_t windows_attributes_mask = 0x7FFF;
// When this bit is set, the upper 16 bits are the POSIX mode. For example, 0x81A48000 has no
// Windows bits, so that block is skipped; the flag is set, and shifting right by 16 gives 0x81A4,
// the mode of a regular file with permissions 644.
constexpr std::uint32_t posix_attributes_flag = 0x8000;

// Checks the root item named after `kind` (dir, regular, symlink, hidden or read_only) against the
// expectations of that kind.
#define require_item_type( info, kind )                                                              \
    do {                                                                                             \
        auto iterator = (info).find( tstring{ #kind } );                                             \
        REQUIRE( iterator != (info).cend() );                                                        \
        require_item_flags_##kind();                                                                 \
        const auto item_attributes = iterator->attributes();                                         \
        if ( ( item_attributes & windows_attributes_mask ) != 0 ) {                                  \
            require_windows_attributes_##kind();                                                     \
        }                                                                                            \
        if ( ( item_attributes & posix_attributes_flag ) != 0 ) {                                    \
            const auto posix_attributes = item_attributes >> 16;                                     \
            require_posix_type_##kind();                                                             \
        }                                                                                            \
        REQUIRE( iterator->name() == #kind );                                                        \
    } while ( false )

// One archive per format, each holding five items named after their kind. Formats differ in which
// attributes they keep, so require_item_type decides from the reported bits which blocks apply.
TEMPLATE_TEST_CASE( "ZolArchiveReader: Correctly reading file type inside archives", "[zolarchivereader]",
                    tstring, buffer_t, stream_t ) {
    static const WorkingDirectoryGuard guard{ test_archives_dir / "metadata" / "file_type" };

    const ZoltaLibrary lib{ sevenzip_lib_path() };
    auto testArchive = GENERATE( metadata_formats() );
    DYNAMIC_SECTION( "Archive format: " << testArchive.extension ) {
        const fs::path arcFileName = "file_type." + testArchive.extension;
        TestType inputArchive{};
        open_test_input( arcFileName, inputArchive );
        ZolArchiveReader info( lib, inputArchive, testArchive.format );

        // The second argument is a bare word and not a string: the macro turns it into the item
        // name and also pastes it into three macro names. A new kind needs its own flags, Windows
        // and POSIX macro and an item of that name in each archive.
        require_item_type( info, dir );
        require_item_type( info, regular );
        require_item_type( info, symlink );
        require_item_type( info, hidden );
        require_item_type( info, read_only );
    }
}

TEMPLATE_TEST_CASE( "ZolArchiveReader: Correctly reading archive items with Unicode names",
                    "[zolarchivereader]", tstring, buffer_t, stream_t ) {
    static const WorkingDirectoryGuard guard{ test_archives_dir / "metadata" / "unicode" };

    const ZoltaLibrary lib{ sevenzip_lib_path() };
    auto testArchive = GENERATE( metadata_formats() );
    DYNAMIC_SECTION( "Archive format: " << testArchive.extension ) {
        const fs::path arcFileName = "unicode." + testArchive.extension;
        TestType inputArchive{};
        open_test_input( arcFileName, inputArchive );
        ZolArchiveReader info( lib, inputArchive, testArchive.format );

        // The four names cover accented Latin letters with punctuation, Greek, Cyrillic and
        // Japanese. Each is used both to find the item and to compare its name, so the encoding
        // the compiler gives these literals must match the one the library uses for tstring.
        REQUIRE_REGULAR_FILE_ITEM( info, "¡Porque sí!.doc" );
        REQUIRE_REGULAR_FILE_ITEM( info, "σύννεφα.jpg" );
        REQUIRE_REGULAR_FILE_ITEM( info, "юнікод.svg" );
        REQUIRE_REGULAR_FILE_ITEM( info, "ユニコード.pdf" );
    }
}

TEMPLATE_TEST_CASE( "ZolArchiveReader: Reading an archive with a Unicode file name",
                    "[zolarchivereader]",
                    tstring,
                    buffer_t,
                    stream_t ) {
    static const WorkingDirectoryGuard guard{ test_archives_dir / "metadata" / "unicode" };
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    // Here the archive's own file name is non-ASCII as well. With the path input the reader has to
    // open that name itself; for the buffer and the stream the test helper does it, so the reader
    // never sees the name.
    const fs::path arcFileName{ "αρχείο.7z" };
    TestType inputArchive{};
    open_test_input( arcFileName, inputArchive );
    ZolArchiveReader info{ lib, inputArchive, ZolFormat::SevenZip };

    REQUIRE_REGULAR_FILE_ITEM( info, "¡Porque sí!.doc" );
    REQUIRE_REGULAR_FILE_ITEM( info, "σύννεφα.jpg" );
    REQUIRE_REGULAR_FILE_ITEM( info, "юнікод.svg" );
    REQUIRE_REGULAR_FILE_ITEM( info, "ユニコード.pdf" );
}

// Opened by path alone, because bzip2 data carries no file name. The item name has to be derived
// from the archive's name by dropping ".bz2", which a buffer or a stream could not provide.
TEST_CASE( "ZolArchiveReader: Reading an archive with a Unicode file name (bzip2)", "[zolarchivereader]" ) {
    static const WorkingDirectoryGuard guard{ test_archives_dir / "metadata" / "unicode" };
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const fs::path arcFileName{ "クラウド.jpg.bz2" };
    ZolArchiveReader info{ lib, to_tstring( arcFileName ), ZolFormat::BZip2 };

    REQUIRE_REGULAR_FILE_ITEM( info, "クラウド.jpg" );
}

TEMPLATE_TEST_CASE( "ZolInputArchive: Reading the archive from the start of the input file", "[zolinputarchive]",
                    tstring, buffer_t, stream_t ) {
    // Not static, unlike the guards above: it is constructed each time Catch enters the body and
    // destroyed when the body ends.
    const WorkingDirectoryGuard guard{ test_archives_dir / "extraction" / "single_file" };

    auto testArchive = GENERATE( single_file_formats() );
    DYNAMIC_SECTION( "Archive format: " << testArchive.extension ) {
        fs::path arcFileName = clouds.name;
        arcFileName += "." + testArchive.extension;
        TestType inputArchive{};
        open_test_input( arcFileName, inputArchive );
        const ZoltaLibrary lib{ sevenzip_lib_path() };
        // These archives begin at the first byte of the file, so limiting the search to the file
        // start must not reject a correct file in any of the twelve formats.
        REQUIRE_NOTHROW( ZolArchiveReader( lib, inputArchive, ArchiveStartOffset::FileStart, testArchive.format ) );
    }
}

TEMPLATE_TEST_CASE( "ZolInputArchive: Scanning a file for the archive start",
                    "[zolinputarchive]",
                    tstring,
                    buffer_t,
                    stream_t ) {
    const WorkingDirectoryGuard guard{ test_archives_dir / "extraction" / "nested" };
    // Tar stores its members uncompressed, so the bytes of the nested archives appear unchanged
    // inside the file. That is what makes it possible for a scan to find them.
    const fs::path arcFileName{ "multiple_nested2.tar" };
    TestType inputArchive{};
    open_test_input( arcFileName, inputArchive );
    const ZoltaLibrary lib{ sevenzip_lib_path() };

    SECTION( "Opening the archive with the Zip format succeeds, as 7-Zip will scan the input Tar archive and find "
             "the nested Zip archive" ) {
        // ArchiveStartOffset::None sets no limit on where the archive may begin. The file starts
        // with Tar data, so success means that the start was found further in.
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
    // The same file as in the scanning checks. For Zip and 7z the offset argument is the only
    // difference, so the opposite outcome is due to it alone.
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
        // BZip2 fails in both modes, whereas Zip and 7z fail only when the search is limited to
        // the file start.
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
        // The name ends in ".zip", but the file does not begin with a Zip archive, so the explicit
        // format must be refused whatever the extension says.
        REQUIRE_THROWS( ZolArchiveReader( lib, inputArchive, ArchiveStartOffset::FileStart, ZolFormat::Zip ) );
    }

    SECTION( "Checking archive start by scanning through the input file" ) {
        // With scanning allowed the constructor has to succeed, as an exception here would fail
        // the test. The error is expected one step later, when test() checks the data.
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
        // A Zip archive that has another one inside it. The outer archive starts at the first
        // byte, so the strict mode must accept it and find the text file in it.
        ZolArchiveReader reader( lib, inputArchive, ArchiveStartOffset::FileStart, ZolFormat::Zip );
        REQUIRE_NOTHROW( reader.test() );
        REQUIRE( reader.contains( italy.name ) );
    }

    SECTION( "Checking archive start by scanning through the input file" ) {
        // Scanning must lead to the same result as the strict mode: an archive that passes its
        // test and contains the same file. Finding the nested archive must not get in the way of
        // this.
        ZolArchiveReader reader( lib, inputArchive, ArchiveStartOffset::None, ZolFormat::Zip );
        REQUIRE_NOTHROW( reader.test() );
        REQUIRE( reader.contains( italy.name ) );
    }
}
