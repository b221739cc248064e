/*
 * Puts the editor and the writer into awkward surroundings: blocked volume names, archives changed
 * by another program, leftovers of a killed process, symbolic links, an archive that cannot be
 * reopened and unusual spellings of item names. Most cases write an archive with write_archive,
 * disturb the folder, then run applyChanges or compressTo and compare names and bytes with a
 * snapshot. A commit has to replace everything or nothing, and a failed one must keep its pending
 * changes for another try. Compression is off and the long texts are incompressible, so the length
 * of a text decides how many volumes a set has.
 */
#include <catch2/catch.hpp>

#include "sevenzip_cli.hpp"
#include "test_content.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolarchiveeditor.hpp>
#include <zolta/zolarchivereader.hpp>
#include <zolta/zolarchivewriter.hpp>
#include <zolta/zolerrorcode.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zoltalibrary.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace zolta;
using namespace zolta::test;

namespace {

using Contents = std::map< std::string, std::string >;

// With stored content, a text of 30000 bytes gives two volumes, one of 50000 gives three and one
// of 90000 gives five.
constexpr std::uint64_t kVolumeSize = 20000;

// Every file of the folder (not below it) with its bytes.
Contents files_of( const fs::path& directory ) {
    // The map sorts by name, so two snapshots can be compared whatever order the directory is read
    // in.
    Contents files;
    for ( const auto& entry : fs::directory_iterator( directory ) ) {
        // Folders are left out, so a folder that blocks a volume name does not disturb a
        // comparison with a snapshot taken before it was made.
        if ( entry.is_regular_file() ) {
            files[ entry.path().filename().string() ] = read_text_file( entry.path() );
        }
    }
    return files;
}

// Writes the given names and contents as a new archive. A volume size of 0 gives a single file;
// otherwise the files are called after the archive with ".001", ".002" and so on added.
void write_archive( const ZoltaLibrary& lib,
                    const ZolInOutFormat& format,
                    const fs::path& archive,
                    const Contents& files,
                    std::uint64_t volumeSize = 0 ) {
    // All buffers are in place before the first one is handed over, and they are destroyed after
    // the writer. A reference to one of them therefore stays valid through compressTo.
    std::vector< std::vector< byte_t > > buffers;
    for ( const auto& file : files ) {
        buffers.push_back( as_bytes( file.second ) );
    }
    ZolArchiveWriter writer{ lib, format };
    // Without compression the size of the archive follows from the contents, and the tests count
    // on certain numbers of volumes.
    writer.setCompressionLevel( ZolCompressionLevel::None );
    writer.setVolumeSize( volumeSize );
    // Both loops walk the same unchanged map, so the index pairs each buffer with its own name.
    std::size_t index = 0;
    for ( const auto& file : files ) {
        writer.addFile( buffers[ index++ ], file.first );
    }
    writer.compressTo( to_tstring( archive ) );
}

} // namespace

// The new set needs one more volume than the old one, and the place of that volume is blocked. The
// commit fails on it and must leave the two old volumes as they were.
TEST_CASE( "ZolArchiveEditor: A set of volumes is replaced whole or not at all", "[zolarchiveeditor]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_zolarchiveeditor_faults" };
    const fs::path firstVolume = scratch.path() / "set.7z.001";
    const Contents original{ { "old.txt", incompressible_text( 30000, 1 ) } };
    write_archive( lib, ZolFormat::SevenZip, scratch.path() / "set.7z", original, kVolumeSize );
    // 30000 bytes fill the first volume with 20000 and leave the rest and the headers for the
    // second.
    REQUIRE( sorted_entry_names( scratch.path() ) == std::vector< std::string >{ "set.7z.001", "set.7z.002" } );
    const Contents formerVolumes = files_of( scratch.path() );

    // The third volume's place is taken by a folder that is not empty: no volume can move there,
    // whoever runs this.
    const fs::path blocker = scratch.path() / "set.7z.003";
    fs::create_directories( blocker / "inside" );
    const std::string added = incompressible_text( 30000, 2 );
    const std::vector< byte_t > addedBytes = as_bytes( added );

    ZolArchiveEditor editor{ lib, to_tstring( firstVolume ), ZolFormat::SevenZip };
    // Stored again, the two texts make 60000 bytes and no longer fit into two volumes, so the new
    // set has to reach the blocked name.
    editor.setCompressionLevel( ZolCompressionLevel::None );
    editor.addFile( addedBytes, "added.txt" );
    REQUIRE_THROWS_AS( editor.applyChanges(), ZolException );
    REQUIRE( files_of( scratch.path() ) == formerVolumes );
    // "set.7z.003" is the blocking folder here, not a volume. A temporary folder left by the
    // failed commit would show up as a fourth name.
    REQUIRE( sorted_entry_names( scratch.path() ) == std::vector< std::string >{ "set.7z.001", "set.7z.002", "set.7z.003" } );
    REQUIRE( library_read_back( lib, firstVolume, ZolFormat::SevenZip ) == original );

    // The pending change is still there for a second try.
    fs::remove_all( blocker );
    // Nothing is queued again: the addition made before the failure has to be carried out now.
    editor.applyChanges();
    REQUIRE( library_read_back( lib, firstVolume, ZolFormat::SevenZip ) ==
             Contents{ { "old.txt", original.at( "old.txt" ) }, { "added.txt", added } } );
    REQUIRE( cli_tests_ok( firstVolume ) );
}

