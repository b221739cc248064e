/*
 * Checks how a TempArchiveDirectory hands finished files over to the folder of an archive, and
 * what is left behind when a step fails. The tests write files beside archivePath(), call commit()
 * and let the object go out of scope, then compare a tree_of() snapshot of the scratch folder with
 * the expected one. The last test goes through ZolArchiveWriter instead. The program defines
 * unlink, unlinkat, rmdir, remove and fsync itself, so calls that reach these names pass through
 * here first. gRemovalsFail turns the removals into failures, and fsync notes folders in
 * gSyncedFolders until take_synced_folders() collects them.
 */
#include <catch2/catch.hpp>

#include "descriptor_limit.hpp"
#include "sevenzip_cli.hpp"
#include "test_content.hpp"

#include "internal/temparchivedirectory.hpp"
#include "zolta/zolarchivewriter.hpp"
#include "zolta/zolexception.hpp"
#include "zolta/zoltalibrary.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zolta;
using namespace zolta::test;

namespace {

// Every entry below the folder with the bytes of the files (folders map to "/").
std::map< std::string, std::string > tree_of( const fs::path& directory ) {
    // A map is ordered by name, so two snapshots compare equal whatever order the iterator visits
    // the entries in.
    std::map< std::string, std::string > tree;
    for ( const auto& entry : fs::recursive_directory_iterator( directory ) ) {
        const std::string name = entry.path().lexically_relative( directory ).string();
        // Links have to be tested first: is_directory() and reading follow a link and would
        // describe its target. With this order a link is recorded as "-> real/two" and its target
        // separately as "real/two".
        if ( fs::is_symlink( entry.symlink_status() ) ) {
            tree[ name ] = "-> " + fs::read_symlink( entry.path() ).string();
        } else {
            tree[ name ] = entry.is_directory() ? "/" : read_text_file( entry.path() );
        }
    }
    return tree;
}

// The folders synced through fsync, by device and inode: the program's own fsync stands in front
// of the system's, so that a check can see what the library syncs.
std::mutex gSyncedFoldersMutex;
std::vector< std::pair< dev_t, ino_t > > gSyncedFolders;

// Device and inode name the folder itself, however its path is spelled, and can be compared with
// what fstat reports for a bare descriptor. The folder must exist, or the running test fails here.
std::pair< dev_t, ino_t > identity_of( const fs::path& folder ) {
    struct stat status {};
    REQUIRE( ::stat( folder.c_str(), &status ) == 0 );
    return { status.st_dev, status.st_ino };
}

// Moving the vector out under the lock leaves the shared one empty, so each call returns the
// folders synced since the call before. Calling it and dropping the result is the way to start
// afresh.
std::vector< std::pair< dev_t, ino_t > > take_synced_folders() {
    const std::lock_guard< std::mutex > lock{ gSyncedFoldersMutex };
    return std::move( gSyncedFolders );
}

// While set, removals of files and folders fail as on a disk turned read-only: the program's
// own functions stand in front of the system's.
std::atomic< bool > gRemovalsFail{ false };

// Finds the definition that comes after this program in the search order. Looking the name up the
// ordinary way would find the replacement below, which would then call itself without end. The
// caller must give the exact function type, since dlsym returns an untyped pointer.
template< typename Function >
Function system_function( const char* name ) {
    return reinterpret_cast< Function >( ::dlsym( RTLD_NEXT, name ) );
}

// Answers as a removal does on failure: -1 with errno set. EROFS is what the clean-up test later
// expects to find as read_only_file_system in the exception.
int failed_removal() {
    errno = EROFS;
    return -1;
}

// Clears the flag on every way out of the scope, including a failed REQUIRE, which throws. If the
// flag stayed set, later removals in the same program, such as those of other tests, would fail
// too.
struct RemovalsFailGuard {
    ~RemovalsFailGuard() { gRemovalsFail = false; }
};

} // namespace

// The system's function is looked up once, on the first call, while the flag is read on every
// call, so a test can switch failures on and off at any time.
extern "C" int unlink( const char* path ) {
    static const auto systemUnlink = system_function< int ( * )( const char* ) >( "unlink" );
    return gRemovalsFail ? failed_removal() : systemUnlink( path );
}

// Stands in for removals relative to an open folder. Depending on the flags, unlinkat removes
// files or folders, so replacing unlink and rmdir alone would let such removals through.
extern "C" int unlinkat( int directory, const char* path, int flags ) {
    static const auto systemUnlinkat = system_function< int ( * )( int, const char*, int ) >( "unlinkat" );
    return gRemovalsFail ? failed_removal() : systemUnlinkat( directory, path, flags );
}

