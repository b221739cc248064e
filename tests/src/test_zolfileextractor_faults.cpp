/*
 * Extracts crafted, damaged or partly refused archives and checks which items the exception names,
 * with which codes, and what is left on disk. Scene serves the tars extracted from a file, and
 * failure_of wraps other calls that must fail. The failures are made at a chosen point:
 * zip_with_damage spoils stored data, MarkedBuffer makes a read fail or runs a check midway, and
 * outcome_under_file_size_limit makes writing fail in a child process, so that the limit never
 * applies to the test program itself.
 */
#include <catch2/catch.hpp>

#include "crafted_tar.hpp"
#include "sevenzip_cli.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolarchivewriter.hpp>
#include <zolta/zolerrorcode.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zolextractor.hpp>
#include <zolta/zolformat.hpp>
#include <zolta/zoltalibrary.hpp>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <csignal>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zolta;
using namespace zolta::test;

namespace {

using Kind = TarEntry::Kind;

// Uses lstat, so a symbolic link is described itself rather than its target, and a dangling link
// is still found. A path that does not exist fails the test.
struct stat status_of( const fs::path& path ) {
    struct stat status {};
    REQUIRE( ::lstat( path.c_str(), &status ) == 0 );
    return status;
}

// Inode numbers repeat between file systems, so the device must match too. A copy with equal
// content is not the same file.
bool same_file( const fs::path& first, const fs::path& second ) {
    const struct stat firstStatus = status_of( first );
    const struct stat secondStatus = status_of( second );
    return firstStatus.st_dev == secondStatus.st_dev && firstStatus.st_ino == secondStatus.st_ino;
}

mode_t current_umask() {
    // The mask can only be read by setting it, so it is zero until the next line puts it back.
    // Call this while nothing else is creating files.
    const mode_t bits = ::umask( 0 );
    ::umask( bits );
    return bits;
}

// A crafted tar and its output folder "out" in a scratch folder that is emptied afterwards.
struct Scene {
    // Must stay the first member: the two paths below are initialised from it, and members are
    // initialised in the order they are declared.
    ScratchDirectory scratch{ "test_zolfileextractor" };
    fs::path archive = scratch.path() / "crafted.tar";
    fs::path outDir = scratch.path() / "out";

    void extract( const std::vector< TarEntry >& entries ) const {
        const std::vector< byte_t > bytes = make_tar( entries );
        // The unnamed stream is closed at the end of this statement, so the extractor below reads
        // a complete file.
        std::ofstream( archive, std::ios::binary )
            .write( reinterpret_cast< const char* >( bytes.data() ), static_cast< std::streamsize >( bytes.size() ) );
        const ZoltaLibrary lib{ sevenzip_lib_path() };
        ZolFileExtractor{ lib, ZolFormat::Tar }.extract( archive.string(), outDir.string() );
    }

    // The refusal that the extraction ends with.
    ZolException refusal( const std::vector< TarEntry >& entries ) const {
        try {
            extract( entries );
        } catch ( const ZolException& exception ) {
            return exception;
        }
        FAIL( "The extraction succeeded" );
        // FAIL has already thrown. This line only gives the function an end without a return
        // value.
        throw std::logic_error( "unreachable" );
    }
};

} // namespace

TEST_CASE( "ZolFileExtractor: A later entry at a link's path wins", "[zolextractor][links]" ) {
    const Scene scene;
    const fs::path entry = scene.outDir / "entry";

    SECTION( "A file after a link" ) {
        // Writing the second entry through a link made for the first would put the text in
        // data.txt. The lstat check below asks for a regular file at "entry" itself.
        scene.extract( { { "entry", Kind::Symlink, "data.txt" }, { "entry", Kind::File, "later" } } );
        REQUIRE( S_ISREG( status_of( entry ).st_mode ) );
        REQUIRE( read_text_file( entry ) == "later" );
    }

    SECTION( "A link after a link" ) {
        scene.extract( { { "entry", Kind::Symlink, "first.txt" }, { "entry", Kind::Symlink, "second.txt" } } );
        REQUIRE( fs::read_symlink( entry ) == "second.txt" );
    }

    SECTION( "A folder after a link" ) {
        // A link to ".." at this place leads to the scratch folder above the output, so following
        // it would put inner.txt there. As extract lets exceptions through, the case also requires
        // that the replaced link causes no refusal.
        scene.extract( { { "entry", Kind::Symlink, ".." }, { "entry", Kind::Folder }, { "entry/inner.txt", Kind::File, "in" } } );
        REQUIRE( S_ISDIR( status_of( entry ).st_mode ) );
        REQUIRE( read_text_file( entry / "inner.txt" ) == "in" );
    }

    SECTION( "A hard link after a link" ) {
        scene.extract( { { "data.txt", Kind::File, "data" },
                         { "entry", Kind::Symlink, "first.txt" },
                         { "entry", Kind::Hardlink, "data.txt" } } );
        REQUIRE( S_ISREG( status_of( entry ).st_mode ) );
        // Comparing the files' identity tells a real hard link from a second file with the same
        // content.
        REQUIRE( same_file( entry, scene.outDir / "data.txt" ) );
    }
}

