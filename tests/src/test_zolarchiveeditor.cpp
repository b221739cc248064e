/*
 * Builds small archives with the writer, changes them through ZolArchiveEditor and checks the
 * result with two readers, the 7z command line and the library itself. Renames, updates, deletions
 * and additions are collected in the editor and reach the disk when applyChanges runs, so the
 * tests can spoil the conditions between those two steps. When applyChanges throws, the archive
 * must keep its former bytes, and the success cases also look for leftover temporary folders.
 * Archives and extracted copies live in a scratch directory, and the folder that make_archive
 * fills is part of the directory listings compared later.
 */
#include <catch2/catch.hpp>

#include "file_permissions.hpp"
#include "sevenzip_cli.hpp"
#include "test_content.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolarchiveeditor.hpp>
#include <zolta/zolarchivewriter.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zoltalibrary.hpp>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace zolta;
using namespace zolta::test;

namespace {

// The format is held by reference, so the object passed in has to outlive the struct. The name
// serves as the section title.
struct EditableFormat {
    const char* name;
    const ZolInOutFormat& format;
};

using Contents = std::map< std::string, std::string >;

// An archive holding "alpha.txt", "beta.txt" and "docs/gamma.txt" ("docs" being a folder item).
fs::path make_archive( const ZoltaLibrary& lib,
                       const ZolInOutFormat& format,
                       const fs::path& directory,
                       const tstring& password = {} ) {
    // This folder is left in place after the call, which is why later listings expect "input"
    // beside the archive.
    const fs::path input = directory / "input";
    fs::create_directories( input / "docs" );
    write_text_file( input / "alpha.txt", "alpha content" );
    write_text_file( input / "beta.txt", "beta content" );
    write_text_file( input / "docs" / "gamma.txt", "gamma content" );
    const fs::path archive = directory / ( std::string{ "edited" } + format.extension() );
    ZolArchiveWriter writer{ lib, format };
    // The true asks for encrypted headers too, so that even the item names need the password.
    if ( !password.empty() ) {
        writer.setPassword( password, true );
    }
    writer.addFile( to_tstring( input / "alpha.txt" ) );
    writer.addFile( to_tstring( input / "beta.txt" ) );
    // The map goes from the path on disk to the name in the archive. The folder becomes an item of
    // its own, so the archive holds four items: two files, "docs" and "docs/gamma.txt".
    writer.addItems( std::map< tstring, tstring >{ { to_tstring( input / "docs" ), "docs" } } );
    writer.compressTo( to_tstring( archive ) );
    return archive;
}

// Gives bare names, without going into subfolders. The order of a directory_iterator is
// unspecified, so callers compare without regard to order.
std::vector< fs::path > entries_of( const fs::path& directory ) {
    std::vector< fs::path > names;
    for ( const auto& entry : fs::directory_iterator( directory ) ) {
        names.push_back( entry.path().filename() );
    }
    return names;
}

} // namespace