// The same rule for the writer, which builds the new set from scratch and not from an opened
// archive.
TEST_CASE( "ZolArchiveWriter: A new set of volumes over an old one is written whole or not at all", "[zolarchivewriter]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_zolarchiveeditor_faults" };
    const fs::path set = scratch.path() / "set.7z";
    const Contents original{ { "old.txt", incompressible_text( 30000, 3 ) } };
    write_archive( lib, ZolFormat::SevenZip, set, original, kVolumeSize );
    const Contents formerVolumes = files_of( scratch.path() );
    fs::create_directories( scratch.path() / "set.7z.003" / "inside" );

    // 50000 bytes need three volumes, so the third one meets the folder made above after the
    // places of the first two have already been dealt with or checked.
    REQUIRE_THROWS_AS( write_archive( lib, ZolFormat::SevenZip, set, { { "new.txt", incompressible_text( 50000, 4 ) } }, kVolumeSize ),
                       ZolException );
    REQUIRE( files_of( scratch.path() ) == formerVolumes );
    REQUIRE( sorted_entry_names( scratch.path() ) == std::vector< std::string >{ "set.7z.001", "set.7z.002", "set.7z.003" } );
    REQUIRE( library_read_back( lib, scratch.path() / "set.7z.001", ZolFormat::SevenZip ) == original );
}

TEST_CASE( "ZolArchiveEditor: An archive changed by another program after it was opened is not overwritten",
           "[zolarchiveeditor]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_zolarchiveeditor_faults" };
    const fs::path archive = scratch.path() / "shared.7z";
    write_archive( lib, ZolFormat::SevenZip, archive, { { "mine.txt", "mine" } } );
    // The file that the editor opened waits under this name while another one stands in its place.
    const fs::path opened = scratch.path() / "opened.7z";

    ZolArchiveEditor editor{ lib, to_tstring( archive ), ZolFormat::SevenZip };
    editor.renameItem( "mine.txt", "renamed.txt" );

    // Another program adds a file: a copy of the archive takes its place, then grows.
    fs::rename( archive, opened );
    // The rename keeps the opened file itself, just under another name, while the copy is a
    // different file with the same bytes. That is why moving the first one back later is enough to
    // make the update possible again.
    fs::copy_file( opened, archive );
    write_text_file( scratch.path() / "theirs.txt", "theirs" );
    REQUIRE( run_7z( { "a", "-bd", "-y", archive.string(), ( scratch.path() / "theirs.txt" ).string() } ).exitCode == 0 );
    const std::string newer = read_text_file( archive );

    try {
        editor.applyChanges();
        FAIL( "the archive changed since it was opened" );
    } catch ( const ZolException& error ) {
        // The code alone could stand for other reasons not to update, so the message is checked
        // for the change as well.
        REQUIRE( error.code() == make_error_code( ZolError::CannotUpdateArchive ) );
        REQUIRE( std::string{ error.what() }.find( "changed since it was opened" ) != std::string::npos );
    }
    // The comparison is with the newer bytes: the other program's work is what must not be lost.
    REQUIRE( read_text_file( archive ) == newer );
    REQUIRE( library_read_back( lib, archive, ZolFormat::SevenZip ) == Contents{ { "mine.txt", "mine" }, { "theirs.txt", "theirs" } } );

    // Once the file that was opened is back, the pending change goes through.
    fs::rename( opened, archive );
    editor.applyChanges();
    // Moving the opened file back replaced the newer one, so "theirs.txt" is gone and just the
    // renamed item is left.
    REQUIRE( library_read_back( lib, archive, ZolFormat::SevenZip ) == Contents{ { "renamed.txt", "mine" } } );
}

