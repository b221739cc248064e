/*
 * Extracts crafted tars while few file descriptors are free, or while output folders are being
 * replaced by links, and checks where every file ends up. The program supplies its own umask
 * function, whose counter shows whether an extraction changed the mask. The limit cases derive the
 * lowered limit from the descriptors already open and leave its scope before reading results. The
 * swap cases share failure_with_folders_swapped, which uses the extractor's file callback to act
 * in the middle of an extraction and hands back the exception.
 */
#include <catch2/catch.hpp>

#include "crafted_tar.hpp"
#include "descriptor_limit.hpp"
#include "sevenzip_cli.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolerrorcode.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zolextractor.hpp>
#include <zolta/zolformat.hpp>
#include <zolta/zoltalibrary.hpp>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace zolta;
using namespace zolta::test;

namespace {

// Atomic because umask can be called from any thread. The count only grows and includes the tests'
// own calls, so a check must compare two readings.
std::atomic< int > umask_calls{ 0 };

} // namespace

// Every change of the process's umask in this program is counted, so that a check can see
// whether extraction touched it (another thread making files meanwhile would get its value).
extern "C" mode_t umask( mode_t mask ) noexcept {
    ++umask_calls;
    // Goes straight to the kernel: a call to umask here would reach this same function and recurse
    // without end.
    return static_cast< mode_t >( ::syscall( SYS_umask, mask ) );
}

namespace {

using Kind = TarEntry::Kind;

void write_archive( const fs::path& path, const std::vector< TarEntry >& entries ) {
    const std::vector< byte_t > bytes = make_tar( entries );
    // The unnamed stream is closed at the end of this statement, so the whole archive is on disk
    // when the function returns.
    std::ofstream( path, std::ios::binary )
        .write( reinterpret_cast< const char* >( bytes.data() ), static_cast< std::streamsize >( bytes.size() ) );
}

// Extracts the entries, then enough folders to push them out of the folder cache, then
// "last.txt", at which the named output folders are swapped for links to `outside`; returns
// the failure that the extraction ends in, if any.
std::optional< ZolException > failure_with_folders_swapped( const fs::path& scratch,
                                           std::vector< TarEntry > entries,
                                           const std::vector< std::string >& swappedFolders,
                                           const fs::path& outside,
                                           const fs::path& outDir ) {
    for ( int folder = 0; folder < 80; ++folder ) {
        entries.push_back( { "e" + std::to_string( folder ) + "/file.txt", Kind::File, "x" } );
    }
    // Placed after the fillers and in the top folder, so writing it does not depend on any folder
    // that is swapped.
    entries.push_back( { "last.txt", Kind::File, "last" } );
    const fs::path archive = scratch / "swapped.tar";
    write_archive( archive, entries );

    const ZoltaLibrary lib{ sevenzip_lib_path() };
    ZolFileExtractor extractor{ lib, ZolFormat::Tar };
    // The callback captures local variables by reference, which holds because the extractor
    // calling it lives no longer than they do.
    extractor.setFileCallback( [ & ]( const tstring& path ) {
        if ( path == "last.txt" ) {
            for ( const std::string& folder : swappedFolders ) {
                // The rename must come first, since the link needs the folder's name to be free. A
                // descriptor still open on the folder would follow it to "moved-...", which is why
                // the 80 entries first push it out of the cache.
                fs::rename( outDir / folder, scratch / ( "moved-" + folder ) );
                fs::create_directory_symlink( outside, outDir / folder );
            }
        }
    } );
    try {
        extractor.extract( archive.string(), outDir.string() );
    } catch ( const ZolException& exception ) {
        return exception;
    }
    // An empty result means the extraction succeeded, so requiring the optional to hold a value is
    // the check that it failed.
    return std::nullopt;
}

} // namespace

