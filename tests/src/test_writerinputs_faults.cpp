/*
 * Checks which inputs, item names and paths the writer, editor and compressor refuse, and that a
 * refusal leaves no trace in the output. Writer cases queue items first and expect the error from
 * compressTo, mostly through require_refused_everywhere, which tries the file, buffer and stream
 * forms on one Outputs object. Editor cases expect the error from the rename or from applyChanges,
 * then read the archive back to show that it is unchanged. Where input is valid, the archive is
 * read back or extracted instead. Scratch directories hold the files, and loops that reuse a path
 * remove what the previous round left there.
 */
#include <catch2/catch.hpp>

#include "crafted_tar.hpp"
#include "sevenzip_cli.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolarchiveeditor.hpp>
#include <zolta/zolarchivereader.hpp>
#include <zolta/zolarchivewriter.hpp>
#include <zolta/zolerrorcode.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zolfilecompressor.hpp>
#include <zolta/zolformat.hpp>
#include <zolta/zoltalibrary.hpp>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace zolta;
using namespace zolta::test;

namespace {

// Not empty, so that a refused write which clears the buffer is noticed as well as one which adds
// to it.
const std::vector< byte_t > kPreviousBytes{ 'o', 'l', 'd' };

// What a refused write left: no archive at the path, the buffer as it was, nothing in the stream.
struct Outputs {
    fs::path file;
    std::vector< byte_t > buffer = kPreviousBytes;
    std::ostringstream stream{};

    void requireUntouched() const {
        // symlink_status does not follow links, so even a dangling link left at the path counts as
        // something written; a plain exists on the path would miss it.
        REQUIRE_FALSE( fs::exists( fs::symlink_status( file ) ) );
        REQUIRE( buffer == kPreviousBytes );
        REQUIRE( stream.str().empty() );
    }
};

// Compares whole strings, so a path holding a zero byte matches only when the bytes after it agree
// too. The second member of the pair is not looked at.
bool has_failed_file( const ZolException& error, const tstring& path ) {
    for ( const auto& failed : error.failedFiles() ) {
        if ( failed.first == path ) {
            return true;
        }
    }
    return false;
}

// Every form of compressTo throws, naming `refused` among its failed files and as `shown` in its
// message, and leaves its output untouched.
void require_refused_everywhere( const ZolArchiveWriter& writer,
                                 Outputs& outputs,
                                 const tstring& refused,
                                 const tstring& shown ) {
    // The lambdas hold references and run below, while writer and outputs are still alive. All
    // three write from the same writer, so a refusal must also leave it able to refuse again.
    const std::vector< std::function< void() > > writes{ [ & ] { writer.compressTo( to_tstring( outputs.file ) ); },
                                                         [ & ] { writer.compressTo( outputs.buffer ); },
                                                         [ & ] { writer.compressTo( outputs.stream ); } };
    for ( const auto& write : writes ) {
        try {
            write();
            // FAIL throws an exception of Catch2's own, not a ZolException, so the handler below
            // does not swallow it.
            FAIL( "The write succeeded" );
        } catch ( const ZolException& error ) {
            INFO( "Error: " << error.what() );
            // An empty `shown` is contained in any message, so for an unnamed item the failed
            // files check below is the one that counts.
            REQUIRE_THAT( error.what(), Catch::Contains( shown ) );
            REQUIRE( has_failed_file( error, refused ) );
        }
    }
    // Checked once after the three attempts, which write to different members of outputs, so one
    // attempt cannot hide what another left.
    outputs.requireUntouched();
}

// For names that the message writes unchanged. Names holding a zero byte need the longer form, as
// the message spells that byte out.
void require_refused_everywhere( const ZolArchiveWriter& writer, Outputs& outputs, const tstring& refused ) {
    require_refused_everywhere( writer, outputs, refused, refused );
}

} // namespace

TEST_CASE( "ZolArchiveReader: An empty tar written to memory opens from a buffer and a stream",
           "[zolarchivereader][zolarchivewriter]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ZolArchiveWriter writer{ lib, ZolFormat::Tar };
    std::vector< byte_t > written;
    writer.compressTo( written );
    REQUIRE_FALSE( written.empty() );
    const std::vector< byte_t > recordOfZeros( 10240, 0 );  // as tar pads an empty archive
    // Pointers avoid copying the two vectors, which outlive the loop. One archive comes from the
    // library itself, the other is nothing but zero bytes, so the contents give no signature to go
    // by and the format is passed explicitly.
    const std::vector< const std::vector< byte_t >* > archives{ &written, &recordOfZeros };

    for ( const std::vector< byte_t >* archive : archives ) {
        INFO( "Size: " << archive->size() );
        const ZolArchiveReader fromBuffer{ lib, *archive, ZolFormat::Tar };
        REQUIRE( fromBuffer.itemsCount() == 0 );
        REQUIRE_NOTHROW( fromBuffer.test() );

        // The iterator pair keeps the whole content; building the string from a char pointer would
        // stop at the first zero byte and leave the second archive empty.
        std::istringstream stream{ std::string( archive->begin(), archive->end() ) };
        const ZolArchiveReader fromStream{ lib, stream, ZolFormat::Tar };
        REQUIRE( fromStream.itemsCount() == 0 );
        REQUIRE_NOTHROW( fromStream.test() );
    }
}