TEST_CASE( "ZolArchiveEditor: A set of volumes of which any volume changed after it was opened is not overwritten",
           "[zolarchiveeditor]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_zolarchiveeditor_faults" };
    const fs::path set = scratch.path() / "set.7z";
    // Stored in volumes of 20000 bytes, 90000 bytes fill four and leave 10000 and the headers for
    // a fifth. So 5 is the last volume and 6 the first free number.
    const Contents original{ { "old.txt", incompressible_text( 90000, 5 ) } };
    const fs::path other = scratch.path() / "other";
    fs::create_directory( other );
    // The second set differs in the seed of its text, not in the length. Its volume 2 is as large
    // as ours, so the size alone cannot give the exchange away.
    write_archive( lib, ZolFormat::SevenZip, other / "set.7z", { { "old.txt", incompressible_text( 90000, 6 ) } }, kVolumeSize );

    // One way to disturb the set: the text names it in a failure report, the function carries it
    // out.
    struct Change {
        const char* what;
        std::function< void() > make;
    };
    // The number is put after two zeros, so 5 gives "set.7z.005". This holds for the numbers 1 to
    // 9.
    const auto volume = [ & ]( const fs::path& directory, int number ) {
        return directory / ( "set.7z.00" + std::to_string( number ) );
    };
    // Another program's volume in place of one of ours.
    const auto replace_volume = [ & ]( int number ) {
        // Without overwrite_existing, copy_file would report an error, since the volume is already
        // there.
        fs::copy_file( volume( other, number ), volume( scratch.path(), number ), fs::copy_options::overwrite_existing );
    };
    // The changes reach a volume in the middle, the last one, a missing one and an extra one. A
    // check of the first volume alone would overlook all four.
    const std::vector< Change > changes{
        { "volume 2 replaced", [ & ] { replace_volume( 2 ); } },
        { "the last volume replaced", [ & ] { replace_volume( 5 ); } },
        { "the last volume removed", [ & ] { fs::remove( volume( scratch.path(), 5 ) ); } },
        { "a volume added", [ & ] { write_text_file( volume( scratch.path(), 6 ), "theirs" ); } } };
    for ( const Change& change : changes ) {
        INFO( "Change: " << change.what );
        write_archive( lib, ZolFormat::SevenZip, set, original, kVolumeSize );
        // The table of changes relies on exactly five volumes, so this is made sure of before the
        // set is opened.
        REQUIRE( fs::exists( volume( scratch.path(), 5 ) ) );
        REQUIRE_FALSE( fs::exists( volume( scratch.path(), 6 ) ) );

        // The set is opened between writing and disturbing it, so the editor has seen the state
        // that the change then departs from.
        ZolArchiveEditor editor{ lib, to_tstring( volume( scratch.path(), 1 ) ), ZolFormat::SevenZip };
        editor.renameItem( "old.txt", "renamed.txt" );
        change.make();
        // The snapshot is taken after the change, because the refused update has to keep the
        // disturbed state and not bring back the earlier one.
        const Contents changed = files_of( scratch.path() );
        try {
            editor.applyChanges();
            FAIL( "the set changed since it was opened" );
        } catch ( const ZolException& error ) {
            REQUIRE( error.code() == make_error_code( ZolError::CannotUpdateArchive ) );
        }
        REQUIRE( files_of( scratch.path() ) == changed );
        // The volumes are removed so that the next round starts with a clean set. The "other"
        // folder is not in the snapshot and stays as the source for later replacements.
        for ( const auto& file : changed ) {
            fs::remove( scratch.path() / file.first );
        }
    }
}

TEST_CASE( "ZolArchiveEditor: The former volumes that a killed commit left aside stay through later updates",
           "[zolarchiveeditor]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_zolarchiveeditor_faults" };
    const fs::path set = scratch.path() / "set.7z";
    write_archive( lib, ZolFormat::SevenZip, set, { { "old.txt", incompressible_text( 30000, 7 ) } }, kVolumeSize );
    // As a process killed while it moved the volumes of a new set into place leaves them.
    const fs::path leftFolder = scratch.path() / ".set.7z.Xy12Zw";
    // After such an interruption the file "0" can be the one copy left of the old first volume, so
    // clearing the folder away as an ordinary leftover would lose data.
    fs::create_directories( leftFolder / "set.7z.former" );
    write_text_file( leftFolder / "set.7z.former" / "0", "former first volume" );
    write_text_file( leftFolder / "set.7z.002", "new second volume" );
    const std::vector< byte_t > added = as_bytes( "added" );

    {
        // The block ends the editor's life before the writer turns to the same set.
        ZolArchiveEditor editor{ lib, to_tstring( scratch.path() / "set.7z.001" ), ZolFormat::SevenZip };
        editor.renameItem( "old.txt", "renamed.txt" );
        editor.applyChanges();
    }
    ZolArchiveWriter writer{ lib, ZolFormat::SevenZip };
    // An edit, an update by the writer and a wholly new set follow one another, so each way of
    // committing gets its chance to disturb the leftovers.
    writer.setUpdateMode( UpdateMode::Update );
    writer.setVolumeSize( kVolumeSize );
    writer.addFile( added, "added.txt" );
    writer.compressTo( to_tstring( set ) );
    write_archive( lib, ZolFormat::SevenZip, set, { { "fresh.txt", "fresh" } }, kVolumeSize );

    REQUIRE( files_of( leftFolder / "set.7z.former" ) == Contents{ { "0", "former first volume" } } );
    REQUIRE( files_of( leftFolder ) == Contents{ { "set.7z.002", "new second volume" } } );
    // The short text fits into one volume, so the second volume of the former set has to go, while
    // the folder with the dot has to stay.
    REQUIRE( sorted_entry_names( scratch.path() ) == std::vector< std::string >{ ".set.7z.Xy12Zw", "set.7z.001" } );
}