TEST_CASE( "ZolFileExtractor: Extraction reads the umask without changing it", "[zolextractor][descriptors]" ) {
    const ScratchDirectory scratch{ "test_descriptors" };
    const fs::path archive = scratch.path() / "modes.tar";
    // The stored modes have every read and write bit set, and the folder every search bit, so
    // whatever the mask takes away shows in the result.
    write_archive( archive, { { "folder", Kind::Folder, "", 0777 }, { "folder/file.txt", Kind::File, "text", 0666 } } );
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    // This call is counted too, so the starting count is read only after it.
    const mode_t saved = ::umask( 027 );
    const int callsBefore = umask_calls.load();

    ZolFileExtractor{ lib, ZolFormat::Tar }.extract( archive.string(), ( scratch.path() / "out" ).string() );
    // Read before the mask is put back, as that call also counts. The mask is put back before the
    // first REQUIRE, because a failing one throws and would leave 027 set for the tests that
    // follow.
    const int callsDuring = umask_calls.load() - callsBefore;
    ::umask( saved );

    REQUIRE( callsDuring == 0 );
    struct stat folderStatus {};
    struct stat fileStatus {};
    REQUIRE( ::lstat( ( scratch.path() / "out" / "folder" ).c_str(), &folderStatus ) == 0 );
    REQUIRE( ::lstat( ( scratch.path() / "out" / "folder" / "file.txt" ).c_str(), &fileStatus ) == 0 );
    // 0777 without 027 is 0750, and for the file below 0666 without 027 is 0640.
    REQUIRE( ( folderStatus.st_mode & 0777U ) == 0750U );
    REQUIRE( ( fileStatus.st_mode & 0777U ) == 0640U );
}

TEST_CASE( "ZolFileExtractor: Many folders extract under a low descriptor limit", "[zolextractor][descriptors]" ) {
    const ScratchDirectory scratch{ "test_descriptors" };
    const fs::path archive = scratch.path() / "folders.tar";
    constexpr int kFolders = 100;
    std::vector< TarEntry > entries;
    for ( int folder = 0; folder < kFolders; ++folder ) {
        // Each file holds its folder's number ("top/f7/file.txt" holds "7"), so a file written to
        // the wrong folder is noticed.
        entries.push_back( { "top/f" + std::to_string( folder ) + "/file.txt", Kind::File, std::to_string( folder ) } );
    }
    write_archive( archive, entries );
    const fs::path outDir = scratch.path() / "out";
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    {
        // Some twenty descriptors to spare, as a small "ulimit -n" leaves.
        const DescriptorLimit limit{ static_cast< rlim_t >( open_descriptor_count() + 20 ) };
        // One open descriptor for each of the 100 folders would far exceed the twenty to spare, so
        // folders have to be closed along the way. The limit ends with this block, before the
        // results are read.
        ZolFileExtractor{ lib, ZolFormat::Tar }.extract( archive.string(), outDir.string() );
    }
    for ( int folder = 0; folder < kFolders; ++folder ) {
        REQUIRE( read_text_file( outDir / "top" / ( "f" + std::to_string( folder ) ) / "file.txt" ) ==
                 std::to_string( folder ) );
    }
}

namespace {

// Descriptors held open for a scope, so that only a few are left under a lowered limit.
class HeldDescriptors final {
  public:
    explicit HeldDescriptors( std::size_t count ) {
        for ( std::size_t index = 0; index < count; ++index ) {
            // Each open of /dev/null takes one descriptor and needs no file of its own.
            const int descriptor = ::open( "/dev/null", O_RDONLY | O_CLOEXEC );
            REQUIRE( descriptor >= 0 );
            mDescriptors.push_back( descriptor );
        }
    }
    // A copy would hold the same numbers, and the second destructor would close descriptors that
    // may by then belong to something else.
    HeldDescriptors( const HeldDescriptors& ) = delete;
    HeldDescriptors& operator=( const HeldDescriptors& ) = delete;
    ~HeldDescriptors() {
        for ( const int descriptor : mDescriptors ) {
            ::close( descriptor );
        }
    }

  private:
    std::vector< int > mDescriptors;
};

} // namespace