TEST_CASE( "ZolArchiveWriter: A device or FIFO is refused before anything is written, in every format",
           "[zolarchivewriter][inputs]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_writerinputs" };
    const fs::path fifo = scratch.path() / "fifo";
    // The FIFO never gets a writer, so code that opened it for reading in the usual blocking way
    // would hang here instead of failing.
    REQUIRE( ::mkfifo( fifo.c_str(), 0600 ) == 0 );
    auto testFormat = GENERATE( from_range( all_writable_formats() ) );

    // The inputs would fail in different ways if read: /dev/zero never ends, /dev/null looks like
    // an empty file and the FIFO blocks.
    for ( const fs::path& input : { fs::path{ "/dev/zero" }, fs::path{ "/dev/null" }, fifo } ) {
        // Storing links may change how an input is examined, so the refusal is checked with the
        // option off and on.
        for ( const bool storeLinks : { false, true } ) {
            INFO( "Format: " << testFormat.name << ", input: " << input << ", links stored: " << storeLinks );
            ZolArchiveWriter writer{ lib, testFormat.format };
            writer.setStoreSymbolicLinks( storeLinks );
            // Queuing the device must succeed, as the error is expected from compressTo. The
            // stored name differs from the path, which shows that the failed files list holds the
            // source path and not "input.bin".
            writer.addFile( to_tstring( input ), "input.bin" );
            Outputs outputs{ scratch.path() / ( std::string{ "out" } + testFormat.format.extension() ) };
            require_refused_everywhere( writer, outputs, to_tstring( input ) );
        }
    }
}

TEST_CASE( "ZolArchiveWriter: A FIFO found in a folder is refused with the rest of the folder",
           "[zolarchivewriter][inputs]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_writerinputs" };
    const fs::path folder = scratch.path() / "folder";
    fs::create_directory( folder );
    // A readable neighbour of the FIFO: the folder must be refused as a whole, not written with
    // just this file in it.
    write_text_file( folder / "a.txt", "a" );
    REQUIRE( ::mkfifo( ( folder / "fifo" ).c_str(), 0600 ) == 0 );

    // An initializer list cannot hold references, so the formats are listed by address. Their
    // extensions keep the output paths of the rounds apart.
    for ( const ZolInOutFormat* format : { &ZolFormat::SevenZip, &ZolFormat::Zip, &ZolFormat::Tar, &ZolFormat::Wim } ) {
        INFO( "Extension: " << format->extension() );
        ZolArchiveWriter writer{ lib, *format };
        writer.addDirectory( to_tstring( folder ) );
        Outputs outputs{ scratch.path() / ( std::string{ "out" } + format->extension() ) };
        // The path named is that of the FIFO inside the folder, not the folder that was passed to
        // addDirectory.
        require_refused_everywhere( writer, outputs, to_tstring( folder / "fifo" ) );
    }
}

TEST_CASE( "ZolArchiveEditor: A device as an item's new content is refused, the archive left as it was",
           "[zolarchiveeditor][inputs]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_writerinputs" };
    const std::vector< byte_t > content{ 'k', 'e', 'p', 't' };

    for ( const ZolInOutFormat* format : { &ZolFormat::SevenZip, &ZolFormat::Zip, &ZolFormat::Tar, &ZolFormat::Wim } ) {
        INFO( "Extension: " << format->extension() );
        const fs::path archive = scratch.path() / ( std::string{ "edited" } + format->extension() );
        ZolArchiveWriter writer{ lib, *format };
        writer.addFile( content, "kept.txt" );
        writer.compressTo( to_tstring( archive ) );
        // The raw bytes are kept, not the item list, so even a rewrite of the archive with the
        // same items would show up if it changed a byte.
        const std::string before = read_text_file( archive );

        ZolArchiveEditor editor{ lib, to_tstring( archive ), *format };
        // Index 0 is the one item written above. The change is accepted here and the device is
        // refused when applyChanges runs.
        editor.updateItem( 0, tstring{ "/dev/zero" } );
        REQUIRE_THROWS_WITH( editor.applyChanges(), Catch::Contains( "/dev/zero" ) );
        REQUIRE( read_text_file( archive ) == before );
    }
}