// Replacing a file by moving a new one to the given path would turn the link into a plain file.
// The new archive has to go where the link points and take over the old file's permissions and
// owner.
TEST_CASE( "ZolArchiveWriter: Writing through a symbolic link replaces the file it names", "[zolarchivewriter]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_zolarchiveeditor_faults" };
    const fs::path target = scratch.path() / "real" / "kept.7z";
    const fs::path link = scratch.path() / "link.7z";
    fs::create_directories( target.parent_path() );
    write_archive( lib, ZolFormat::SevenZip, target, { { "first.txt", "first" } } );
    // The link text is relative and is resolved from the folder of the link. The same text is
    // expected back at the end.
    fs::create_symlink( fs::path{ "real" } / "kept.7z", link );
    // These permissions (0640) differ from the 0644 that a new file gets under the common umask of
    // 022, so kept permissions can be told from fresh ones.
    fs::permissions( target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read );
    // Only the superuser may give the file away, and then the new file must keep that owner.
    const bool givenAway = ::geteuid() == 0 && ::chown( target.c_str(), 4321, 4321 ) == 0;

    // Each section fills this in with what it should have written; the checks after the sections
    // are shared by all three.
    Contents expected;
    SECTION( "A new archive" ) {
        write_archive( lib, ZolFormat::SevenZip, link, { { "second.txt", "second" } } );
        expected = { { "second.txt", "second" } };
    }
    SECTION( "An update" ) {
        const std::vector< byte_t > second = as_bytes( "second" );
        ZolArchiveWriter writer{ lib, ZolFormat::SevenZip };
        // Append keeps "first.txt", which shows that the old archive was read through the link
        // too.
        writer.setUpdateMode( UpdateMode::Append );
        writer.addFile( second, "second.txt" );
        writer.compressTo( to_tstring( link ) );
        expected = { { "first.txt", "first" }, { "second.txt", "second" } };
    }
    SECTION( "An edit" ) {
        ZolArchiveEditor editor{ lib, to_tstring( link ), ZolFormat::SevenZip };
        editor.renameItem( "first.txt", "renamed.txt" );
        editor.applyChanges();
        expected = { { "renamed.txt", "first" } };
    }
    REQUIRE( fs::is_symlink( link ) );
    REQUIRE( fs::read_symlink( link ) == fs::path{ "real" } / "kept.7z" );
    REQUIRE( library_read_back( lib, target, ZolFormat::SevenZip ) == expected );
    REQUIRE( fs::status( target ).permissions() == ( fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read ) );
    if ( givenAway ) {
        struct stat status {};
        REQUIRE( ::stat( target.c_str(), &status ) == 0 );
        REQUIRE( status.st_uid == 4321u );
        REQUIRE( status.st_gid == 4321u );
    }
    // Both folders are listed, since a temporary folder could be left beside the link as well as
    // beside the real file.
    REQUIRE( sorted_entry_names( scratch.path() ) == std::vector< std::string >{ "link.7z", "real" } );
    REQUIRE( sorted_entry_names( target.parent_path() ) == std::vector< std::string >{ "kept.7z" } );
}