TEST_CASE( "ZolFileExtractor: A refused link names the item and its target, and the other links are restored",
           "[zolextractor][links]" ) {
    struct BadLink {
        const char* target;
        ZolError code;
    };
    const auto bad = GENERATE( values< BadLink >( { { "/etc/passwd", ZolError::ItemHasAbsolutePath },
                                                    { "../outside.txt", ZolError::ItemPathOutsideOutputDirectory } } ) );

    DYNAMIC_SECTION( "A link to " << bad.target ) {
        const Scene scene;
        // The refused link stands between good ones, which shows that links both before and after
        // it are still made. "folder/deep" climbs out of its folder but stays inside the output,
        // so it is allowed.
        const ZolException exception = scene.refusal( { { "data.txt", Kind::File, "data" },
                                                        { "first", Kind::Symlink, "data.txt" },
                                                        { "bad", Kind::Symlink, bad.target },
                                                        { "last", Kind::Symlink, "data.txt" },
                                                        { "folder", Kind::Folder },
                                                        { "folder/deep", Kind::Symlink, "../data.txt" } } );

        REQUIRE( exception.code() == bad.code );
        const std::string message = exception.what();
        REQUIRE_THAT( message, Catch::Matchers::Contains( "'bad'" ) && Catch::Matchers::Contains( bad.target ) );
        REQUIRE( exception.failedFiles().size() == 1 );
        REQUIRE( exception.failedFiles().front().first == "bad" );
        // symlink_status does not follow links. Without it, a link to a file that does not exist
        // would count as absent and the check would pass wrongly.
        REQUIRE_FALSE( fs::exists( fs::symlink_status( scene.outDir / "bad" ) ) );
        REQUIRE( fs::read_symlink( scene.outDir / "first" ) == "data.txt" );
        REQUIRE( fs::read_symlink( scene.outDir / "last" ) == "data.txt" );
        // Reading through the link proves that "../data.txt" is resolved from "folder", not from
        // the output folder.
        REQUIRE( read_text_file( scene.outDir / "folder" / "deep" ) == "data" );
    }
}

namespace {

// The exception that the call ends with.
template< typename Call >
ZolException failure_of( Call&& call ) {
    // Only a ZolException is turned into a result; an exception of an unrelated type passes
    // through and fails the test.
    try {
        call();
    } catch ( const ZolException& exception ) {
        return exception;
    }
    FAIL( "The call succeeded" );
    throw std::logic_error( "unreachable" );
}

// Takes the list by value, so the exception's own list keeps its order. Pairs sort by name first,
// then by code.
FailedFiles sorted( FailedFiles failedFiles ) {
    std::sort( failedFiles.begin(), failedFiles.end() );
    return failedFiles;
}

// A stored (uncompressed) zip of the files, each file's data with one byte flipped when asked.
std::vector< byte_t > zip_with_damage( const std::vector< std::pair< std::string, std::string > >& files,
                                       const std::vector< std::string >& damaged ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    std::vector< std::vector< byte_t > > contents;
    // With the space reserved, adding contents never moves the earlier ones, and all of them live
    // until compressTo is done. This holds up even if the writer only refers to the data it is
    // given.
    contents.reserve( files.size() );
    ZolArchiveWriter writer{ lib, ZolFormat::Zip };
    // The search below looks for the files' plain text in the archive, which works only when the
    // data is stored as it is.
    writer.setCompressionMethod( ZolCompressionMethod::Copy );
    for ( const auto& file : files ) {
        contents.emplace_back( file.second.begin(), file.second.end() );
        writer.addFile( contents.back(), file.first );
    }
    std::vector< byte_t > archive;
    writer.compressTo( archive );
    for ( const auto& file : files ) {
        if ( std::find( damaged.begin(), damaged.end(), file.first ) == damaged.end() ) {
            continue;
        }
        // Takes the first match, so each content must be nonempty and must not occur elsewhere in
        // the archive. An empty one would match at the start and spoil the archive's first byte.
        const auto data = std::search( archive.begin(), archive.end(), file.second.begin(), file.second.end() );
        // Must hold before the byte is changed through the iterator. Changing the bit 0x20 turns
        // the "f" of "first file" (0x66) into "F" (0x46): the length stays and the checksum no
        // longer fits.
        REQUIRE( data != archive.end() );
        *data ^= 0x20U;
    }
    return archive;
}

} // namespace

TEST_CASE( "ZolFileExtractor: Damaged items are left out and every other item is written", "[zolextractor]" ) {
    const std::vector< std::pair< std::string, std::string > > files{ { "a.txt", "first file" },
                                                                      { "b.txt", "second file" },
                                                                      { "dir/c.txt", "third file" },
                                                                      { "d.txt", "fourth file" } };
    // One damaged item and two damaged items are both needed, because the exception's overall code
    // is chosen differently for them.
    const auto damaged = GENERATE( values< std::vector< std::string > >( { { "b.txt" }, { "a.txt", "d.txt" } } ) );

    DYNAMIC_SECTION( "Damaged: " << damaged.front() << " of " << damaged.size() ) {
        const ScratchDirectory scratch{ "test_zolfileextractor" };
        const std::vector< byte_t > archive = zip_with_damage( files, damaged );
        const ZoltaLibrary lib{ sevenzip_lib_path() };
        const ZolMemExtractor extractor{ lib, ZolFormat::Zip };

        const ZolException exception = failure_of( [ & ] { extractor.extract( archive, scratch.pathString() ); } );

        FailedFiles expected;
        for ( const auto& name : damaged ) {
            // Both sets list their names in alphabetical order, so the expected list needs no
            // sorting. A set added here has to keep to that.
            expected.emplace_back( name, make_error_code( OperationResult::CRCError ) );
        }
        REQUIRE( sorted( exception.failedFiles() ) == expected );
        // A single failure passes its own code on, here CRCError; with two, the general
        // ExtractionFailed is used and the details are in the list.
        REQUIRE( exception.code() == ( damaged.size() == 1 ? expected.front().second
                                                           : make_error_code( ZolError::ExtractionFailed ) ) );
        for ( const auto& file : files ) {
            INFO( "File: " << file.first );
            const bool isDamaged = std::find( damaged.begin(), damaged.end(), file.first ) != damaged.end();
            REQUIRE( fs::exists( scratch.path() / file.first ) == !isDamaged );
            if ( !isDamaged ) {
                REQUIRE( read_text_file( scratch.path() / file.first ) == file.second );
            }
        }

        // Memory and the check stay all or nothing.
        std::map< tstring, std::vector< byte_t > > buffers;
        REQUIRE_THROWS_AS( extractor.extract( archive, buffers ), ZolException );
        REQUIRE( buffers.empty() );
        REQUIRE_THROWS_AS( extractor.test( archive ), ZolException );
    }
}