// Catch2 runs the body again for each format and each inner section, so every combination starts
// from a newly built archive in its own scratch directory.
TEST_CASE( "ZolArchiveEditor: Renaming, updating, deleting and adding items", "[zolarchiveeditor]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    auto testFormat = GENERATE( as< EditableFormat >(),
                                EditableFormat{ "7Z", ZolFormat::SevenZip },
                                EditableFormat{ "ZIP", ZolFormat::Zip },
                                EditableFormat{ "TAR", ZolFormat::Tar },
                                EditableFormat{ "WIM", ZolFormat::Wim } );

    DYNAMIC_SECTION( "Format: " << testFormat.name ) {
        const ScratchDirectory scratch{ "test_zolarchiveeditor" };
        const fs::path archive = make_archive( lib, testFormat.format, scratch.path() );
        // The buffers and the stream are declared before the editor and so outlive it, whether or
        // not it copies what it is given.
        const std::vector< byte_t > newBeta = as_bytes( "beta, second edition" );
        const std::vector< byte_t > added = as_bytes( "a brand new item" );
        std::istringstream streamed{ "gamma from a stream" };

        ZolArchiveEditor editor{ lib, to_tstring( archive ), testFormat.format };
        SECTION( "By path" ) {
            editor.renameItem( "alpha.txt", "renamed/alpha.txt" );
            editor.updateItem( "beta.txt", newBeta );
            // The stream is handed over here and its text must turn up after applyChanges, beside
            // an update from a buffer in the same run.
            editor.updateItem( "docs/gamma.txt", streamed );
            editor.addFile( added, "added.txt" );
            editor.applyChanges();

            REQUIRE( cli_tests_ok( archive ) );
            REQUIRE( library_read_back( lib, archive, testFormat.format ).at( "renamed/alpha.txt" ) == "alpha content" );
            // Folders show up as names with empty content. No call added "renamed": extracting
            // "renamed/alpha.txt" makes that folder on disk.
            REQUIRE( cli_extract( archive, scratch.path() / "x" ) == Contents{ { "renamed", "" },
                                                                                { "renamed/alpha.txt", "alpha content" },
                                                                                { "beta.txt", "beta, second edition" },
                                                                                { "docs", "" },
                                                                                { "docs/gamma.txt", "gamma from a stream" },
                                                                                { "added.txt", "a brand new item" } } );
        }
        SECTION( "Deleting, then editing the reopened archive" ) {
            editor.deleteItem( "docs/gamma.txt" );
            editor.deleteItem( "alpha.txt" );
            // The same editor goes on after this call, so it has to switch from the archive it
            // opened to the one it has just written.
            editor.applyChanges();
            REQUIRE( cli_tests_ok( archive ) );
            // Deleting the last file of "docs" leaves the folder item itself in place.
            REQUIRE( cli_extract( archive, scratch.path() / "x1" ) ==
                     Contents{ { "beta.txt", "beta content" }, { "docs", "" } } );

            // The indices are those of the archive as it is now.
            editor.renameItem( "beta.txt", "docs/beta.txt" );
            editor.applyChanges();
            // Each extraction gets a folder of its own, since files left from "x1" would otherwise
            // mix with the second result.
            REQUIRE( cli_extract( archive, scratch.path() / "x2" ) ==
                     Contents{ { "docs", "" }, { "docs/beta.txt", "beta content" } } );
        }
        SECTION( "A new item with the path of an old one replaces it" ) {
            // The update mode is not set here: replacing an item of the same path is what the
            // default mode, Update, does.
            editor.addFile( added, "beta.txt" );
            editor.applyChanges();
            REQUIRE( cli_extract( archive, scratch.path() / "x" ) == Contents{ { "alpha.txt", "alpha content" },
                                                                                { "beta.txt", "a brand new item" },
                                                                                { "docs", "" },
                                                                                { "docs/gamma.txt", "gamma content" } } );
        }
        SECTION( "Appending keeps both items of the same path" ) {
            editor.setUpdateMode( UpdateMode::Append );
            editor.addFile( added, "beta.txt" );
            editor.applyChanges();
            // Extraction could not show this, because two items of one path end up in the same
            // file on disk. The listing is counted instead.
            const std::vector< std::string > paths = cli_item_values( archive, "Path" );
            REQUIRE( std::count( paths.begin(), paths.end(), "beta.txt" ) == 2 );
        }
        // The temporary directories (".<archive name>.XXXXXX") are gone.
        for ( const auto& name : entries_of( scratch.path() ) ) {
            // The names the test makes itself ("input", the archive, the extraction folders) do
            // not begin with a dot, so a dot would point to a leftover.
            REQUIRE( to_tstring( name ).front() != '.' );
        }
    }
}