extern "C" int rmdir( const char* path ) {
    static const auto systemRmdir = system_function< int ( * )( const char* ) >( "rmdir" );
    return gRemovalsFail ? failed_removal() : systemRmdir( path );
}

extern "C" int remove( const char* path ) {
    static const auto systemRemove = system_function< int ( * )( const char* ) >( "remove" );
    return gRemovalsFail ? failed_removal() : systemRemove( path );
}

// Notes the folder before the real sync runs, so an entry shows that a sync was asked for, not
// that it succeeded. The result of the system's call is passed on unchanged.
extern "C" int fsync( int descriptor ) {
    using SystemFsync = int ( * )( int );
    static const auto systemFsync = reinterpret_cast< SystemFsync >( ::dlsym( RTLD_NEXT, "fsync" ) );
    struct stat status {};
    // Synced files are not noted. A descriptor that fstat refuses goes straight on to the system's
    // fsync, which reports the error itself.
    if ( ::fstat( descriptor, &status ) == 0 && S_ISDIR( status.st_mode ) ) {
        const std::lock_guard< std::mutex > lock{ gSyncedFoldersMutex };
        gSyncedFolders.emplace_back( status.st_dev, status.st_ino );
    }
    return systemFsync( descriptor );
}

// Both cases make commit() throw after it has been given volumes that could be put in place. The
// former tree includes a link, so undoing has to bring back the link as well as the contents of
// the file it names.
TEST_CASE( "TempArchiveDirectory: A commit that fails part way puts every former file back", "[temparchivedirectory]" ) {
    const ScratchDirectory scratch{ "test_temparchivedirectory" };
    const fs::path set = scratch.path() / "set.7z";
    fs::create_directories( scratch.path() / "real" );
    write_text_file( scratch.path() / "set.7z.001", "old 1" );
    write_text_file( scratch.path() / "real" / "two", "old 2" );
    fs::create_symlink( fs::path{ "real" } / "two", scratch.path() / "set.7z.002" );
    write_text_file( scratch.path() / "set.7z.003", "old 3" );
    // Taken before the folder "set.7z.004" exists, which is why the expected tree gets that folder
    // and its subfolder added by hand further down.
    const auto former = tree_of( scratch.path() );

    // New volumes are written inside the temporary directory, while obsolete ones are names in the
    // archive's own folder.
    struct Case {
        const char* name;
        std::vector< std::string > newVolumes;
        std::vector< std::string > obsoleteVolumes;
    };
    // In the first case the fourth volume meets a folder of its name after three that have
    // ordinary targets. In the second, "set.7z.003" is there to be taken away but no "set.7z.005"
    // exists, so the former third volume must come back.
    const Case testCase = GENERATE( values< Case >( {
        { "A new volume cannot move over a folder", { "set.7z.001", "set.7z.002", "set.7z.003", "set.7z.004" }, {} },
        { "An obsolete volume cannot be removed", { "set.7z.001", "set.7z.002" }, { "set.7z.003", "set.7z.005" } },
    } ) );
    DYNAMIC_SECTION( testCase.name ) {
        // The subfolder keeps "set.7z.004" from being empty, and a file cannot be renamed over a
        // folder in any case.
        fs::create_directories( scratch.path() / "set.7z.004" / "inside" );
        auto expected = former;
        expected[ "set.7z.004" ] = "/";
        expected[ "set.7z.004/inside" ] = "/";
        {
            // Lives in a block of its own so that its destructor has run before the trees are
            // compared. Anything it left in the scratch folder would show up as an extra entry.
            TempArchiveDirectory directory{ set };
            std::vector< fs::path > files;
            for ( const auto& name : testCase.newVolumes ) {
                files.push_back( directory.archivePath().parent_path() / name );
                write_text_file( files.back(), "new " + name );
            }
            std::vector< fs::path > obsolete;
            for ( const auto& name : testCase.obsoleteVolumes ) {
                obsolete.push_back( scratch.path() / name );
            }
            REQUIRE_THROWS_AS( directory.commit( files, obsolete ), ZolException );
        }
        REQUIRE( tree_of( scratch.path() ) == expected );
    }
}