TEST_CASE( "ZolFileExtractor: Refused entries are left out and every other item and link is restored",
           "[zolextractor][links]" ) {
    const Scene scene;
    // Five entries must fail: two by their own path, "alias/f.txt" for going through a link, "out"
    // for its target, and "hard" because nothing called "missing" exists. Good entries stand
    // between and after them to show that extraction goes on.
    const ZolException exception = scene.refusal( { { "ok1", Kind::File, "one" },
                                                    { "../evil", Kind::File, "evil" },
                                                    { "ok2", Kind::File, "two" },
                                                    { "/absolute", Kind::File, "absolute" },
                                                    { "real", Kind::Folder },
                                                    { "alias", Kind::Symlink, "real" },
                                                    { "alias/f.txt", Kind::File, "through" },
                                                    { "out", Kind::Symlink, "../.." },
                                                    { "hard", Kind::Hardlink, "missing" },
                                                    { "ok3", Kind::File, "three" },
                                                    { "real/in.txt", Kind::File, "in" } } );

    const std::error_code outside = make_error_code( ZolError::ItemPathOutsideOutputDirectory );
    REQUIRE( exception.code() == ZolError::ExtractionFailed );
    // The expected order is plain byte order: "." comes before "/", and both come before the
    // letters.
    REQUIRE( sorted( exception.failedFiles() ) ==
             FailedFiles{ { "../evil", outside },
                          { "/absolute", make_error_code( ZolError::ItemHasAbsolutePath ) },
                          { "alias/f.txt", outside },
                          { "hard", make_error_code( OperationResult::Unavailable ) },
                          { "out", outside } } );
    REQUIRE_THAT( std::string{ exception.what() }, Catch::Matchers::Contains( "5 items" ) );
    REQUIRE( read_text_file( scene.outDir / "ok1" ) == "one" );
    REQUIRE( read_text_file( scene.outDir / "ok2" ) == "two" );
    REQUIRE( read_text_file( scene.outDir / "ok3" ) == "three" );
    REQUIRE( fs::read_symlink( scene.outDir / "alias" ) == "real" );
    REQUIRE( read_text_file( scene.outDir / "real" / "in.txt" ) == "in" );
    // Had the entry been written through "alias", it would have appeared here in "real".
    REQUIRE_FALSE( fs::exists( scene.outDir / "real" / "f.txt" ) );
    REQUIRE_FALSE( fs::exists( fs::symlink_status( scene.outDir / "out" ) ) );
    // "../evil" seen from the output folder is this path in the scratch folder.
    REQUIRE_FALSE( fs::exists( scene.scratch.path() / "evil" ) );
    // Writing in.txt changes the folder's time after its own entry was read, so the stored time
    // has to be set once the contents are finished.
    REQUIRE( status_of( scene.outDir / "real" ).st_mtime == kCraftedTarTime );
}

TEST_CASE( "ZolFileExtractor: An entry through a link of the archive is refused and the link kept",
           "[zolextractor][links]" ) {
    const Scene scene;
    const ZolException exception = scene.refusal(
        { { "real", Kind::Folder }, { "alias", Kind::Symlink, "real" }, { "alias/f.txt", Kind::File, "through" } } );

    REQUIRE( exception.code() == ZolError::ItemPathOutsideOutputDirectory );
    REQUIRE( exception.failedFiles() == FailedFiles{ { "alias/f.txt", exception.code() } } );
    // The message has to name the link in the way as well as the item, since the item's path alone
    // looks as if it lies inside the output.
    REQUIRE_THAT( std::string{ exception.what() },
                  Catch::Matchers::Contains( "'alias/f.txt'" ) &&
                      Catch::Matchers::Contains( "symbolic link 'alias'" ) );
    REQUIRE( fs::read_symlink( scene.outDir / "alias" ) == "real" );
    REQUIRE( fs::is_empty( scene.outDir / "real" ) );
}

TEST_CASE( "ZolFileExtractor: Restored symbolic links keep their stored time", "[zolextractor][links]" ) {
    const Scene scene;
    scene.extract( { { "data.txt", Kind::File, "data" }, { "link", Kind::Symlink, "data.txt" } } );
    REQUIRE( S_ISLNK( status_of( scene.outDir / "link" ).st_mode ) );
    // status_of does not follow links, so this is the time of the link itself and not that of
    // data.txt.
    REQUIRE( status_of( scene.outDir / "link" ).st_mtime == kCraftedTarTime );
}

TEST_CASE( "ZolFileExtractor: Extracted folders keep owner read, write and search", "[zolextractor]" ) {
    // Each of these modes lacks at least the owner's search bit. Applied at once, they would keep
    // an ordinary user from creating anything inside the folder.
    const unsigned storedMode = GENERATE( 0644U, 0444U, 0U, 0070U );

    DYNAMIC_SECTION( "A folder stored with mode 0" << std::oct << storedMode ) {
        const Scene scene;
        scene.extract( { { "folder", Kind::Folder, "", storedMode },
                         { "folder/inner", Kind::Folder, "", storedMode },
                         { "folder/inner/file.txt", Kind::File, "inside" } } );

        // With a mask of 022, mode 0070 becomes 0050 and then 0750, 0444 becomes 0744, and 0
        // becomes 0700. The owner's three bits are added after the mask, so the mask cannot remove
        // them.
        const mode_t expected = ( ( storedMode & ~current_umask() ) | 0700U ) & 0777U;
        REQUIRE( ( status_of( scene.outDir / "folder" ).st_mode & 0777U ) == expected );
        REQUIRE( ( status_of( scene.outDir / "folder" / "inner" ).st_mode & 0777U ) == expected );
        REQUIRE( read_text_file( scene.outDir / "folder" / "inner" / "file.txt" ) == "inside" );
    }
}