TEST_CASE( "ZolFileExtractor: Files and hard links are made when the open folders use up the descriptors",
           "[zolextractor][descriptors]" ) {
    const ScratchDirectory scratch{ "test_descriptors" };
    const fs::path archive = scratch.path() / "files.tar";
    constexpr int kFolders = 40;
    std::vector< TarEntry > entries;
    for ( int folder = 0; folder < kFolders; ++folder ) {
        const std::string path = "f" + std::to_string( folder );
        entries.push_back( { path + "/file.txt", Kind::File, std::to_string( folder ) } );
        // The target is given from the root of the archive, not from the link's folder, and its
        // file comes earlier in the tar.
        entries.push_back( { path + "/hard.txt", Kind::Hardlink, path + "/file.txt" } );
    }
    write_archive( archive, entries );
    const fs::path outDir = scratch.path() / "out";
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    {
        // The folder cache may hold a quarter of the limit, far more than the few left free:
        // every item's folder fits, and then its file finds no descriptor.
        constexpr std::size_t kFree = 8;
        // Counted before any are held: with n open the limit becomes n + 64, and the 56 held leave
        // 8. A quarter of that limit is at least 16, so the cache's share alone is more than what
        // is free.
        const std::size_t openCount = open_descriptor_count();
        const DescriptorLimit limit{ static_cast< rlim_t >( openCount + 64 ) };
        // Declared after the limit, so the held descriptors are closed before the limit object is
        // destroyed.
        const HeldDescriptors held{ 64 - kFree };
        ZolFileExtractor{ lib, ZolFormat::Tar }.extract( archive.string(), outDir.string() );
    }
    for ( int folder = 0; folder < kFolders; ++folder ) {
        const fs::path path = outDir / ( "f" + std::to_string( folder ) );
        REQUIRE( read_text_file( path / "file.txt" ) == std::to_string( folder ) );
        REQUIRE( read_text_file( path / "hard.txt" ) == std::to_string( folder ) );
    }
}

TEST_CASE( "ZolFileExtractor: A folder swapped for a link during extraction leaves the outside alone",
           "[zolextractor][descriptors]" ) {
    const ScratchDirectory scratch{ "test_descriptors" };
    const fs::path outside = scratch.path() / "outside";
    fs::create_directory( outside );
    // It has the same name as the archive's link: restoring "d/link" through the swapped "d" would
    // land on exactly this file.
    write_text_file( outside / "link", "keep" );
    // A link whose folder is long out of reach when links are restored at the end.
    const fs::path outDir = scratch.path() / "out";
    // The link's own target lies within "d" and is acceptable, so the swap is what makes the
    // extraction fail.
    REQUIRE( failure_with_folders_swapped( scratch.path(),
                                           { { "d", Kind::Folder }, { "d/link", Kind::Symlink, "target.txt" },
                                             { "d/target.txt", Kind::File, "inside" } },
                                           { "d" }, outside, outDir ) );

    REQUIRE( read_text_file( outside / "link" ) == "keep" );
    REQUIRE( read_text_file( outDir / "last.txt" ) == "last" );
}

TEST_CASE( "ZolFileExtractor: Every link whose folder was swapped is named, and the other links and folder times are restored",
           "[zolextractor][descriptors]" ) {
    const ScratchDirectory scratch{ "test_descriptors" };
    const fs::path outside = scratch.path() / "outside";
    fs::create_directory( outside );
    write_text_file( outside / "link", "keep" );
    const fs::path outDir = scratch.path() / "out";
    // Two folders are swapped and a third is left in place, so the check covers the links that
    // fail as well as one that must still be restored.
    const std::optional< ZolException > failure = failure_with_folders_swapped( scratch.path(),
                                                               { { "first/link", Kind::Symlink, "target.txt" },
                                                                 { "second/link", Kind::Symlink, "target.txt" },
                                                                 { "kept", Kind::Folder },
                                                                 { "kept/link", Kind::Symlink, "../data.txt" },
                                                                 { "data.txt", Kind::File, "data" } },
                                                               { "first", "second" }, outside, outDir );
    // Stops the test if there was no failure, as using an empty optional below would be undefined.
    REQUIRE( failure );

    const std::error_code outsideCode = make_error_code( ZolError::ItemPathOutsideOutputDirectory );
    FailedFiles failed = failure->failedFiles();
    // Sorted by name so that the comparison does not depend on the order in which the links were
    // tried.
    std::sort( failed.begin(), failed.end() );
    REQUIRE( failed == FailedFiles{ { "first/link", outsideCode }, { "second/link", outsideCode } } );
    REQUIRE( failure->code() == make_error_code( ZolError::ExtractionFailed ) );
    REQUIRE( read_text_file( outside / "link" ) == "keep" );
    REQUIRE( fs::read_symlink( outDir / "kept" / "link" ) == "../data.txt" );
    struct stat keptStatus {};
    REQUIRE( ::lstat( ( outDir / "kept" ).c_str(), &keptStatus ) == 0 );
    // Making "kept/link" at the end changes the folder's modification time, so the stored time is
    // found only if it is set after the link is restored.
    REQUIRE( keptStatus.st_mtime == kCraftedTarTime );
}