// Once the new archive is in place the update counts as done. A failure to open it again must not
// be reported as a failed update, because the caller would then take the old archive to be still
// there.
TEST_CASE( "ZolArchiveEditor: Changes on disk are reported as done even when the archive cannot be opened again",
           "[zolarchiveeditor]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_zolarchiveeditor_faults" };
    // The engine takes an empty tar only under a ".tar" name: once its one item is deleted, this
    // archive cannot be opened again.
    const fs::path archive = scratch.path() / "box.dat";
    write_archive( lib, ZolFormat::Tar, archive, { { "only.txt", "only" } } );

    ZolArchiveEditor editor{ lib, to_tstring( archive ), ZolFormat::Tar };
    editor.deleteItem( "only.txt" );
    REQUIRE_NOTHROW( editor.applyChanges() );
    // An empty tar is blocks of zeros.
    const std::string emptied = read_text_file( archive );
    // all_of is true for an empty range, so an empty file has to be ruled out first.
    REQUIRE_FALSE( emptied.empty() );
    REQUIRE( std::all_of( emptied.begin(), emptied.end(), []( char byte ) { return byte == '\0'; } ) );

    // Every later call either works or says why it cannot.
    REQUIRE_THROWS_AS( editor.deleteItem( 0 ), ZolException );
    REQUIRE_THROWS_AS( editor.renameItem( "only.txt", "other.txt" ), ZolException );
    // With no readable archive behind it, applyChanges has to throw and not return as though there
    // were nothing to do.
    REQUIRE_THROWS_AS( editor.applyChanges(), ZolException );

    // Once the file can be read again, the editor carries on with it.
    write_archive( lib, ZolFormat::Tar, archive, { { "next.txt", "next" } } );
    // No new editor is made: this call has to notice that the file can be read again and find the
    // item in its new contents.
    editor.renameItem( "next.txt", "renamed.txt" );
    editor.applyChanges();
    REQUIRE( library_read_back( lib, archive, ZolFormat::Tar ) == Contents{ { "renamed.txt", "next" } } );
}

TEST_CASE( "ZolArchiveWriter: In update mode a new item replaces the item its name stands for, however it is spelled",
           "[zolarchivewriter][zolarchiveeditor][names]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_zolarchiveeditor_faults" };
    const std::vector< byte_t > newBytes = as_bytes( "new" );
    // The spelling is the name given to addFile; the other member is the existing item that it has
    // to replace.
    struct Case {
        tstring spelling;
        std::string replaced;
    };
    // A "." part and an empty part are dropped, and ".." takes away the part before it: "dir/../a"
    // becomes "a", and "x//a" becomes "x/a".
    const std::vector< Case > cases{ { "./a", "a" }, { "dir/../a", "a" }, { "x/./a", "x/a" }, { "x//a", "x/a" } };

    // Four formats, four spellings and two ways of updating give 32 rounds, each with an archive
    // of its own.
    for ( const ZolInOutFormat* format : { &ZolFormat::SevenZip, &ZolFormat::Zip, &ZolFormat::Tar, &ZolFormat::Wim } ) {
        for ( const Case& testCase : cases ) {
            for ( const bool byEditor : { false, true } ) {
                INFO( "Extension: " << format->extension() << ", name: " << testCase.spelling
                                    << ( byEditor ? ", by the editor" : ", by the writer" ) );
                const fs::path archive = scratch.path() / ( std::string{ "update" } + format->extension() );
                write_archive( lib, *format, archive, { { "a", "old a" }, { "x/a", "old x/a" } } );
                // The expectation starts from what the library reads back and not from the map
                // written above, so anything that a format lists in addition is compared as well.
                Contents expected = library_read_back( lib, archive, *format );
                // A map holds one entry per name and could hide a duplicate, so the number of
                // items is compared separately at the end.
                const std::uint32_t itemsCount = ZolArchiveReader{ lib, to_tstring( archive ), *format }.itemsCount();
                if ( byEditor ) {
                    ZolArchiveEditor editor{ lib, to_tstring( archive ), *format };
                    editor.addFile( newBytes, testCase.spelling );
                    editor.applyChanges();
                } else {
                    ZolArchiveWriter writer{ lib, *format };
                    writer.setUpdateMode( UpdateMode::Update );
                    writer.addFile( newBytes, testCase.spelling );
                    writer.compressTo( to_tstring( archive ) );
                }
                // Makes sure that the item was there with its old text before the update. at()
                // throws if the name is missing, whereas the assignment below would quietly add
                // it.
                REQUIRE( expected.at( testCase.replaced ).substr( 0, 3 ) == "old" );
                expected[ testCase.replaced ] = "new";
                REQUIRE( library_read_back( lib, archive, *format ) == expected );
                REQUIRE( ZolArchiveReader{ lib, to_tstring( archive ), *format }.itemsCount() == itemsCount );
                // Without this the next round would find an archive of the same name already in
                // place.
                fs::remove( archive );
            }
        }
    }
}