TEST_CASE( "ZolArchiveWriter: With links stored, a file replaced by a link after indexing is not read through it",
           "[zolarchivewriter][inputs]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_writerinputs" };
    write_text_file( scratch.path() / "secret.txt", "secret" );

    for ( const ZolInOutFormat* format : { &ZolFormat::SevenZip, &ZolFormat::Zip, &ZolFormat::Tar, &ZolFormat::Wim } ) {
        INFO( "Extension: " << format->extension() );
        const fs::path input = scratch.path() / "plain.txt";
        write_text_file( input, "plain" );
        ZolArchiveWriter writer{ lib, *format };
        writer.setStoreSymbolicLinks( true );
        // The path is a regular file at this moment; the swap below happens between this call and
        // compressTo.
        writer.addFile( to_tstring( input ) );
        // create_symlink fails when the path exists, so the file has to go first. From then on the
        // queued path leads to secret.txt.
        fs::remove( input );
        fs::create_symlink( scratch.path() / "secret.txt", input );

        const fs::path archive = scratch.path() / ( std::string{ "out" } + format->extension() );
        try {
            writer.compressTo( to_tstring( archive ) );
            FAIL( "The write succeeded" );
        } catch ( const ZolException& error ) {
            // The failure is reported for the queued path, not for the target of the link.
            REQUIRE( has_failed_file( error, to_tstring( input ) ) );
        }
        REQUIRE_FALSE( fs::exists( archive ) );
        // Removes the link, not its target. If it stayed, writing "plain" in the next round could
        // go through it into secret.txt.
        fs::remove( input );
    }
}

TEST_CASE( "ZolArchiveWriter: A file name that ends in '/' is refused before anything is written, in every format",
           "[zolarchivewriter][names]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_writerinputs" };
    const std::vector< byte_t > content{ 'd', 'a', 't', 'a' };
    write_text_file( scratch.path() / "file.txt", "data" );
    auto testFormat = GENERATE( from_range( all_writable_formats() ) );

    // Covers a name made of separators alone, a single name with a trailing one and a nested name
    // with one.
    for ( const tstring name : { "/", "//", "b/", "dir/b/" } ) {
        // Content from memory and content from disk are both tried because the error identifies
        // them differently, as `refused` below shows.
        for ( const bool fromBuffer : { true, false } ) {
            INFO( "Format: " << testFormat.name << ", name: " << name << ( fromBuffer ? ", a buffer" : ", a file" ) );
            ZolArchiveWriter writer{ lib, testFormat.format };
            if ( fromBuffer ) {
                writer.addFile( content, name );
            } else {
                writer.addFile( to_tstring( scratch.path() / "file.txt" ), name );
            }
            Outputs outputs{ scratch.path() / ( std::string{ "out" } + testFormat.format.extension() ) };
            // A buffer has no path, so its stored name appears in the failed files; a file on disk
            // is listed under its source path even though its stored name is at fault.
            const tstring refused = fromBuffer ? name : to_tstring( scratch.path() / "file.txt" );
            require_refused_everywhere( writer, outputs, refused );
        }
    }
}

TEST_CASE( "ZolArchiveWriter: An unnamed file is refused where the archive holds several items",
           "[zolarchivewriter][names]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_writerinputs" };
    const std::vector< byte_t > content{ 'd', 'a', 't', 'a' };
    auto testFormat = GENERATE( from_range( all_writable_formats() ) );
    INFO( "Format: " << testFormat.name );

    ZolArchiveWriter writer{ lib, testFormat.format };
    // Accepted here whatever the format; whether the missing name matters is decided on writing.
    writer.addFile( content, "" );
    const fs::path archive = scratch.path() / ( std::string{ "out" } + testFormat.format.extension() );
    // A format that can hold several items needs the name to tell them apart. One without that
    // feature takes the unnamed content.
    if ( testFormat.format.hasFeature( ZolFormatFeature::MultipleFiles ) ) {
        Outputs outputs{ archive };
        // With an empty name the message check matches anything, so the test rests on an empty
        // entry in the failed files and on the untouched outputs.
        require_refused_everywhere( writer, outputs, "" );
    } else {
        writer.compressTo( to_tstring( archive ) );
        const std::vector< std::string > contents{ "data" };
        // Only the contents are compared, which leaves open the name under which the item is read
        // back.
        REQUIRE( values_of( library_read_back( lib, archive, testFormat.format ) ) == contents );
    }
}

