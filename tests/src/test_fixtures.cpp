/*
 * Supplies what the tests share: scoped directories, file reading, the engine's path and the
 * expected contents of the test archives. The directory classes act in the constructor and undo it
 * in the destructor, so they also work when an assertion throws. Expected contents are built on
 * first use by functions such as single_file_content, and the TestArchive subclasses tie one of
 * them to an extension, a format and a packed size. The format_keeps functions tell which expected
 * properties can be compared for a format.
 */
#include "test_fixtures.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <initializer_list>
#include <random>
#include <system_error>
#include <utility>

namespace zolta {
namespace test {

namespace {

fs::path system_temp_directory() {
    // The first variable that is set wins, so the order matters.
    for ( const char* variable : { "TMPDIR", "TMP", "TEMP", "TEMPDIR" } ) {
        if ( const char* value = std::getenv( variable ) ) {
            return value;
        }
    }
    return "/tmp";
}

std::string random_hex_suffix() {
    static std::mt19937 generator{ std::random_device{}() };
    static constexpr char kDigits[] = "0123456789abcdef";
    // Both bounds are included: 15 picks the f, and the terminating null at index 16 is never
    // drawn.
    std::uniform_int_distribution< int > digit{ 0, 15 };
    std::string suffix( 8, '0' );
    for ( char& character : suffix ) {
        character = kDigits[ digit( generator ) ];
    }
    return suffix;
}

} // namespace

// Errors go into an error code and do not throw: if the target cannot be entered, the working
// directory stays as it was.
WorkingDirectoryGuard::WorkingDirectoryGuard( const fs::path& targetDirectory ) {
    std::error_code error;
    mPreviousDirectory = fs::current_path( error );
    fs::current_path( targetDirectory, error );
}

WorkingDirectoryGuard::~WorkingDirectoryGuard() {
    std::error_code error;
    fs::current_path( mPreviousDirectory, error );
}

TempTestDirectory::TempTestDirectory( std::string prefix ) {
    const fs::path parent = system_temp_directory();
    // mkdir fails on any existing entry (symbolic links included), so the directory is ours alone.
    constexpr int kMaxAttempts = 100;
    for ( int attempt = 0; attempt < kMaxAttempts; ++attempt ) {
        fs::path candidate = parent / ( prefix + "_" + random_hex_suffix() );
        if ( ::mkdir( candidate.c_str(), 0777 ) == 0 ) {
            // Set only after mkdir has succeeded. When the constructor throws, the destructor does
            // not run, so no directory made by someone else is removed.
            mPath = std::move( candidate );
            return;
        }
        // Only a name already taken is worth another attempt with a new suffix; other errors, such
        // as a missing parent, would just repeat.
        if ( errno != EEXIST ) {
            throw fs::filesystem_error( "Cannot create the temporary test directory", candidate,
                                        std::error_code{ errno, std::system_category() } );
        }
    }
    throw fs::filesystem_error( "Cannot create the temporary test directory", parent,
                                std::make_error_code( std::errc::file_exists ) );
}

// Removes the directory only when it is empty: a test has to delete its own files first, or they
// stay on disk along with it. A failed check also makes is_empty return false and ends here.
TempTestDirectory::~TempTestDirectory() noexcept {
    std::error_code error;
    if ( !fs::is_empty( mPath, error ) ) {
        return;  // also when it has gone already
    }
    fs::remove( mPath, error );
    // A directory that vanished between the two calls is accepted. Other failures end the program,
    // as a noexcept destructor cannot report them by throwing.
    if ( error && error != std::errc::no_such_file_or_directory ) {
        std::terminate();
    }
}

const fs::path& TempTestDirectory::path() const noexcept {
    return mPath;
}

tstring TempTestDirectory::pathString() const {
    return to_tstring( mPath );
}

tstring sevenzip_lib_path() {
    static const tstring libraryPath{ ZOLTA_TEST_ENGINE_PATH };
    return libraryPath;
}

std::vector< byte_t > read_file_bytes( const fs::path& filePath ) {
    std::ifstream input{ filePath, std::ios::binary };
    // A file that cannot be opened gives an empty vector, which the caller cannot tell from an
    // empty file.
    if ( !input.is_open() ) {
        return {};
    }
    input.unsetf( std::ios::skipws );
    std::vector< byte_t > content( static_cast< std::size_t >( fs::file_size( filePath ) ) );
    input.read( reinterpret_cast< char* >( content.data() ), static_cast< std::streamsize >( content.size() ) );
    // A file that shrank meanwhile yields what was there, not zero padding.
    content.resize( static_cast< std::size_t >( input.gcount() ) );
    return content;
}

namespace {

// Thirteen entries, five of them folders. The flag goes to the eight files, while folders stay
// false even in the encrypted list; parents come before their contents.
std::vector< ExpectedItem > multiple_items( bool filesEncrypted ) {
    return {
        { italy, "italy.svg", filesEncrypted },
        { loremIpsum, "Lorem Ipsum.pdf", filesEncrypted },
        { noext, "noext", filesEncrypted },
        { dotFolder, "dot.folder", false },
        { jsonFile, "dot.folder/hello.json", filesEncrypted },
        { emptyFolder, "empty", false },
        { folder, "folder", false },
        { clouds, "folder/clouds.jpg", filesEncrypted },
        { subfolder, "folder/subfolder", false },
        { subfolder2, "folder/subfolder2", false },
        { frequency, "folder/subfolder2/frequency.xlsx", filesEncrypted },
        { homework, "folder/subfolder2/homework.doc", filesEncrypted },
        { quickBrownFox, "folder/subfolder2/The quick brown fox.pdf", filesEncrypted },
    };
}

// Folders add nothing to the sum, just as the content objects below say 8 although 13 items are
// listed.
constexpr std::uint64_t kMultipleItemsSize = italy.size + loremIpsum.size + noext.size + jsonFile.size +
                                             clouds.size + frequency.size + homework.size + quickBrownFox.size;

} // namespace

// The static is built on the first call and lives until the program ends, so the returned
// reference stays valid for the archives that use it.
const ArchiveContent& single_file_content() {
    static const ArchiveContent content{ 1, clouds.size, { { clouds, "clouds.jpg", false } } };
    return content;
}

const ArchiveContent& multiple_files_content() {
    static const ArchiveContent content{
        2, italy.size + loremIpsum.size, { { italy, "italy.svg", false }, { loremIpsum, "Lorem Ipsum.pdf", false } } };
    return content;
}

const ArchiveContent& multiple_items_content() {
    static const ArchiveContent content{ 8, kMultipleItemsSize, multiple_items( false ) };
    return content;
}

const ArchiveContent& encrypted_content() {
    static const ArchiveContent content{ 8, kMultipleItemsSize, multiple_items( true ) };
    return content;
}

const ArchiveContent& empty_content() {
    static const ArchiveContent content{ 0, 0, {} };
    return content;
}

TestArchive::TestArchive( std::string extension,
                          const ZolInFormat& format,
                          std::uint64_t packedSize,
                          const ArchiveContent& content )
    : mExtension{ std::move( extension ) }, mFormat{ format }, mPackedSize{ packedSize }, mContent{ content } {}

const std::string& TestArchive::extension() const noexcept {
    return mExtension;
}

const ZolInFormat& TestArchive::format() const noexcept {
    return mFormat;
}

std::uint64_t TestArchive::packedSize() const noexcept {
    return mPackedSize;
}

const ArchiveContent& TestArchive::content() const noexcept {
    return mContent;
}

// This class and the four after it fix just the expected content; the other values are given per
// archive.
SingleFileArchive::SingleFileArchive( std::string extension, const ZolInFormat& format, std::uint64_t packedSize )
    : TestArchive{ std::move( extension ), format, packedSize, single_file_content() } {}

MultipleFilesArchive::MultipleFilesArchive( std::string extension, const ZolInFormat& format, std::uint64_t packedSize )
    : TestArchive{ std::move( extension ), format, packedSize, multiple_files_content() } {}

MultipleItemsArchive::MultipleItemsArchive( std::string extension, const ZolInFormat& format, std::uint64_t packedSize )
    : TestArchive{ std::move( extension ), format, packedSize, multiple_items_content() } {}

EncryptedArchive::EncryptedArchive( std::string extension, const ZolInFormat& format, std::uint64_t packedSize )
    : TestArchive{ std::move( extension ), format, packedSize, encrypted_content() } {}

EmptyArchive::EmptyArchive( std::string extension, const ZolInFormat& format, std::uint64_t packedSize )
    : TestArchive{ std::move( extension ), format, packedSize, empty_content() } {}

bool format_keeps_item_names( const ZolInFormat& format ) {
    return format != ZolFormat::BZip2 && format != ZolFormat::Lzma && format != ZolFormat::Xz;
}

// Xz is refused by format_keeps_item_names but accepted here: its item has a known size even
// without a name.
bool format_keeps_item_sizes( const ZolInFormat& format ) {
    return format != ZolFormat::BZip2 && format != ZolFormat::Lzma;
}

bool format_keeps_item_crcs( const ZolInFormat& format ) {
    // The list names the formats without a CRC, so a format that is not in it counts as having
    // one.
    const std::initializer_list< ZolInFormat > withoutCrcs{ ZolFormat::BZip2, ZolFormat::Iso, ZolFormat::Lzh,
                                                            ZolFormat::Lzma,  ZolFormat::Tar, ZolFormat::Wim,
                                                            ZolFormat::Xz };
    for ( const ZolInFormat& withoutCrc : withoutCrcs ) {
        if ( format == withoutCrc ) {
            return false;
        }
    }
    return true;
}

} // namespace test
} // namespace zolta