// "set.7z.002" is a link to "real/two". After the commit the link is still there and the new bytes
// are in its target, while the obsolete third volume is gone. Comparing the whole tree also rules
// out leftovers.
TEST_CASE( "TempArchiveDirectory: A commit replaces the files links name and keeps the links", "[temparchivedirectory]" ) {
    const ScratchDirectory scratch{ "test_temparchivedirectory" };
    fs::create_directories( scratch.path() / "real" );
    write_text_file( scratch.path() / "set.7z.001", "old 1" );
    write_text_file( scratch.path() / "real" / "two", "old 2" );
    fs::create_symlink( fs::path{ "real" } / "two", scratch.path() / "set.7z.002" );
    write_text_file( scratch.path() / "set.7z.003", "old 3" );
    {
        TempArchiveDirectory directory{ scratch.path() / "set.7z" };
        const fs::path folder = directory.archivePath().parent_path();
        write_text_file( folder / "set.7z.001", "new 1" );
        write_text_file( folder / "set.7z.002", "new 2" );
        directory.commit( { folder / "set.7z.001", folder / "set.7z.002" }, { scratch.path() / "set.7z.003" } );
    }
    REQUIRE( tree_of( scratch.path() ) == std::map< std::string, std::string >{ { "real", "/" },
                                                                                 { "real/two", "new 2" },
                                                                                 { "set.7z.001", "new 1" },
                                                                                 { "set.7z.002", "-> real/two" } } );
}

// Neither undoing nor cleaning up may depend on opening a file or folder. Each case uses up the
// descriptors after the new volumes are written and keeps them used up until the directory has
// been destroyed.
TEST_CASE( "TempArchiveDirectory: It is removed with what it holds when no descriptor is left", "[temparchivedirectory]" ) {
    const ScratchDirectory scratch{ "test_temparchivedirectory" };
    write_text_file( scratch.path() / "set.7z.001", "old 1" );
    write_text_file( scratch.path() / "set.7z.002", "old 2" );
    write_text_file( scratch.path() / "set.7z.003", "old 3" );

    struct Case {
        const char* name;
        bool commits;
        bool blocked;  // a folder takes the place of the third volume
    };
    const Case testCase = GENERATE( values< Case >( { { "A write that failed", false, false },
                                                      { "A commit that kept the former volumes", true, false },
                                                      { "A commit that failed and was undone", true, true } } ) );
    DYNAMIC_SECTION( testCase.name ) {
        // The third of four volumes is blocked, so the failure comes with volumes on both sides of
        // it in the list.
        if ( testCase.blocked ) {
            fs::remove( scratch.path() / "set.7z.003" );
            fs::create_directories( scratch.path() / "set.7z.003" / "inside" );
        }
        // Taken after the blocking folder is made, so it is the state that a failed or omitted
        // commit must leave.
        const auto before = tree_of( scratch.path() );
        // Declared outside the block that holds the directory, so it outlives it and the
        // destructor also runs without a free descriptor.
        std::unique_ptr< NoFreeDescriptor > noneLeft;  // also while the directory is removed
        {
            TempArchiveDirectory directory{ scratch.path() / "set.7z" };
            const fs::path folder = directory.archivePath().parent_path();
            std::vector< fs::path > files;
            for ( const char* name : { "set.7z.001", "set.7z.002", "set.7z.003", "set.7z.004" } ) {
                files.push_back( folder / name );
                write_text_file( files.back(), std::string{ "new " } + name );
            }
            // Has to wait until the volumes are written, since opening them takes descriptors.
            noneLeft = std::make_unique< NoFreeDescriptor >();
            if ( testCase.commits ) {
                if ( testCase.blocked ) {
                    REQUIRE_THROWS_AS( directory.commit( files ), ZolException );
                } else {
                    directory.commit( files );
                }
            }
        }
        // Descriptors must be available again here, because tree_of() opens folders and files.
        noneLeft.reset();
        auto expected = before;
        if ( testCase.commits && !testCase.blocked ) {
            expected = { { "set.7z.001", "new set.7z.001" },
                         { "set.7z.002", "new set.7z.002" },
                         { "set.7z.003", "new set.7z.003" },
                         { "set.7z.004", "new set.7z.004" } };
        }
        REQUIRE( tree_of( scratch.path() ) == expected );
    }
}