TEST_CASE( "ZolArchiveEditor: A file is not renamed to a name that ends in '/'", "[zolarchiveeditor][names]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_writerinputs" };
    const std::vector< byte_t > content{ 'd', 'a', 't', 'a' };

    for ( const ZolInOutFormat* format : { &ZolFormat::SevenZip, &ZolFormat::Zip, &ZolFormat::Tar, &ZolFormat::Wim } ) {
        INFO( "Extension: " << format->extension() );
        const fs::path archive = scratch.path() / ( std::string{ "renamed" } + format->extension() );
        ZolArchiveWriter writer{ lib, *format };
        writer.addFile( content, "a" );
        writer.compressTo( to_tstring( archive ) );

        ZolArchiveEditor editor{ lib, to_tstring( archive ), *format };
        for ( const tstring name : { "b/", "/", "dir/b/" } ) {
            try {
                // Unlike the writer, which refuses at compressTo, the editor refuses the name in
                // this call, before any change is applied.
                editor.renameItem( 0, name );
                FAIL( "The rename was taken" );
            } catch ( const ZolException& error ) {
                // The quotes pin the whole name: a message about 'b/' contains a slash but not '/'
                // between quotes.
                REQUIRE_THAT( error.what(), Catch::Contains( "'" + name + "'" ) );
                REQUIRE( error.code() == make_error_code( ZolError::InvalidItemPath ) );
            }
        }
        // The editor is still usable after the refusals, and applying must not carry out a rename
        // that it rejected: the item is still "a".
        editor.applyChanges();
        const std::map< std::string, std::string > unchanged{ { "a", "data" } };
        REQUIRE( library_read_back( lib, archive, *format ) == unchanged );
    }
}

TEST_CASE( "ZolArchiveWriter: A name that the library's own extraction refuses is refused before anything is written",
           "[zolarchivewriter][names]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_writerinputs" };
    const std::vector< byte_t > content{ 'd', 'a', 't', 'a', '!' };
    const fs::path folder = scratch.path() / "folder";
    fs::create_directories( folder );
    write_text_file( folder / "inner.txt", "inner" );
    auto testFormat = GENERATE( from_range( all_writable_formats() ) );

    using namespace std::string_literals;
    struct Case {
        tstring name;
        tstring shown;  // the name as the message writes it
        bool isFolder;  // the folder stored under the name, else a buffer
    };
    // The s suffix keeps the bytes after \0, which a plain literal would lose on conversion.
    // "a/../../x" enters a, leaves it and climbs one level above the root, while "dir/.." ends at
    // the root itself. The lone dot is looked for in quotes, as any full stop in the message would
    // match it otherwise.
    const std::vector< Case > cases{ { "x\0y"s, "x\\0y", false },
                                     { "\0"s, "\\0", false },
                                     { "d/\0"s, "d/\\0", false },
                                     { "..", "..", false },
                                     { "../x", "../x", false },
                                     { "a/../../x", "a/../../x", false },
                                     { "dir/..", "dir/..", false },
                                     { ".", "'.'", false },
                                     { "/abs", "/abs", false },
                                     { "/abs/x", "/abs/x", false },
                                     { "../up", "../up", true },
                                     { "f\0g"s, "f\\0g", true },
                                     { "/abs", "/abs", true } };
    for ( const Case& testCase : cases ) {
        // A format without MultipleFiles is skipped for folder cases, so it goes through the
        // buffer cases alone.
        if ( testCase.isFolder && !testFormat.format.hasFeature( ZolFormatFeature::MultipleFiles ) ) {
            continue;
        }
        INFO( "Format: " << testFormat.name << ", name: " << testCase.shown << ( testCase.isFolder ? ", a folder" : "" ) );
        ZolArchiveWriter writer{ lib, testFormat.format };
        if ( testCase.isFolder ) {
            // The map goes from source path to stored name, so a harmless folder on disk gets the
            // name under test.
            writer.addItems( std::map< tstring, tstring >{ { to_tstring( folder ), testCase.name } } );
        } else {
            writer.addFile( content, testCase.name );
        }
        Outputs outputs{ scratch.path() / ( std::string{ "out" } + testFormat.format.extension() ) };
        // As with files, a folder is listed by its source path and a buffer by its stored name;
        // for "../up" the failed entry is therefore the path of the folder, while the message
        // shows "../up".
        const tstring refused = testCase.isFolder ? to_tstring( folder ) : testCase.name;
        require_refused_everywhere( writer, outputs, refused, testCase.shown );
        // require_refused_everywhere checks the message and the failed files but not the error
        // code, so one more write is made for that.
        REQUIRE_THROWS_MATCHES( writer.compressTo( outputs.buffer ),
                                ZolException,
                                Catch::Predicate< ZolException >( []( const ZolException& error ) {
                                    return error.code() == make_error_code( ZolError::InvalidItemPath );
                                } ) );
    }
}