TEST_CASE( "ZolFileExtractor: Hard links are linked to their extracted target", "[zolextractor][links]" ) {
    const Scene scene;
    // The three links reach their target in different ways: by its plain path, by a path with "."
    // in it, and through "copy.txt", which is itself a hard link.
    scene.extract( { { "folder", Kind::Folder },
                     { "folder/data.txt", Kind::File, "content", 0600 },
                     { "copy.txt", Kind::Hardlink, "folder/data.txt" },
                     { "folder/again.txt", Kind::Hardlink, "folder/./data.txt" },
                     { "chained.txt", Kind::Hardlink, "copy.txt" } } );

    const fs::path target = scene.outDir / "folder" / "data.txt";
    for ( const fs::path link : { "copy.txt", "folder/again.txt", "chained.txt" } ) {
        INFO( "Link: " << link );
        REQUIRE( same_file( scene.outDir / link, target ) );
    }
    REQUIRE( read_text_file( scene.outDir / "chained.txt" ) == "content" );
    // The file's own name and the three links make four names for one file.
    REQUIRE( status_of( target ).st_nlink == 4 );
}

TEST_CASE( "ZolFileExtractor: Hard links to targets that were not extracted are refused", "[zolextractor][links]" ) {
    struct BadHardLink {
        const char* target;
        std::error_code code;
        const char* reason;
    };
    const std::error_code unavailable = make_error_code( OperationResult::Unavailable );
    // GENERATE_COPY is needed because the table uses the local variable unavailable, which plain
    // GENERATE does not capture.
    const auto bad = GENERATE_COPY( values< BadHardLink >(
        { { "/etc/passwd", make_error_code( ZolError::ItemHasAbsolutePath ), "" },
          { "../outside.txt", make_error_code( ZolError::ItemPathOutsideOutputDirectory ), "" },
          { "missing.txt", unavailable, "is not in the archive" },
          { "mine.txt", unavailable, "is not in the archive" },
          { "later.txt", unavailable, "was not extracted before it" },
          { "link", make_error_code( ZolError::UnsupportedOperation ), "is a symbolic link" } } ) );

    DYNAMIC_SECTION( "A hard link to " << bad.target ) {
        const Scene scene;
        // This file and "mine.txt" exist on disk, so a check for mere existence would let both
        // links be made. Neither was extracted from the archive, and that is what counts.
        std::ofstream( scene.scratch.path() / "outside.txt" ) << "outside";
        fs::create_directories( scene.outDir );
        std::ofstream( scene.outDir / "mine.txt" ) << "mine";

        // "later.txt" follows the hard link that names it, so it is in the archive but not yet
        // extracted, which calls for a different reason than a name that never appears.
        const ZolException exception = scene.refusal( { { "data.txt", Kind::File, "data" },
                                                        { "link", Kind::Symlink, "data.txt" },
                                                        { "hard", Kind::Hardlink, bad.target },
                                                        { "later.txt", Kind::File, "later" },
                                                        { "last", Kind::Symlink, "data.txt" } } );

        REQUIRE( exception.code() == bad.code );
        const std::string message = exception.what();
        REQUIRE_THAT( message, Catch::Matchers::Contains( "'hard'" ) && Catch::Matchers::Contains( bad.target ) &&
                                   Catch::Matchers::Contains( bad.reason ) );
        REQUIRE( exception.failedFiles() == FailedFiles{ { "hard", bad.code } } );
        REQUIRE_FALSE( fs::exists( fs::symlink_status( scene.outDir / "hard" ) ) );
        // A count of one shows that no second name was made for the file, under whatever name.
        REQUIRE( status_of( scene.scratch.path() / "outside.txt" ).st_nlink == 1 );
        REQUIRE( status_of( scene.outDir / "mine.txt" ).st_nlink == 1 );
        REQUIRE( read_text_file( scene.outDir / "later.txt" ) == "later" );
        REQUIRE( fs::read_symlink( scene.outDir / "last" ) == "data.txt" );
    }
}

TEST_CASE( "ZolFileExtractor: Files spread over many deep folders land in their own folders", "[zolextractor]" ) {
    std::vector< TarEntry > entries;
    constexpr int kFolders = 150;
    // In the second round each folder is needed again after 149 others, so it must be found anew
    // and hold both files.
    for ( int round = 0; round < 2; ++round ) {
        for ( int folder = 0; folder < kFolders; ++folder ) {
            // Folder 9 gives "top/2/f9/a/b", since 9 % 7 is 2. The same path followed by the round
            // becomes the content, so a file in the wrong folder does not match.
            const std::string name = "top/" + std::to_string( folder % 7 ) + "/f" + std::to_string( folder ) + "/a/b";
            entries.push_back( { name + "/file" + std::to_string( round ), Kind::File, name + std::to_string( round ) } );
        }
    }
    const Scene scene;
    scene.extract( entries );

    for ( const auto& entry : entries ) {
        REQUIRE( read_text_file( scene.outDir / entry.path ) == entry.content );
    }
}