// One missing input has to fail the whole update, although the rename queued beside it could have
// been carried out.
TEST_CASE( "ZolArchiveEditor: A failed update leaves the original archive as it was", "[zolarchiveeditor]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_zolarchiveeditor" };
    const fs::path archive = make_archive( lib, ZolFormat::SevenZip, scratch.path() );
    // All the bytes are kept, so that a rewritten archive with equal items would still count as a
    // change.
    const std::string original = read_text_file( archive );
    const fs::path replacement = scratch.path() / "replacement.txt";
    write_text_file( replacement, "will be gone" );

    ZolArchiveEditor editor{ lib, to_tstring( archive ), ZolFormat::SevenZip };
    editor.renameItem( "alpha.txt", "first.txt" );
    // This overload takes the path of a file on disk. The file is read when the changes are
    // applied, so removing it after this call makes applyChanges fail and not updateItem.
    editor.updateItem( "beta.txt", to_tstring( replacement ) );
    fs::remove( replacement );

    // A try block is used because the message and the list of failed files are examined too. FAIL
    // throws a type of Catch2's own, which the handler below does not catch.
    try {
        editor.applyChanges();
        FAIL( "the update should have failed" );
    } catch ( const ZolException& error ) {
        // A position of 0 means that the message begins with this text; more may follow.
        REQUIRE( std::string{ error.what() }.find( "Error while compressing files" ) == 0 );
        REQUIRE( error.failedFiles().size() == 1u );
        REQUIRE( error.failedFiles().front().first == to_tstring( replacement ) );
    }
    REQUIRE( read_text_file( archive ) == original );
    // The replacement was removed above, so a further name here would be something that the failed
    // update left behind.
    REQUIRE_THAT( entries_of( scratch.path() ),
                  Catch::UnorderedEquals( std::vector< fs::path >{ "input", archive.filename() } ) );

    // The pending changes stay: once the input is back the same editor succeeds.
    write_text_file( replacement, "back again" );
    editor.applyChanges();
    // "alpha content" under "first.txt" shows that the rename queued before the failure was kept
    // along with the update.
    REQUIRE( cli_extract( archive, scratch.path() / "x" ) == Contents{ { "first.txt", "alpha content" },
                                                                        { "beta.txt", "back again" },
                                                                        { "docs", "" },
                                                                        { "docs/gamma.txt", "gamma content" } } );
}

TEST_CASE( "ZolArchiveEditor: A folder that cannot be written to keeps the original", "[zolarchiveeditor]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_zolarchiveeditor" };
    const fs::path folder = scratch.path() / "locked";
    fs::create_directories( folder );
    const fs::path archive = make_archive( lib, ZolFormat::Zip, folder );
    const std::string original = read_text_file( archive );

    // The archive is opened while the folder is still in order, so the failure in both sections
    // comes from writing the new archive.
    ZolArchiveEditor editor{ lib, to_tstring( archive ), ZolFormat::Zip };
    editor.deleteItem( 0 );
    // This one binds the superuser too: the editor still reads the archive it opened, but the new
    // archive's folder is a regular file now.
    SECTION( "The folder's place is taken by a regular file" ) {
        const fs::path movedFolder = scratch.path() / "moved";
        fs::rename( folder, movedFolder );
        write_text_file( folder, "not a folder" );
        REQUIRE_THROWS_AS( editor.applyChanges(), ZolException );
        // The real folder goes back to its old path, because the checks after the sections look
        // for the archive there.
        fs::remove( folder );
        fs::rename( movedFolder, folder );
    }
    SECTION( "The folder has no write permission" ) {
        // Read and execute permission stay, so the archive can still be reached, but no new entry
        // can be made in the folder. Permission bits do not hold back the superuser, hence the
        // helper around the call.
        fs::permissions( folder, fs::perms::owner_read | fs::perms::owner_exec );
        REQUIRE_THROWS_AS( run_bound_by_file_permissions( [ &editor ] { editor.applyChanges(); } ), ZolException );
        // Removing entries from a folder needs write permission on it, so it is given back before
        // any clean-up.
        fs::permissions( folder, fs::perms::owner_all );
    }
    REQUIRE( read_text_file( archive ) == original );
    REQUIRE_THAT( entries_of( folder ), Catch::UnorderedEquals( std::vector< fs::path >{ "input", archive.filename() } ) );
}

TEST_CASE( "ZolArchiveEditor: Edits of encrypted archives keep the encryption", "[zolarchiveeditor]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_zolarchiveeditor" };
    const fs::path archive = make_archive( lib, ZolFormat::SevenZip, scratch.path(), "s3same" );

    ZolArchiveEditor editor{ lib, to_tstring( archive ), ZolFormat::SevenZip, "s3same" };
    // A password given to the constructor leaves header encryption off, as the last test case
    // shows. It is set again with true so that the rewritten archive hides its names too.
    editor.setPassword( "s3same", true );
    editor.renameItem( "alpha.txt", "omega.txt" );
    editor.applyChanges();

    // Listing without a password has to fail: that is the sign that the names are still encrypted,
    // and not just the contents.
    REQUIRE( run_7z( { "l", to_tstring( archive ) } ).exitCode != 0 );
    REQUIRE( cli_tests_ok( archive, "s3same" ) );
    REQUIRE( cli_extract( archive, scratch.path() / "x", "s3same" ) == Contents{ { "omega.txt", "alpha content" },
                                                                                  { "beta.txt", "beta content" },
                                                                                  { "docs", "" },
                                                                                  { "docs/gamma.txt", "gamma content" } } );
    // The extra parentheses keep the commas inside the braces from splitting the macro's argument.
    REQUIRE_THROWS_AS( ( ZolArchiveEditor{ lib, to_tstring( archive ), ZolFormat::SevenZip } ), ZolException );
}