TEST_CASE( "ZolArchiveEditor: An item is not renamed to a name that the library's own extraction refuses",
           "[zolarchiveeditor][names]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_writerinputs" };
    const fs::path input = scratch.path() / "input";
    // The folder stays empty. It is there so that the renames are tried on a folder item as well
    // as on the file "a".
    fs::create_directories( input / "dir" );
    write_text_file( input / "a", "data" );

    using namespace std::string_literals;
    for ( const ZolInOutFormat* format : { &ZolFormat::SevenZip, &ZolFormat::Zip, &ZolFormat::Tar, &ZolFormat::Wim } ) {
        INFO( "Extension: " << format->extension() );
        const fs::path archive = scratch.path() / ( std::string{ "renamed" } + format->extension() );
        ZolArchiveWriter writer{ lib, *format };
        writer.addItems( std::vector< tstring >{ to_tstring( input / "a" ), to_tstring( input / "dir" ) } );
        writer.compressTo( to_tstring( archive ) );
        // Taken before the editor opens the archive, as the state that it must still have after
        // all the refused renames.
        const std::map< std::string, std::string > before = library_read_back( lib, archive, *format );

        ZolArchiveEditor editor{ lib, to_tstring( archive ), *format };
        for ( const tstring itemPath : { "a", "dir" } ) {
            const bool isFolder = itemPath == "dir";
            const std::vector< tstring > names{ "x\0y"s, "..", "../x", "a/../../x", "/abs", "dir/..", "." };
            for ( const tstring& name : names ) {
                if ( isFolder && ( name == "dir/.." || name == "." ) ) {
                    continue;  // a folder there is the output folder itself, which extraction skips
                }
                // Printing through c_str stops at the zero byte, so "x\0y" appears as x; the size
                // of 3 bytes tells it from a real "x".
                INFO( "Item: " << itemPath << ", name: " << name.c_str() << " (" << name.size() << " bytes)" );
                try {
                    // This form finds the item by its path, so a rename that wrongly went through
                    // would also break the lookups that follow.
                    editor.renameItem( itemPath, name );
                    FAIL( "The rename was taken" );
                } catch ( const ZolException& error ) {
                    REQUIRE( error.code() == make_error_code( ZolError::InvalidItemPath ) );
                }
            }
        }
        editor.applyChanges();
        REQUIRE( library_read_back( lib, archive, *format ) == before );
    }
}