namespace {

// How an extraction ended, as text that can cross from a child process: "ok", or the code's
// category and value followed by one "path category value" line per failed file.
std::string outcome_text( const std::function< void() >& extraction ) {
    std::ostringstream text;
    try {
        extraction();
        text << "ok\n";
    } catch ( const ZolException& exception ) {
        text << exception.code().category().name() << ' ' << exception.code().value() << '\n';
        for ( const auto& failed : exception.failedFiles() ) {
            text << failed.first << ' ' << failed.second.category().name() << ' ' << failed.second.value() << '\n';
        }
    } catch ( const std::exception& exception ) {
        // Runs in the forked child, where an escaping exception would unwind into the child's copy
        // of the test runner. It is therefore turned into text, which cannot equal an expected
        // outcome.
        text << "other " << exception.what() << '\n';
    }
    return text.str();
}

// Builds the expected text in the same layout as the function above, so the two must be changed
// together. On Linux, EFBIG for b_big gives "system 27" and then "b_big system 27".
std::string outcome_text( const std::error_code& code, const FailedFiles& failedFiles ) {
    std::ostringstream text;
    text << code.category().name() << ' ' << code.value() << '\n';
    for ( const auto& failed : failedFiles ) {
        text << failed.first << ' ' << failed.second.category().name() << ' ' << failed.second.value() << '\n';
    }
    return text.str();
}

// The outcome of the extraction run in a child process whose files may not grow past the limit
// (the signal that the limit raises is ignored, so writes fail with EFBIG instead).
std::string outcome_under_file_size_limit( rlim_t limit, const std::function< void() >& extraction ) {
    int channel[ 2 ];
    // Made before the fork so that parent and child share both ends.
    REQUIRE( ::pipe( channel ) == 0 );
    const pid_t child = ::fork();
    REQUIRE( child >= 0 );
    if ( child == 0 ) {
        ::close( channel[ 0 ] );
        std::signal( SIGXFSZ, SIG_IGN );
        // The hard limit is lowered too, and an ordinary process cannot raise it again, so this
        // has to happen in a child that ends afterwards.
        const struct rlimit fileLimit { limit, limit };
        const std::string text = ::setrlimit( RLIMIT_FSIZE, &fileLimit ) == 0 ? outcome_text( extraction ) : "no limit\n";
        // The limit applies to files and not to the pipe, so the report still gets through. The
        // child then leaves by _exit, without running the exit handlers it copied from the test
        // program.
        const bool sent = ::write( channel[ 1 ], text.data(), text.size() ) == static_cast< ssize_t >( text.size() );
        ::_exit( sent ? 0 : 1 );
    }
    ::close( channel[ 1 ] );
    std::string text;
    char chunk[ 4096 ];
    // read returns 0 only when every writing end is closed, which is why the parent closed its own
    // above. Reading comes before waitpid, because a child blocked on a full pipe would never
    // exit.
    for ( ssize_t count; ( count = ::read( channel[ 0 ], chunk, sizeof( chunk ) ) ) > 0; ) {
        text.append( chunk, static_cast< std::size_t >( count ) );
    }
    ::close( channel[ 0 ] );
    int status = 0;
    REQUIRE( ::waitpid( child, &status, 0 ) == child );
    // A child killed by a signal has no exit code, so this is asked first. Exit code 1 in the next
    // check means the report was not sent in full.
    REQUIRE( WIFEXITED( status ) );
    REQUIRE( WEXITSTATUS( status ) == 0 );
    return text;
}

std::vector< byte_t > seven_zip_of( const std::vector< std::pair< std::string, std::string > >& files ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    std::vector< std::vector< byte_t > > contents;
    // As in zip_with_damage, the contents stay in place and alive until the archive is written.
    contents.reserve( files.size() );
    ZolArchiveWriter writer{ lib, ZolFormat::SevenZip };
    for ( const auto& file : files ) {
        contents.emplace_back( file.second.begin(), file.second.end() );
        writer.addFile( contents.back(), file.first );
    }
    std::vector< byte_t > archive;
    writer.compressTo( archive );
    return archive;
}

std::vector< std::string > entry_names( const fs::path& folder ) {
    std::vector< std::string > names;
    for ( const auto& entry : fs::directory_iterator( folder ) ) {
        names.push_back( entry.path().filename().string() );
    }
    // Directory iteration has no fixed order, so the names are sorted to be comparable. Folders
    // are listed too, but not what they contain.
    std::sort( names.begin(), names.end() );
    return names;
}

} // namespace

TEST_CASE( "ZolFileExtractor: An item that cannot be written is named and the others are written",
           "[zolextractor][write_errors]" ) {
    // Against the limit of 100 KiB used below, the 400 KiB file is too large and its neighbours
    // fit. The large one is in the middle, so an item after the failure is checked as well.
    const std::vector< std::pair< std::string, std::string > > files{
        { "a_small1", "first small file" }, { "b_big", std::string( 400 * 1024, 'b' ) }, { "c_small2", "second small file" } };
    const bool fromTar = GENERATE( true, false );

    DYNAMIC_SECTION( ( fromTar ? "A tar" : "A 7z" ) ) {
        const ScratchDirectory scratch{ "test_zolfileextractor" };
        std::vector< TarEntry > entries;
        for ( const auto& file : files ) {
            entries.push_back( { file.first, Kind::File, file.second } );
        }
        const std::vector< byte_t > archive = fromTar ? make_tar( entries ) : seven_zip_of( files );
        const fs::path outDir = scratch.path() / "out";

        // The library is loaded inside the lambda, and so in the child. Assertions are left to the
        // parent, which compares the text that comes back.
        const std::string outcome = outcome_under_file_size_limit( 100 * 1024, [ & ] {
            const ZoltaLibrary lib{ sevenzip_lib_path() };
            ZolMemExtractor{ lib, fromTar ? ZolFormat::Tar : ZolFormat::SevenZip }.extract( archive, outDir.string() );
        } );

        const std::error_code tooLarge{ EFBIG, std::system_category() };
        REQUIRE( outcome == outcome_text( tooLarge, { { "b_big", tooLarge } } ) );
        // The exact list shows that neither a cut-off "b_big" nor a temporary file stays behind.
        REQUIRE( entry_names( outDir ) == std::vector< std::string >{ "a_small1", "c_small2" } );
        REQUIRE( read_text_file( outDir / "a_small1" ) == files[ 0 ].second );
        REQUIRE( read_text_file( outDir / "c_small2" ) == files[ 2 ].second );
    }
}

