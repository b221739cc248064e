/*
 * Drives OutputDirectory against real folders on disk and checks the outcome with plain filesystem
 * calls. The cases cover the copy made when a hard link would cross filesystems, the refusal to
 * walk through a link that replaced a folder, and the opening of a new folder when no descriptor
 * is left. Each case works in a scratch folder of its own. The first two return early with a
 * warning where the system cannot set up their situation.
 */
#include <catch2/catch.hpp>

#include "descriptor_limit.hpp"
#include "internal/openbeneath.hpp"
#include "internal/outputdirectory.hpp"
#include "sevenzip_cli.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolerrorcode.hpp>
#include <zolta/zolexception.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using namespace zolta;
using namespace zolta::test;

TEST_CASE( "OutputDirectory: A hard link that cannot be made becomes a copy", "[outputdirectory]" ) {
    // Linking across filesystems always fails; the system's memory filesystem gives a second one.
    const fs::path otherFilesystem = "/dev/shm";
    const TempTestDirectory scratch{ "test_outputdirectory" };
    struct stat scratchStatus {};
    struct stat otherStatus {};
    // Equal device numbers mean a single filesystem, where the hard link would succeed and the
    // copy would go untested.
    if ( ::stat( otherFilesystem.c_str(), &otherStatus ) != 0 || ::stat( scratch.path().c_str(), &scratchStatus ) != 0 ||
         otherStatus.st_dev == scratchStatus.st_dev ) {
        WARN( "No second filesystem to link across; skipped" );
        return;
    }
    const fs::path targetFolder = otherFilesystem / scratch.path().filename();
    fs::create_directory( targetFolder );
    std::ofstream( targetFolder / "target.txt" ) << "content";
    // Mode 0440, set once the temporary stream above has closed, since opening the file for
    // writing needs the write permission that this takes away.
    fs::permissions( targetFolder / "target.txt", fs::perms::owner_read | fs::perms::group_read );
    // utimensat takes the access time first and the modification time second, so 1356091200 is the
    // value compared with st_mtime below.
    const timespec times[ 2 ] = { { 1000000000, 0 }, { 1356091200, 0 } };
    REQUIRE( ::utimensat( AT_FDCWD, ( targetFolder / "target.txt" ).c_str(), times, 0 ) == 0 );

    OutputDirectory targetDirectory{ targetFolder };
    OutputDirectory linkDirectory{ scratch.path() };
    linkDirectory.createHardLink( *targetDirectory.openDirectory( {}, false ), "target.txt",
                                  *linkDirectory.openDirectory( {}, false ), "copy.txt", "copy.txt" );

    const fs::path copy = scratch.path() / "copy.txt";
    std::ifstream input( copy, std::ios::binary );
    REQUIRE( std::string( std::istreambuf_iterator< char >( input ), std::istreambuf_iterator< char >() ) == "content" );
    struct stat copyStatus {};
    // lstat does not follow links, so a symbolic link left in place of a copy would fail the
    // S_ISREG check.
    REQUIRE( ::lstat( copy.c_str(), &copyStatus ) == 0 );
    REQUIRE( S_ISREG( copyStatus.st_mode ) );
    REQUIRE( ( copyStatus.st_mode & 0777U ) == 0440U );
    REQUIRE( copyStatus.st_mtime == 1356091200 );
    fs::remove( copy );
    // This folder lies outside the scratch folder, so it is removed separately.
    fs::remove_all( targetFolder );
}

TEST_CASE( "OutputDirectory: A folder replaced by a link after it was opened is refused", "[outputdirectory]" ) {
    if ( !open_beneath_supported() ) {
        WARN( "The kernel cannot open a path beneath a folder in one call; skipped" );
        return;
    }
    const ScratchDirectory scratch{ "test_outputdirectory" };
    const fs::path outDir = scratch.path() / "out";
    const fs::path outside = scratch.path() / "outside";
    fs::create_directories( outside / "b" );
    OutputDirectory output{ outDir };
    output.openDirectory( "a/b", true );

    // The folder moves away (still open) and a link to the outside takes its place.
    fs::rename( outDir / "a", scratch.path() / "moved" );
    fs::create_directory_symlink( outside, outDir / "a" );

    // Through the link "a/b" leads to outside/b, which exists, so following it would create "c"
    // there without any error from the system.
    REQUIRE_THROWS_MATCHES( output.openDirectory( "a/b/c", true ), ZolException,
                            Catch::Matchers::Predicate< ZolException >( []( const ZolException& exception ) {
                                return exception.code() == ZolError::ItemPathOutsideOutputDirectory;
                            } ) );
    REQUIRE_FALSE( fs::exists( outside / "b" / "c" ) );
    // The folder opened earlier is now moved/b; creating "c" through that old descriptor would be
    // just as wrong.
    REQUIRE_FALSE( fs::exists( scratch.path() / "moved" / "b" / "c" ) );
}

TEST_CASE( "OutputDirectory: Out of descriptors, the folders kept open are let go", "[outputdirectory]" ) {
    const ScratchDirectory scratch{ "test_outputdirectory" };
    OutputDirectory output{ scratch.path() };
    int highest = -1;
    for ( int folder = 0; folder < 30; ++folder ) {
        highest = std::max( highest, output.openDirectory( "f" + std::to_string( folder ), true )->get() );
    }
    {
        // Every descriptor below the limit is in use, most of them by the folders kept open.
        const DescriptorLimit limit{ static_cast< rlim_t >( highest + 1 ) };
        REQUIRE( output.openDirectory( "g/h", true ) );
    }
    REQUIRE( fs::is_directory( scratch.path() / "g" / "h" ) );
}