TEST_CASE( "ZolArchiveWriter: A path to read holding a zero byte is refused where it is given, not read up to that byte",
           "[zolarchivewriter][zolarchiveeditor][inputs]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_writerinputs" };
    // What lies before the zero byte exists: a path cut there would be read.
    write_text_file( scratch.path() / "file", "file data" );
    fs::create_directory( scratch.path() / "folder" );
    write_text_file( scratch.path() / "folder" / "inner", "inner data" );
    const fs::path archive = scratch.path() / "edited.7z";
    const std::vector< byte_t > kept{ 'o', 'l', 'd' };
    {
        ZolArchiveWriter writer{ lib, ZolFormat::SevenZip };
        writer.addFile( kept, "kept" );
        writer.compressTo( to_tstring( archive ) );
    }
    // Read back as names and contents, to compare after the refused calls and one applyChanges.
    const auto archiveBefore = library_read_back( lib, archive, ZolFormat::SevenZip );

    using namespace std::string_literals;
    // The path names nothing that exists as a whole, but cut at the zero byte it becomes the path
    // of "file". A call that cut it would succeed, and FAIL would report that.
    const tstring file = to_tstring( scratch.path() / "file" ) + "\0.txt"s;
    const tstring folder = to_tstring( scratch.path() / "folder" ) + "\0x"s;
    const tstring out = to_tstring( scratch.path() / "out.7z" );
    // One writer and one editor serve all the entries, so an item taken in by any of the calls
    // would still be queued for the checks at the end.
    ZolArchiveWriter writer{ lib, ZolFormat::SevenZip };
    ZolArchiveEditor editor{ lib, to_tstring( archive ), ZolFormat::SevenZip };
    const ZolFileCompressor compressor{ lib, ZolFormat::SevenZip };
    const tstring archiveCut = to_tstring( archive ) + "\0x"s;
    // A label, a call that has to throw and the code expected. The default covers paths of items;
    // the two entries that open an archive name InvalidArchivePath instead.
    struct Entry {
        const char* name;
        std::function< void() > call;
        ZolError refusal = ZolError::InvalidItemPath;
    };
    // The lambdas refer to the locals above and run in the loop below. The last two build a
    // temporary reader or editor, as there the constructor itself must refuse. File entries use
    // `file`, and those that expect a directory use `folder`.
    const std::vector< Entry > entries{
        { "editor.updateItem( index, path )", [ & ] { editor.updateItem( 0, file ); } },
        { "editor.updateItem( itemPath, path )", [ & ] { editor.updateItem( "kept", file ); } },
        { "editor.addFile", [ & ] { editor.addFile( file, "new" ); } },
        { "writer.addFile", [ & ] { writer.addFile( file, "new" ); } },
        { "writer.addItems( paths )", [ & ] { writer.addItems( std::vector< tstring >{ file } ); } },
        { "writer.addItems( map )", [ & ] { writer.addItems( std::map< tstring, tstring >{ { folder, "new" } } ); } },
        { "writer.addFiles", [ & ] { writer.addFiles( folder, "*" ); } },
        { "writer.addDirectory", [ & ] { writer.addDirectory( folder ); } },
        { "compressor.compressFile", [ & ] { compressor.compressFile( file, out ); } },
        { "compressor.compressFiles( paths )", [ & ] { compressor.compressFiles( std::vector< tstring >{ file }, out ); } },
        { "compressor.compressFiles( folder, filter )", [ & ] { compressor.compressFiles( folder, "*", out ); } },
        { "compressor.compressDirectory", [ & ] { compressor.compressDirectory( folder, out ); } },
        { "reader of the archive", [ & ] { ZolArchiveReader{ lib, archiveCut, ZolFormat::SevenZip }; },
          ZolError::InvalidArchivePath },
        { "editor of the archive", [ & ] { ZolArchiveEditor{ lib, archiveCut, ZolFormat::SevenZip }; },
          ZolError::InvalidArchivePath },
    };
    for ( const Entry& entry : entries ) {
        INFO( entry.name );
        try {
            entry.call();
            FAIL( "The path was taken" );
        } catch ( const ZolException& error ) {
            INFO( "Error: " << error.what() );
            REQUIRE( error.code() == make_error_code( entry.refusal ) );
            // One bad path gives exactly one entry, even for calls that take a list or walk a
            // folder.
            REQUIRE( error.failedFiles().size() == 1 );
            // The path must be reported whole; one cut at the zero byte would look like the valid
            // file beside it.
            REQUIRE( error.failedFiles().front().first.find( '\0' ) != tstring::npos );
        }
    }
    // Nothing was taken in: the writer and the editor have nothing to write.
    editor.applyChanges();
    REQUIRE( library_read_back( lib, archive, ZolFormat::SevenZip ) == archiveBefore );
    writer.compressTo( out );
    // The writer still writes an archive, but one without items, so none of the refused add calls
    // left anything queued.
    REQUIRE( library_read_back( lib, scratch.path() / "out.7z", ZolFormat::SevenZip ).empty() );
}

TEST_CASE( "ZolArchiveWriter: An archive path to write holding a zero byte is refused before anything is written",
           "[zolarchivewriter][inputs]" ) {
    using namespace std::string_literals;
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_writerinputs" };
    write_text_file( scratch.path() / "file", "file data" );
    const tstring file = to_tstring( scratch.path() / "file" );
    // What lies before the zero byte would be the archive written.
    const tstring out = to_tstring( scratch.path() / "out.7z" ) + "\0x"s;
    ZolArchiveWriter writer{ lib, ZolFormat::SevenZip };
    // The input is valid, so the refusal can come only from the output path.
    writer.addFile( file, "file" );
    const ZolFileCompressor compressor{ lib, ZolFormat::SevenZip };
    // The writer takes its items beforehand, while the compressor gets input and output in one
    // call; both must refuse the output path.
    const std::vector< std::pair< const char*, std::function< void() > > > calls{
        { "writer.compressTo", [ & ] { writer.compressTo( out ); } },
        { "compressor.compressFile", [ & ] { compressor.compressFile( file, out ); } },
    };
    for ( const auto& call : calls ) {
        INFO( call.first );
        try {
            call.second();
            FAIL( "The path was taken" );
        } catch ( const ZolException& error ) {
            INFO( "Error: " << error.what() );
            REQUIRE( error.code() == make_error_code( ZolError::InvalidOutputPath ) );
            REQUIRE( error.failedFiles().size() == 1 );
            // The failed entry is the output path including its zero byte, not the file being
            // compressed.
            REQUIRE( error.failedFiles().front().first == out );
        }
        // The scratch directory must still hold one entry, the input "file". Counting entries also
        // catches a temporary file under another name, which a check for out.7z would miss.
        REQUIRE( std::distance( fs::directory_iterator{ scratch.path() }, fs::directory_iterator{} ) == 1 );
    }
}

