#include <catch2/catch.hpp>

#include "internal/outputdirectory.hpp"
#include "test_fixtures.hpp"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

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
    if ( ::stat( otherFilesystem.c_str(), &otherStatus ) != 0 || ::stat( scratch.path().c_str(), &scratchStatus ) != 0 ||
         otherStatus.st_dev == scratchStatus.st_dev ) {
        WARN( "No second filesystem to link across; skipped" );
        return;
    }
    const fs::path targetFolder = otherFilesystem / scratch.path().filename();
    fs::create_directory( targetFolder );
    std::ofstream( targetFolder / "target.txt" ) << "content";
    fs::permissions( targetFolder / "target.txt", fs::perms::owner_read | fs::perms::group_read );
    const timespec times[ 2 ] = { { 1000000000, 0 }, { 1356091200, 0 } };
    REQUIRE( ::utimensat( AT_FDCWD, ( targetFolder / "target.txt" ).c_str(), times, 0 ) == 0 );

    OutputDirectory targetDirectory{ targetFolder };
    OutputDirectory linkDirectory{ scratch.path() };
    OutputDirectory::createHardLink( *targetDirectory.openDirectory( {}, false ), "target.txt",
                                     *linkDirectory.openDirectory( {}, false ), "copy.txt", "copy.txt" );

    const fs::path copy = scratch.path() / "copy.txt";
    std::ifstream input( copy, std::ios::binary );
    REQUIRE( std::string( std::istreambuf_iterator< char >( input ), std::istreambuf_iterator< char >() ) == "content" );
    struct stat copyStatus {};
    REQUIRE( ::lstat( copy.c_str(), &copyStatus ) == 0 );
    REQUIRE( S_ISREG( copyStatus.st_mode ) );
    REQUIRE( ( copyStatus.st_mode & 0777U ) == 0440U );
    REQUIRE( copyStatus.st_mtime == 1356091200 );
    fs::remove( copy );
    fs::remove_all( targetFolder );
}