TEST_CASE( "ZolFileExtractor: A damaged item after a refused one is named too", "[zolextractor]" ) {
    const ScratchDirectory scratch{ "test_zolfileextractor" };
    fs::create_directories( scratch.path() / "in" / "sub" );
    const std::string text = "the only file";
    const std::vector< byte_t > content( text.begin(), text.end() );
    std::vector< byte_t > archive;
    {
        const ZoltaLibrary lib{ sevenzip_lib_path() };
        ZolArchiveWriter writer{ lib, ZolFormat::SevenZip };
        writer.addDirectory( ( scratch.path() / "in" / "sub" ).string() );
        writer.addFile( content, "a.txt" );
        // A 7z archive starts with a header of 32 bytes and the packed data follows it, hence the
        // index 32 below.
        writer.compressTo( archive );
    }
    // The first byte of the packed data, an invalid chunk kind: the whole block is unreadable.
    archive.at( 32 ) = 0x7F;
    const fs::path outDir = scratch.path() / "out";
    fs::create_directories( outDir );
    // A regular file already has the name of the archive's folder "sub", so that item fails first
    // for a reason of its own, apart from the damage to a.txt.
    std::ofstream( outDir / "sub" ) << "a file where the folder goes";

    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ZolException exception =
        failure_of( [ & ] { ZolMemExtractor{ lib, ZolFormat::SevenZip }.extract( archive, outDir.string() ); } );

    const FailedFiles failedFiles = sorted( exception.failedFiles() );
    REQUIRE( failedFiles.size() == 2 );
    REQUIRE( failedFiles[ 0 ] == FailedFiles::value_type{ "a.txt", make_error_code( OperationResult::DataError ) } );
    // Only the name is checked; the code for the blocked folder is left open.
    REQUIRE( failedFiles[ 1 ].first == "sub" );
    REQUIRE_FALSE( fs::exists( outDir / "a.txt" ) );
}

TEST_CASE( "ZolFileExtractor: An encrypted item without its password is named and the plain items are written",
           "[zolextractor][passwords]" ) {
    const ScratchDirectory scratch{ "test_zolfileextractor" };
    const fs::path archive = scratch.path() / "mixed.zip";
    // Each file is added by a separate run of 7z, because a password applies to everything added
    // in that run. Only b.txt gets one.
    for ( const char* name : { "a.txt", "b.txt", "c.txt" } ) {
        std::ofstream( scratch.path() / name ) << "text of " << name;
        std::vector< std::string > arguments{ "a", "-tzip", archive.string(), ( scratch.path() / name ).string() };
        if ( std::string{ name } == "b.txt" ) {
            // AES: ZipCrypto's one check byte lets about one wrong password in 256 through,
            // which then fails as a damaged item instead of a wrong password.
            arguments.emplace_back( "-psecret" );
            arguments.emplace_back( "-mem=AES256" );
        }
        REQUIRE( run_7z( arguments ).exitCode == 0 );
        fs::remove( scratch.path() / name );
    }
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const auto outcome = [ & ]( const std::string& password ) {
        ZolFileExtractor extractor{ lib, ZolFormat::Zip };
        // An empty text stands for a run in which setPassword is not called at all.
        if ( !password.empty() ) {
            extractor.setPassword( password );
        }
        // The password is part of the folder's name, giving "outwrong" for "wrong", so one run
        // cannot find files written by another.
        const fs::path outDir = scratch.path() / ( "out" + password );
        const ZolException exception = failure_of( [ & ] { extractor.extract( archive.string(), outDir.string() ); } );
        REQUIRE( exception.failedFiles().size() == 1 );
        REQUIRE( exception.failedFiles().front().first == "b.txt" );
        REQUIRE( folder_contents( outDir ) ==
                 std::map< std::string, std::string >{ { "a.txt", "text of a.txt" }, { "c.txt", "text of c.txt" } } );
        return exception.code();
    };

    const std::error_code withWrongPassword = outcome( "wrong" );
    // Asks only that both runs end with the same code; which code it is stays open.
    REQUIRE( outcome( "" ) == withWrongPassword );
}

namespace {

// An archive in memory read as a stream; each read that reaches past the mark runs the action
// first (which may throw, failing that read).
class MarkedBuffer final : public std::streambuf {
  public:
    // Keeps a reference to the bytes, so the vector must outlive the buffer and must not change
    // while it is read.
    MarkedBuffer( const std::vector< byte_t >& bytes, std::size_t mark, std::function< void() > action )
        : mBytes{ bytes }, mMark{ mark }, mAction{ std::move( action ) } {}

  protected:
    int_type underflow() override {
        if ( mPosition >= mBytes.size() ) {
            return traits_type::eof();
        }
        // Runs again on each refill that starts at or after the mark, not just once. When the
        // action throws, std::istream catches it and sets badbit, so the reader sees a failed
        // read.
        if ( mPosition >= mMark ) {
            mAction();
        }
        // No area may span the mark, or the bytes after it would be handed out without the action.
        // With 100 bytes and a mark of 40, the first refill gives 0 to 40, and the next runs the
        // action and gives 40 to 100.
        const std::size_t end = mPosition < mMark ? std::min( mMark, mBytes.size() ) : mBytes.size();
        // setg takes pointers to non-const char, although nothing in this class writes through
        // them.
        char* const begin = const_cast< char* >( reinterpret_cast< const char* >( mBytes.data() ) );
        setg( begin + mPosition, begin + mPosition, begin + end );
        mPosition = end;
        return traits_type::to_int_type( *gptr() );
    }