TEST_CASE( "ZolArchiveWriter: A file and an item below it, or a folder of its name, are refused before anything is written",
           "[zolarchivewriter][names]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_writerinputs" };
    const std::vector< byte_t > content{ 'd', 'a', 't', 'a' };
    const fs::path emptyFolder = scratch.path() / "empty";
    fs::create_directory( emptyFolder );
    // A clash takes at least two items, so formats without MultipleFiles are filtered out.
    auto testFormat = GENERATE( filter( []( const WritableFormat& format ) {
                                           return format.format.hasFeature( ZolFormatFeature::MultipleFiles );
                                       },
                                        from_range( all_writable_formats() ) ) );

    struct Case {
        std::vector< tstring > files;    // buffers stored under these names
        std::vector< tstring > folders;  // the empty folder stored under these names
        tstring clashingFile;            // empty when the items can be written together
    };
    // The first two cases show that the order of adding does not matter. "./a" clashes with
    // "a/b/c" because it stands for "a", yet it is reported as given. "ab/c" and "a.b" merely
    // start with the same letter as "a", so they are fine. A folder may have items below it and
    // may be given twice, as "a" and "a/".
    const std::vector< Case > cases{ { { "a", "a/b" }, {}, "a" },
                                     { { "a/b", "a" }, {}, "a" },
                                     { { "a" }, { "a" }, "a" },
                                     { { "./a", "a/b/c" }, {}, "./a" },
                                     { { "d/a", "d/a/b" }, { "d" }, "d/a" },
                                     { { "a", "ab/c", "a.b" }, {}, "" },
                                     { { "a/b", "a/c" }, { "a" }, "" },
                                     { { "a/b" }, { "a", "a/" }, "" } };
    for ( const Case& testCase : cases ) {
        INFO( "Format: " << testFormat.name << ", file: " << testCase.files.front() << ", clash: " << testCase.clashingFile );
        ZolArchiveWriter writer{ lib, testFormat.format };
        for ( const tstring& name : testCase.files ) {
            writer.addFile( content, name );
        }
        for ( const tstring& name : testCase.folders ) {
            // One call for each name: the map is keyed by source path, so a single map could not
            // hold the same folder under two names.
            writer.addItems( std::map< tstring, tstring >{ { to_tstring( emptyFolder ), name } } );
        }
        Outputs outputs{ scratch.path() / ( std::string{ "out" } + testFormat.format.extension() ) };
        if ( !testCase.clashingFile.empty() ) {
            // The quotes make sure that the message names the file itself, as a bare "a" would be
            // found in almost any text.
            require_refused_everywhere( writer, outputs, testCase.clashingFile, "'" + testCase.clashingFile + "'" );
            continue;
        }
        writer.compressTo( to_tstring( outputs.file ) );
        const fs::path extracted = scratch.path() / "extracted";
        const ZolArchiveReader reader{ lib, to_tstring( outputs.file ), testFormat.format };
        // Writing without an error is not enough: extraction shows that these items can really
        // exist side by side on disk.
        REQUIRE_NOTHROW( reader.extractTo( to_tstring( extracted ) ) );
        // The next case starts clean; a file "a" left from one case would stand where another
        // needs a folder "a".
        fs::remove_all( extracted );
        fs::remove( outputs.file );
    }
}