// Runs once for a single file and once for a volume set with an obsolete member. The check is that
// the archive's folder is among those synced during commit(), with no demand on how often or in
// what order.
TEST_CASE( "TempArchiveDirectory: A commit syncs the folder of the archive once its files are in place",
           "[temparchivedirectory]" ) {
    const ScratchDirectory scratch{ "test_temparchivedirectory" };
    write_text_file( scratch.path() / "one.7z", "old" );
    write_text_file( scratch.path() / "set.7z.001", "old 1" );
    write_text_file( scratch.path() / "set.7z.002", "old 2" );
    const auto folder = identity_of( scratch.path() );

    for ( const bool volumes : { false, true } ) {
        INFO( ( volumes ? "A set of volumes" : "One file" ) );
        TempArchiveDirectory directory{ scratch.path() / ( volumes ? "set.7z" : "one.7z" ) };
        const fs::path written = directory.archivePath().parent_path();
        const std::vector< fs::path > files{ written / ( volumes ? "set.7z.001" : "one.7z" ) };
        write_text_file( files.front(), "new" );
        const std::vector< fs::path > obsolete = volumes ? std::vector< fs::path >{ scratch.path() / "set.7z.002" }
                                                         : std::vector< fs::path >{};
        // Drops whatever was synced during preparation, so that the next call returns what
        // commit() itself caused.
        take_synced_folders();
        directory.commit( files, obsolete );
        const auto synced = take_synced_folders();
        REQUIRE( std::find( synced.begin(), synced.end(), folder ) != synced.end() );
    }
    const std::map< std::string, std::string > expected{ { "one.7z", "new" }, { "set.7z.001", "new" } };
    REQUIRE( tree_of( scratch.path() ) == expected );
}

// Removals start to fail while the archive is being written, so the temporary folder cannot be
// deleted in either case. A failed write must name that folder in its exception, while a committed
// one must succeed without complaint.
TEST_CASE( "TempArchiveDirectory: A write whose clean-up fails tells of the folder it leaves only when the write failed",
           "[temparchivedirectory]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_temparchivedirectory" };
    const fs::path archive = scratch.path() / "out.7z";
    write_text_file( archive, "old" );
    const std::vector< byte_t > content = as_bytes( std::string( 200000, 'z' ) );
    ZolArchiveWriter writer{ lib, ZolFormat::SevenZip };
    writer.addFile( content, "big.txt" );
    // Removals fail from the engine's first report on, until the write is over.
    writer.setFileCallback( []( const tstring& ) { gRemovalsFail = true; } );

    const bool writeFails = GENERATE( false, true );
    DYNAMIC_SECTION( ( writeFails ? "A failed write" : "A committed write" ) ) {
        // Returning false asks the writer to stop, so one callback serves both cases: it blocks
        // removals and then either stops the write or lets it go on.
        writer.setProgressCallback( [ writeFails ]( std::uint64_t ) {
            gRemovalsFail = true;
            return !writeFails;
        } );
        std::vector< fs::path > left;
        {
            const RemovalsFailGuard guard;
            if ( writeFails ) {
                try {
                    writer.compressTo( to_tstring( archive ) );
                    // FAIL throws an exception of Catch's own, which the handler for ZolException
                    // does not catch, so it still ends the test.
                    FAIL( "The write was not stopped" );
                } catch ( const ZolException& error ) {
                    gRemovalsFail = false;
                    REQUIRE( !error.failedFiles().empty() );
                    // The folder left behind is expected as the last failed entry, with the error
                    // from failed_removal() and its path in the message.
                    left.emplace_back( error.failedFiles().back().first );
                    REQUIRE( error.failedFiles().back().second == std::make_error_code( std::errc::read_only_file_system ) );
                    REQUIRE( std::string{ error.what() }.find( left.back().string() ) != std::string::npos );
                }
            } else {
                REQUIRE_NOTHROW( writer.compressTo( to_tstring( archive ) ) );
            }
        }
        std::vector< fs::path > found;
        for ( const auto& entry : fs::directory_iterator( scratch.path() ) ) {
            if ( entry.path() != archive ) {
                found.push_back( entry.path() );
            }
        }
        REQUIRE( found.size() == 1 );
        // rfind with position 0 matches at the start or not at all, so this is a test for the
        // prefix.
        REQUIRE( found.front().filename().string().rfind( ".out.7z.", 0 ) == 0 );
        if ( writeFails ) {
            // The path told by the exception must be exactly the one found on disk, and the former
            // archive must be untouched.
            REQUIRE( left == found );
            REQUIRE( read_text_file( archive ) == "old" );
        } else {
            REQUIRE( cli_tests_ok( archive ) );
        }
    }
}