    pos_type seekoff( off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode /*which*/ ) override {
        // mPosition is the end of the current area, so the unread part has to be subtracted. With
        // the area 0 to 40 and 10 characters read, that is 40 - 30 = 10.
        const auto current = static_cast< off_type >( mPosition - static_cast< std::size_t >( egptr() - gptr() ) );
        const off_type origin = direction == std::ios_base::beg   ? 0
                                : direction == std::ios_base::cur ? current
                                                                  : static_cast< off_type >( mBytes.size() );
        const off_type target = origin + offset;
        // A negative target is refused and leaves the position as it was. One past the end is
        // accepted, and the next read then reports the end of the data.
        if ( target < 0 ) {
            return pos_type( off_type( -1 ) );
        }
        // Dropping the area forces the next read through underflow, which starts at the new
        // position and checks the mark again. Otherwise the reader would go on with the old
        // characters.
        setg( nullptr, nullptr, nullptr );
        mPosition = static_cast< std::size_t >( target );
        return pos_type( target );
    }

    // Needed because the base class's version just reports failure, and seeking to an absolute
    // position comes through here.
    pos_type seekpos( pos_type position, std::ios_base::openmode which ) override {
        return seekoff( off_type( position ), std::ios_base::beg, which );
    }

  private:
    const std::vector< byte_t >& mBytes;
    std::size_t mPosition = 0;
    std::size_t mMark;
    std::function< void() > mAction;
};

// Where the data of the crafted tar's entry at the index begins.
std::size_t tar_data_offset( const std::vector< TarEntry >& entries, std::size_t index ) {
    std::size_t offset = 0;
    // Runs up to and including the index: every entry adds a header of 512 bytes, but the wanted
    // entry's own data is not added. A 5-byte file followed by entry 1 gives 512 + 512 + 512 =
    // 1536.
    for ( std::size_t entry = 0; entry <= index; ++entry ) {
        offset += 512;
        if ( entry < index && entries[ entry ].kind == Kind::File ) {
            // Rounds up to whole blocks of 512 by integer division: 5 bytes take 512, 512 take
            // 512, and an empty file takes none.
            offset += ( entries[ entry ].content.size() + 511 ) / 512 * 512;
        }
    }
    return offset;
}

} // namespace

TEST_CASE( "ZolFileExtractor: When reading the archive fails, every item not written is named and old files stay",
           "[zolextractor][read_errors]" ) {
    const std::vector< TarEntry > entries{ { "a.txt", Kind::File, "first" },
                                           { "b.txt", Kind::File, std::string( 64 * 1024, 'b' ) },
                                           { "c.txt", Kind::File, "third" } };
    const std::vector< byte_t > archive = make_tar( entries );
    const ScratchDirectory scratch{ "test_zolfileextractor" };
    const fs::path outDir = scratch.path() / "out";
    fs::create_directories( outDir );
    // An older file with the name of the item that fails halfway, which must not be lost to the
    // incomplete new one.
    std::ofstream( outDir / "b.txt" ) << "old content";

    // Opening the archive reads past the mark too: only the reads of the extraction fail.
    const auto failWhileExtracting = [ &outDir ] {
        // a.txt appears only once extraction is under way, which sets its reads apart from those
        // made while opening the archive.
        if ( fs::exists( outDir / "a.txt" ) ) {
            throw std::runtime_error( "the disk holding the archive failed" );
        }
    };
    // The data of b.txt starts at 1536, so the mark is at 34304, halfway through its 64 KiB.
    MarkedBuffer buffer{ archive, tar_data_offset( entries, 1 ) + 32 * 1024, failWhileExtracting };
    std::istream stream{ &buffer };
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ZolException exception =
        failure_of( [ & ] { ZolStreamExtractor{ lib, ZolFormat::Tar }.extract( stream, outDir.string() ); } );

    INFO( exception.what() );
    const std::error_code readFailure = make_hresult_code( E_FAIL );
    // Two items are named, yet the code is the read failure itself and not ExtractionFailed, since
    // a single cause stopped them both.
    REQUIRE( exception.code() == readFailure );
    REQUIRE( sorted( exception.failedFiles() ) == FailedFiles{ { "b.txt", readFailure }, { "c.txt", readFailure } } );
    // No "c.txt" and no temporary file may appear: the list holds just the finished item and the
    // older file.
    REQUIRE( entry_names( outDir ) == std::vector< std::string >{ "a.txt", "b.txt" } );
    REQUIRE( read_text_file( outDir / "a.txt" ) == "first" );
    REQUIRE( read_text_file( outDir / "b.txt" ) == "old content" );
}