TEST_CASE( "ZolArchiveEditor: A change that puts an item below a file is refused, a clash kept from before is not",
           "[zolarchiveeditor][zolarchivewriter][names]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "test_writerinputs" };
    const std::vector< byte_t > content{ 'n', 'e', 'w' };
    const fs::path archive = scratch.path() / "edited.7z";

    struct Case {
        const char* name;
        std::function< void() > change;  // then applied or written
        bool refused;
    };
    // Held outside the closures so that the object made by a case lives on after its call, until
    // the loop resets it.
    std::unique_ptr< ZolArchiveEditor > editor;
    std::unique_ptr< ZolArchiveWriter > writer;
    // Turns a change into a closure that opens the archive, makes the change and applies it.
    // `change` is captured by copy because the parameter may refer to a temporary that is gone
    // when the closure runs; the other captures are locals of the test and outlive it.
    const auto edit = [ & ]( const std::function< void( ZolArchiveEditor& ) >& change ) {
        return [ &, change ] {
            editor = std::make_unique< ZolArchiveEditor >( lib, to_tstring( archive ), ZolFormat::SevenZip );
            change( *editor );
            editor->applyChanges();
        };
    };
    // The same for the writer: it adds "a/b" to the existing archive in the given mode. `mode` is
    // copied, as the parameter ends with this call.
    const auto update = [ & ]( UpdateMode mode ) {
        return [ &, mode ] {
            writer = std::make_unique< ZolArchiveWriter >( lib, ZolFormat::SevenZip );
            writer->setUpdateMode( mode );
            writer->addFile( content, "a/b" );
            writer->compressTo( to_tstring( archive ) );
        };
    };
    // The cases run against an archive holding files "a" and "x" and a folder "dir". The refused
    // ones end with an item below the file "a", or with a file named like the folder. In the last
    // two, "a" is deleted or renamed to "c" in the same batch, so the check must look at the names
    // as they will be, not as they were.
    const std::vector< Case > cases{
        { "Appended below the file", update( UpdateMode::Append ), true },
        { "Updated below the file", update( UpdateMode::Update ), true },
        { "Added below the file", edit( [ & ]( ZolArchiveEditor& e ) { e.addFile( content, "a/b" ); } ), true },
        { "Renamed below the file", edit( []( ZolArchiveEditor& e ) { e.renameItem( "x", "a/b" ); } ), true },
        { "Renamed over a folder", edit( []( ZolArchiveEditor& e ) { e.renameItem( "x", "dir" ); } ), true },
        { "Added below the file deleted",
          edit( [ & ]( ZolArchiveEditor& e ) {
              e.deleteItem( "a" );
              e.addFile( content, "a/b" );
          } ),
          false },
        { "Added below the file renamed",
          edit( [ & ]( ZolArchiveEditor& e ) {
              e.renameItem( "a", "c" );
              e.addFile( content, "a/b" );
          } ),
          false },
    };
    const std::vector< byte_t > old{ 'o', 'l', 'd' };
    const fs::path emptyFolder = scratch.path() / "empty";
    fs::create_directory( emptyFolder );
    for ( const Case& testCase : cases ) {
        INFO( testCase.name );
        {
            // Rebuilt for each case, as the accepted changes alter the archive. The inner scope
            // ends this writer before the archive is read.
            ZolArchiveWriter first{ lib, ZolFormat::SevenZip };
            first.addFile( old, "a" );
            first.addFile( old, "x" );
            first.addItems( std::map< tstring, tstring >{ { to_tstring( emptyFolder ), "dir" } } );
            first.compressTo( to_tstring( archive ) );
        }
        const auto before = library_read_back( lib, archive, ZolFormat::SevenZip );
        if ( testCase.refused ) {
            // The closure covers opening, changing and applying, so the test does not fix which of
            // those steps refuses.
            REQUIRE_THROWS_MATCHES( testCase.change(),
                                    ZolException,
                                    Catch::Predicate< ZolException >( []( const ZolException& error ) {
                                        return error.code() == make_error_code( ZolError::InvalidItemPath );
                                    } ) );
            // Appending and updating work on an existing archive, so a refusal must leave the old
            // items in place, not merely avoid a new file.
            REQUIRE( library_read_back( lib, archive, ZolFormat::SevenZip ) == before );
        } else {
            testCase.change();
            const ZolArchiveReader reader{ lib, to_tstring( archive ), ZolFormat::SevenZip };
            REQUIRE_NOTHROW( reader.extractTo( to_tstring( scratch.path() / "extracted" ) ) );
            fs::remove_all( scratch.path() / "extracted" );
        }
        // Drops the objects that worked on the archive before it is deleted and built again for
        // the next case. A case sets only one of the two, and resetting an empty pointer does
        // nothing.
        editor.reset();
        writer.reset();
        fs::remove( archive );
    }

    SECTION( "A clash the archive already held" ) {
        // The writer refuses to make such an archive, as the test before this one shows, so the
        // tar is put together by hand with "a" as a file and "a/b" below it.
        const fs::path tar = scratch.path() / "held.tar";
        const std::vector< byte_t > bytes = make_tar( { { "a", TarEntry::Kind::File, "file" },
                                                        { "a/b", TarEntry::Kind::File, "below" },
                                                        { "x", TarEntry::Kind::File, "other" } } );
        write_text_file( tar, std::string( bytes.begin(), bytes.end() ) );
        ZolArchiveEditor held{ lib, to_tstring( tar ), ZolFormat::Tar };
        // Neither change touches "a" or "a/b", so the clash that was there before must not stop
        // them.
        held.deleteItem( "x" );
        held.addFile( content, "y" );
        REQUIRE_NOTHROW( held.applyChanges() );
        // Both clashing items survive with their contents, "x" is gone and "y" is added: an old
        // clash is carried over and not repaired.
        const std::map< std::string, std::string > expected{ { "a", "file" }, { "a/b", "below" }, { "y", "new" } };
        REQUIRE( library_read_back( lib, tar, ZolFormat::Tar ) == expected );
    }
}