TEST_CASE( "ZolArchiveEditor: Requests that cannot be met are refused and change nothing", "[zolarchiveeditor]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_zolarchiveeditor" };
    const fs::path archive = make_archive( lib, ZolFormat::SevenZip, scratch.path() );
    const std::string original = read_text_file( archive );
    ZolArchiveEditor editor{ lib, to_tstring( archive ), ZolFormat::SevenZip };
    const std::vector< byte_t > content = as_bytes( "unused" );

    REQUIRE( editor.updateMode() == UpdateMode::Update );
    // None and false are both refused, and the check that follows shows that a refused call leaves
    // the former mode in force.
    REQUIRE_THROWS_AS( editor.setUpdateMode( UpdateMode::None ), ZolException );
    REQUIRE_THROWS_AS( editor.setUpdateMode( false ), ZolException );
    REQUIRE( editor.updateMode() == UpdateMode::Update );

    // Runs a request and compares the whole error code. Two codes are equal when both value and
    // category match, so a library error cannot pass for a standard one.
    const auto requireError = []( auto&& action, const std::error_code& expected ) {
        try {
            action();
            FAIL( "the request should have been refused" );
        } catch ( const ZolException& error ) {
            REQUIRE( error.code() == expected );
        }
    };
    // The four items have the indices 0 to 3, so 4 is the first one out of range.
    requireError( [ & ] { editor.renameItem( 4, "x.txt" ); }, make_error_code( ZolError::InvalidIndex ) );
    requireError( [ & ] { editor.deleteItem( 99 ); }, make_error_code( ZolError::InvalidIndex ) );
    // A path that is not found is reported with the same code as a bad index.
    requireError( [ & ] { editor.updateItem( "missing.txt", content ); }, make_error_code( ZolError::InvalidIndex ) );
    requireError( [ & ] { editor.updateItem( "docs", content ); }, make_error_code( ZolError::ItemIsAFolder ) );
    requireError( [ & ] { editor.renameItem( "alpha.txt", "" ); }, std::make_error_code( std::errc::invalid_argument ) );
    // This deletion is accepted but not applied. The item is still in the file, yet a later rename
    // or second deletion of it must be refused.
    editor.deleteItem( "beta.txt" );
    requireError( [ & ] { editor.renameItem( "beta.txt", "again.txt" ); }, make_error_code( ZolError::ItemMarkedAsDeleted ) );
    requireError( [ & ] { editor.deleteItem( "beta.txt" ); }, make_error_code( ZolError::ItemMarkedAsDeleted ) );

    // applyChanges was not called, so even the accepted deletion has not touched the file.
    REQUIRE( read_text_file( archive ) == original );
    REQUIRE_THROWS_AS( ( ZolArchiveEditor{ lib, to_tstring( scratch.path() / "none.7z" ), ZolFormat::SevenZip } ),
                       ZolException );
}

TEST_CASE( "ZolArchiveEditor: The password given at construction is checked like any other", "[zolarchiveeditor]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_zolarchiveeditor" };
    const fs::path archive = make_archive( lib, ZolFormat::Zip, scratch.path() );
    try {
        // The two escaped bytes are the UTF-8 form of an accented letter. The constructor itself
        // has to throw, before FAIL is reached.
        ZolArchiveEditor editor{ lib, to_tstring( archive ), ZolFormat::Zip, "perch\xC3\xA9" };
        FAIL( "a Zip password outside printable ASCII should be refused" );
    } catch ( const ZolException& error ) {
        REQUIRE( error.code() == make_error_code( ZolError::InvalidZipPassword ) );
    }
    // The space and the tilde are the first and last printable ASCII characters, so both ends of
    // the accepted range are covered.
    ZolArchiveEditor editor{ lib, to_tstring( archive ), ZolFormat::Zip, "plain ascii~" };
    REQUIRE( editor.password() == "plain ascii~" );
    REQUIRE_FALSE( editor.cryptHeaders() );
}