TEST_CASE( "ZolFileExtractor: Files and folders are private until they are complete", "[zolextractor][modes]" ) {
    // "dir/sub" has no entry of its own and is made only as a parent, so its final mode has to
    // come from a default and not from the archive.
    const std::vector< TarEntry > entries{ { "done.txt", Kind::File, "complete", 0644 },
                                           { "dir", Kind::Folder, "", 0755 },
                                           { "dir/sub/big.bin", Kind::File, std::string( 1 << 20, 'x' ), 0644 } };
    const std::vector< byte_t > archive = make_tar( entries );
    const ScratchDirectory scratch{ "test_zolfileextractor" };
    const fs::path outDir = scratch.path() / "out";
    std::map< std::string, unsigned > modesMidway;
    const auto modesBelow = [ &outDir ] {
        std::map< std::string, unsigned > modes{ { ".", status_of( outDir ).st_mode & 07777U } };
        for ( const auto& entry : fs::recursive_directory_iterator( outDir ) ) {
            const std::string path = entry.path().lexically_relative( outDir ).string();
            // The name used while the file is being written is not assumed: any path that starts
            // with "dir/sub/" gets the same key, so the maps from midway and from the end can be
            // compared.
            modes[ path.rfind( "dir/sub/", 0 ) == 0 ? "dir/sub/<file>" : path ] = status_of( entry.path() ).st_mode & 07777U;
        }
        return modes;
    };

    // Opening the archive reads past the mark too: only a read while the file is written counts.
    const auto whileWriting = [ & ] {
        // Takes one snapshot, on the first read past the mark that finds something in "dir/sub".
        // The map being empty means that none has been taken yet.
        if ( modesMidway.empty() && fs::exists( outDir / "dir" / "sub" ) && !fs::is_empty( outDir / "dir" / "sub" ) ) {
            modesMidway = modesBelow();
        }
    };
    // The data of the third entry starts at 2048: three headers and one block for "complete", as
    // the folder has no data. The mark lies 512 KiB further on, in the middle of the file.
    MarkedBuffer buffer{ archive, tar_data_offset( entries, 2 ) + ( 1 << 19 ), whileWriting };
    std::istream stream{ &buffer };
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    ZolStreamExtractor{ lib, ZolFormat::Tar }.extract( stream, outDir.string() );

    const unsigned umaskBits = current_umask();
    // The finished file already has its stored mode less the mask, while the open file and the
    // folders around it are still closed to group and others.
    REQUIRE( modesMidway == std::map< std::string, unsigned >{ { ".", 0700U },
                                                               { "done.txt", 0644U & ~umaskBits },
                                                               { "dir", 0700U },
                                                               { "dir/sub", 0700U },
                                                               { "dir/sub/<file>", 0600U } } );
    // With a mask of 022 the folders end at 0755 and the files at 0644. The output folder and
    // "dir/sub" start from 0777, having no stored mode.
    REQUIRE( modesBelow() == std::map< std::string, unsigned >{ { ".", ( 0777U & ~umaskBits ) | 0700U },
                                                                { "done.txt", 0644U & ~umaskBits },
                                                                { "dir", ( 0755U & ~umaskBits ) | 0700U },
                                                                { "dir/sub", ( 0777U & ~umaskBits ) | 0700U },
                                                                { "dir/sub/<file>", 0644U & ~umaskBits } } );
}

TEST_CASE( "ZolFileExtractor: Symbolic links keep their target as the archive holds it", "[zolextractor][links]" ) {
    struct LinkCase {
        const char* path;
        const char* target;
        bool restored; // else refused: its target passes through a link of the archive
    };
    // The refused targets would end up inside the output folder, but they pass through the link
    // "up". Shortening "up/.." as text would hide that, as would the last target, which leaves the
    // output folder and comes back by its name "out".
    const auto link = GENERATE( values< LinkCase >( { { "link", "./x", true },
                                                      { "link", "a//b", true },
                                                      { "link", "a/../x", true },
                                                      { "a/link", "..", true },
                                                      { "link", "up/..", false },
                                                      { "link", "up/b", false },
                                                      { "a/link", "../up/../x", false },
                                                      { "link", "../out/up/../x", false } } ) );

    DYNAMIC_SECTION( link.path << " to " << link.target ) {
        const Scene scene;
        const std::vector< TarEntry > entries{ { "x", Kind::File, "x" },
                                               { "a", Kind::Folder },
                                               { "a/b", Kind::File, "b" },
                                               { "up", Kind::Symlink, "a" },
                                               { link.path, Kind::Symlink, link.target } };
        if ( link.restored ) {
            scene.extract( entries );
            // Compared as text on purpose: as paths, "a//b" and "a/b" are equal, and a tidied
            // target would go unnoticed.
            REQUIRE( fs::read_symlink( scene.outDir / link.path ).string() == link.target );
        } else {
            const ZolException exception = scene.refusal( entries );
            REQUIRE( exception.failedFiles() ==
                     FailedFiles{ { link.path, make_error_code( ZolError::ItemPathOutsideOutputDirectory ) } } );
            REQUIRE_FALSE( fs::exists( fs::symlink_status( scene.outDir / link.path ) ) );
        }
        REQUIRE( fs::read_symlink( scene.outDir / "up" ) == "a" );
    }
}

TEST_CASE( "ZolFileExtractor: An output folder holding a zero byte is refused before anything is written",
           "[zolextractor][paths]" ) {
    using namespace std::string_literals;
    const ScratchDirectory scratch{ "test_zolfileextractor" };
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const std::vector< byte_t > content{ 'd', 'a', 't', 'a' };
    ZolArchiveWriter writer{ lib, ZolFormat::Tar };
    writer.addFile( content, "a.txt" );
    std::vector< byte_t > archive;
    writer.compressTo( archive );
    // What lies before the zero byte would be the folder written to.
    const tstring outDir = to_tstring( scratch.path() / "out" ) + "\0x"s;

    const ZolMemExtractor extractor{ lib, ZolFormat::Tar };
    const ZolException exception = failure_of( [ & ] { extractor.extract( archive, outDir ); } );

    REQUIRE( exception.code() == make_error_code( ZolError::InvalidOutputPath ) );
    REQUIRE( exception.failedFiles().size() == 1 );
    // The name is compared over its full length, including the zero byte and the "x" after it. The
    // s suffix on the literal above keeps them, where a plain literal would end at the zero byte.
    REQUIRE( exception.failedFiles().front().first == outDir );
    // Looks for the shortened name, the folder that a call taking the path only up to its zero
    // byte would have made.
    REQUIRE_FALSE( fs::exists( scratch.path() / "out" ) );
}
