/*
 * Checks the fixtures that other tests build on: temporary directories, the guard for the working
 * directory, reading of whole files and the fixed test paths. The directory tests point TMPDIR at
 * a parent of their own through TmpdirOverride, so what they create can be found and examined
 * there. Environment, umask and working directory belong to the whole process, so each change is
 * undone within the test.
 */
#include <catch2/catch.hpp>

#include "test_fixtures.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

using namespace zolta;
using namespace zolta::test;

namespace {

// Points TMPDIR at a directory for the lifetime of the object.
class TmpdirOverride final {
  public:
    // Copies the former value into a string, because the pointer from getenv may no longer be
    // valid once setenv has replaced the variable.
    explicit TmpdirOverride( const fs::path& directory ) {
        if ( const char* previous = std::getenv( "TMPDIR" ) ) {
            mPrevious = previous;
            mHadPrevious = true;
        }
        ::setenv( "TMPDIR", directory.c_str(), 1 );
    }

    // A copy would restore the variable a second time, possibly after another override had been
    // set.
    TmpdirOverride( const TmpdirOverride& ) = delete;
    TmpdirOverride& operator=( const TmpdirOverride& ) = delete;

    // Overrides nest: the inner one puts back the value of the outer one, provided they are
    // destroyed in reverse order, as local objects are.
    ~TmpdirOverride() {
        if ( mHadPrevious ) {
            ::setenv( "TMPDIR", mPrevious.c_str(), 1 );
        } else {
            ::unsetenv( "TMPDIR" );
        }
    }

  private:
    std::string mPrevious;
    // Tells a variable that was not set from one that was set to an empty string.
    bool mHadPrevious = false;
};

} // namespace

TEST_CASE( "TempTestDirectory: Creating fresh directories", "[fixtures][TempTestDirectory]" ) {
    TempTestDirectory parent{ "zolta_fixture_parent" };
    // Declared after the parent, so TMPDIR is restored before the parent directory is removed.
    const TmpdirOverride tmpdir{ parent.path() };

    SECTION( "The name is the prefix and eight lowercase hexadecimal digits" ) {
        const TempTestDirectory directory{ "sample" };
        REQUIRE( directory.path().parent_path() == parent.path() );
        REQUIRE( std::regex_match( directory.path().filename().string(), std::regex{ "sample_[0-9a-f]{8}" } ) );
        REQUIRE( fs::is_directory( directory.path() ) );
        REQUIRE( directory.pathString() == directory.path().string() );
    }

    SECTION( "The directory is created with the umask applied" ) {
        // With mask 022 the mode 0777 becomes 0755, the value checked below. The former mask is
        // put back before the first check can throw.
        const mode_t previousMask = ::umask( 022 );
        const TempTestDirectory directory{ "mode" };
        ::umask( previousMask );
        struct stat status {};
        REQUIRE( ::stat( directory.path().c_str(), &status ) == 0 );
        REQUIRE( ( status.st_mode & 0777 ) == 0755 );
    }

    SECTION( "Each directory is new and leaves the others' contents alone" ) {
        const TempTestDirectory first{ "same" };
        std::ofstream{ first.path() / "keep.txt" } << "kept";
        const TempTestDirectory second{ "same" };
        REQUIRE( first.path() != second.path() );
        REQUIRE( fs::is_empty( second.path() ) );
        REQUIRE( fs::exists( first.path() / "keep.txt" ) );
        // A directory that still holds something is left in place, so the file has to go for both
        // the fixture and its parent to be removed.
        fs::remove( first.path() / "keep.txt" );
    }

    SECTION( "An empty directory is removed at the end, a non-empty one is left in place" ) {
        // The paths are kept outside the block because they are examined after both fixtures have
        // been destroyed.
        fs::path emptyPath;
        fs::path filledPath;
        {
            const TempTestDirectory emptyDirectory{ "empty" };
            const TempTestDirectory filledDirectory{ "filled" };
            emptyPath = emptyDirectory.path();
            filledPath = filledDirectory.path();
            std::ofstream{ filledPath / "data.bin" } << "data";
        }
        REQUIRE_FALSE( fs::exists( emptyPath ) );
        REQUIRE( fs::exists( filledPath / "data.bin" ) );
        // The fixture left this directory on purpose, so the test clears it away itself.
        fs::remove_all( filledPath );
    }

    SECTION( "A temporary directory that does not exist is an error" ) {
        // A second override on top of the first; it ends with the section.
        const TmpdirOverride missing{ parent.path() / "missing" };
        REQUIRE_THROWS_AS( TempTestDirectory{ "nowhere" }, fs::filesystem_error );
    }
}

TEST_CASE( "WorkingDirectoryGuard: Changing and restoring the working directory", "[fixtures][WorkingDirectoryGuard]" ) {
    const TempTestDirectory directory{ "zolta_guard" };
    const fs::path start = fs::current_path();

    SECTION( "Into an existing directory and back" ) {
        {
            const WorkingDirectoryGuard guard{ directory.path() };
            REQUIRE( fs::equivalent( fs::current_path(), directory.path() ) );
        }
        REQUIRE( fs::current_path() == start );
    }

    SECTION( "A missing directory leaves the working directory as it is" ) {
        {
            // Entering a missing directory must not throw, and neither construction nor
            // destruction may move the process.
            const WorkingDirectoryGuard guard{ directory.path() / "missing" };
            REQUIRE( fs::current_path() == start );
        }
        REQUIRE( fs::current_path() == start );
    }
}

TEST_CASE( "Fixtures: Reading whole files", "[fixtures][read_file_bytes]" ) {
    const TempTestDirectory directory{ "zolta_read" };
    const fs::path filePath = directory.path() / "bytes.bin";
    // The length is given because the content starts with a NUL, at which a plain literal would
    // end. The line-end bytes would show a conversion in text mode.
    const std::string content{ "\x00\x01\xFFzolta\n\r ", 11 };
    std::ofstream{ filePath, std::ios::binary } << content;

    const std::vector< byte_t > bytes = read_file_bytes( filePath );
    REQUIRE( bytes == std::vector< byte_t >( content.begin(), content.end() ) );
    // A missing file reads as empty and does not throw.
    REQUIRE( read_file_bytes( directory.path() / "missing.bin" ).empty() );
    fs::remove( filePath );
}

TEST_CASE( "Fixtures: Paths of the engine and the test data", "[fixtures]" ) {
    REQUIRE( sevenzip_lib_path() == ZOLTA_TEST_ENGINE_PATH );
    REQUIRE( test_archives_dir == test_data_dir / "test_archives" );
    REQUIRE( test_filesystem_dir.filename() == "test_filesystem" );
    REQUIRE( test_filesystem_dir.parent_path() == test_data_dir );
}
