/*
 * Extracts small crafted archives to folders, memory and streams, and checks both what arrives and
 * what must not. The archives are tar data from make_tar, apart from the damaged one, which is
 * made by running the 7z command. The escape, link and mode cases share ExtractionScene, which
 * puts the archive and the output folder side by side in a scratch folder, so that a stray file
 * shows up next to them. Catch runs a test case from the top for each section, so the setup before
 * the sections is repeated each time.
 */
#include <catch2/catch.hpp>

#include "crafted_tar.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolarchivereader.hpp>
#include <zolta/zolerrorcode.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zolextractor.hpp>
#include <zolta/zolformat.hpp>
#include <zolta/zoltalibrary.hpp>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

using namespace zolta;
using namespace zolta::test;

namespace {

using Kind = TarEntry::Kind;

void write_bytes( const fs::path& file, const std::vector< byte_t >& bytes ) {
    std::ofstream output( file, std::ios::binary | std::ios::trunc );
    output.write( reinterpret_cast< const char* >( bytes.data() ), static_cast< std::streamsize >( bytes.size() ) );
}

// A file that cannot be opened reads as an empty string, so a comparison with the expected text
// fails instead of throwing.
std::string read_text( const fs::path& file ) {
    std::ifstream input( file, std::ios::binary );
    return { std::istreambuf_iterator< char >( input ), std::istreambuf_iterator< char >() };
}

// Every entry below the folder, links included, as paths relative to it.
std::vector< fs::path > entries_below( const fs::path& folder ) {
    std::vector< fs::path > entries;
    // The iterator does not follow directory links by default: a link to the parent folder is
    // listed as an entry but not walked into, which would otherwise leave the folder or loop.
    for ( const auto& entry : fs::recursive_directory_iterator( folder ) ) {
        entries.push_back( entry.path().lexically_relative( folder ) );
    }
    // Directory order is unspecified, and some callers compare the result with a fixed list.
    std::sort( entries.begin(), entries.end() );
    return entries;
}

// Whether the path, with every link on the way followed, stays inside the folder.
bool stays_inside( const fs::path& path, const fs::path& folder ) {
    const fs::path resolved = fs::weakly_canonical( path ).lexically_normal();
    const fs::path base = fs::canonical( folder );
    // The comparison goes by path component, not by character: with base /tmp/s/out, the path
    // /tmp/s/out/a uses up the whole base and is inside, while /tmp/s/out2 differs at the last
    // component and is not.
    const auto mismatch = std::mismatch( base.begin(), base.end(), resolved.begin(), resolved.end() );
    return mismatch.first == base.end();
}

mode_t current_umask() {
    // umask can only be read by setting it. The second call puts the old value back at once,
    // because the mask belongs to the whole process and files created in between would not be
    // restricted by it.
    const mode_t bits = ::umask( 0 );
    ::umask( bits );
    return bits;
}

// A scratch folder holding the crafted archive and the output folder "out"; anything else
// that shows up in it was written outside the output folder.
struct ExtractionScene {
    // Must stay ahead of archive and outDir, which are initialized from it in declaration order.
    TempTestDirectory scratch{ "test_zolextractor" };
    fs::path archive = scratch.path() / "crafted.tar";
    fs::path outDir = scratch.path() / "out";

    ExtractionScene() = default;
    // Copying is ruled out because the destructor deletes the folder's content, which a copy would
    // still be using.
    ExtractionScene( const ExtractionScene& ) = delete;
    ExtractionScene& operator=( const ExtractionScene& ) = delete;

    // The body runs before the scratch member is destroyed and empties the folder for it.
    // remove_all deletes a link itself and not its target, so a leftover link to the parent does
    // not spread the deletion.
    ~ExtractionScene() {
        std::error_code ignored;
        for ( const auto& entry : fs::directory_iterator( scratch.path(), ignored ) ) {
            fs::remove_all( entry.path(), ignored );
        }
    }

    void extract( const std::vector< TarEntry >& entries ) const {
        write_bytes( archive, make_tar( entries ) );
        const ZoltaLibrary lib{ sevenzip_lib_path() };
        const ZolFileExtractor extractor{ lib, ZolFormat::Tar };
        extractor.extract( archive.string(), outDir.string() );
    }

    std::vector< fs::path > entriesOutsideOutput() const {
        std::vector< fs::path > outside;
        for ( const auto& entry : fs::directory_iterator( scratch.path() ) ) {
            if ( entry.path() != archive && entry.path() != outDir ) {
                outside.push_back( entry.path() );
            }
        }
        return outside;
    }
};

struct EscapeAttempt {
    const char* description;
    std::vector< TarEntry > entries;
};

} // namespace

TEST_CASE( "ZolExtractor: Crafted archives cannot write outside the output directory", "[zolextractor]" ) {
    // The rows cover both ways out: through the entry's own path, and through a link that the
    // archive itself creates. For example, with escape pointing to .., the file escape/evil.txt
    // would land in the scratch folder as evil.txt.
    const auto attempt = GENERATE( values< EscapeAttempt >( {
        { "a path climbing out with ..", { { "../evil.txt", Kind::File, "evil" } } },
        { "a path climbing out below a folder", { { "folder/../../evil.txt", Kind::File, "evil" } } },
        { "an absolute path", { { "/tmp/zolta_absolute_evil.txt", Kind::File, "evil" } } },
        { "a link to the parent, then a file through it",
          { { "escape", Kind::Symlink, ".." }, { "escape/evil.txt", Kind::File, "evil" } } },
        { "a folder, a link replacing it, then a file through it",
          { { "escape", Kind::Folder }, { "escape", Kind::Symlink, ".." }, { "escape/evil.txt", Kind::File, "evil" } } },
        { "a link pointing out of the folder", { { "evil", Kind::Symlink, "../evil.txt" } } },
        { "a chain of links, the last pointing out",
          { { "first", Kind::Symlink, "second" }, { "second", Kind::Symlink, "third" }, { "third", Kind::Symlink, "../.." } } },
    } ) );

    DYNAMIC_SECTION( "Archive with " << attempt.description ) {
        const ExtractionScene scene;
        REQUIRE_THROWS_AS( scene.extract( attempt.entries ), ZolException );

        REQUIRE( scene.entriesOutsideOutput().empty() );
        // An absolute path would bypass the scratch folder, so it needs a check of its own.
        REQUIRE_FALSE( fs::exists( "/tmp/zolta_absolute_evil.txt" ) );
        // The output folder may not exist if the first entry was already refused, and iterating a
        // missing folder throws.
        if ( fs::exists( scene.outDir ) ) {
            for ( const auto& entry : entries_below( scene.outDir ) ) {
                INFO( "Left in the output directory: " << entry );
                // A link left behind also fails here if it leads to an existing place outside the
                // folder, since the path is resolved before it is compared.
                REQUIRE( stays_inside( scene.outDir / entry, scene.outDir ) );
            }
        }
    }
}

TEST_CASE( "ZolExtractor: Links already in the output directory are never written through", "[zolextractor]" ) {
    const ExtractionScene scene;
    const fs::path outside = scene.scratch.path() / "outside";
    fs::create_directories( scene.outDir );
    fs::create_directory( outside );
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the extraction starts.
    std::ofstream( outside / "target.txt" ) << "keep";

    SECTION( "A link in place of a folder stops the extraction" ) {
        fs::create_directory_symlink( outside, scene.outDir / "linked" );

        const auto isOutsideError = []( const ZolException& exception ) {
            return exception.code() == ZolError::ItemPathOutsideOutputDirectory;
        };
        REQUIRE_THROWS_MATCHES( scene.extract( { { "linked/evil.txt", Kind::File, "evil" } } ),
                                ZolException,
                                Catch::Matchers::Predicate< ZolException >( isOutsideError, "the item is refused" ) );
        REQUIRE_FALSE( fs::exists( outside / "evil.txt" ) );
    }

    SECTION( "A link in place of a file is replaced, not followed" ) {
        fs::create_symlink( outside / "target.txt", scene.outDir / "victim.txt" );

        scene.extract( { { "victim.txt", Kind::File, "new" } } );

        // Writing through the link would also make victim.txt read as "new", so the old target's
        // text and the file type are what tell replacing from following.
        REQUIRE( read_text( outside / "target.txt" ) == "keep" );
        REQUIRE_FALSE( fs::is_symlink( scene.outDir / "victim.txt" ) );
        REQUIRE( read_text( scene.outDir / "victim.txt" ) == "new" );
    }
}

TEST_CASE( "ZolExtractor: Links inside the output directory are restored", "[zolextractor]" ) {
    const ExtractionScene scene;
    const std::error_code outside = make_error_code( ZolError::ItemPathOutsideOutputDirectory );
    // The last entry shows why links already extracted count. By text alone,
    // folder/parent/../../data.txt shortens to data.txt, inside the output folder. With
    // folder/parent followed to the output folder, the two .. steps lead two levels above it.
    REQUIRE_THROWS_MATCHES( scene.extract( { { "folder", Kind::Folder },
                                             { "folder/data.txt", Kind::File, "data" },
                                             { "folder/sibling", Kind::Symlink, "data.txt" },
                                             { "to_data", Kind::Symlink, "folder/./data.txt" },
                                             { "folder/up", Kind::Symlink, "../folder/data.txt" },
                                             { "folder/parent", Kind::Symlink, ".." },
                                             // Through the link above this would climb out.
                                             { "folder/through", Kind::Symlink, "parent/../../data.txt" } } ),
                            ZolException,
                            Catch::Matchers::Predicate< ZolException >(
                                [ & ]( const ZolException& exception ) {
                                    // Equality with a one-element list proves that the other six
                                    // entries did not fail. The checks below then show that a
                                    // refused link does not keep the rest from being written.
                                    return exception.failedFiles() == FailedFiles{ { "folder/through", outside } };
                                },
                                "only the link through a link is refused" ) );

    // Each target as the archive holds it.
    REQUIRE( fs::read_symlink( scene.outDir / "folder" / "sibling" ) == "data.txt" );
    REQUIRE( fs::read_symlink( scene.outDir / "to_data" ) == "folder/./data.txt" );
    REQUIRE( fs::read_symlink( scene.outDir / "folder" / "up" ) == "../folder/data.txt" );
    REQUIRE( fs::read_symlink( scene.outDir / "folder" / "parent" ) == ".." );
    REQUIRE( read_text( scene.outDir / "to_data" ) == "data" );
    // symlink_status looks at the entry itself. A plain exists on the path follows links and would
    // miss a dangling one.
    REQUIRE_FALSE( fs::exists( fs::symlink_status( scene.outDir / "folder" / "through" ) ) );
    REQUIRE( scene.entriesOutsideOutput().empty() );
}

TEST_CASE( "ZolExtractor: Restored modes drop setuid, setgid and sticky bits", "[zolextractor]" ) {
    const ExtractionScene scene;
    scene.extract( { { "setuid", Kind::File, "a", 04755 },
                     { "setgid", Kind::File, "b", 02750 },
                     { "sticky", Kind::Folder, "", 01777 },
                     { "readonly", Kind::File, "c", 0444 } } );

    const mode_t umaskBits = current_umask();
    // The expected values lack the leading special bits of the archived modes. With a umask of
    // 022, sticky goes from 01777 to 0777 and then to 0755, while readonly stays 0444.
    const struct {
        const char* name;
        mode_t permissions;
    } expectations[] = { { "setuid", 0755 }, { "setgid", 0750 }, { "sticky", 0777 }, { "readonly", 0444 } };
    for ( const auto& expected : expectations ) {
        struct stat status {};
        // lstat reports on the entry itself, so a link in its place would not pass for its target.
        REQUIRE( ::lstat( ( scene.outDir / expected.name ).c_str(), &status ) == 0 );
        INFO( "Entry: " << expected.name );
        REQUIRE( ( status.st_mode & 07000 ) == 0 );
        REQUIRE( ( status.st_mode & 0777 ) == ( expected.permissions & ~umaskBits ) );
    }
}

TEST_CASE( "ZolExtractor: Extraction to files, memory and streams gives the items' contents", "[zolextractor]" ) {
    // Later sections address items by their position here: hello.txt is 0, folder 1,
    // folder/world.txt 2 and folder/empty.txt 3.
    const auto tar = make_tar( { { "hello.txt", Kind::File, "hello" },
                                 { "folder", Kind::Folder },
                                 { "folder/world.txt", Kind::File, "world" },
                                 { "folder/empty.txt", Kind::File, "" } } );
    const ZoltaLibrary lib{ sevenzip_lib_path() };

    SECTION( "Into memory, every file by path" ) {
        const ZolMemExtractor extractor{ lib, ZolFormat::Tar };
        std::map< tstring, std::vector< byte_t > > contents;
        extractor.extract( tar, contents );

        // The folder has no entry in the map, while the empty file has one with no bytes.
        const std::map< tstring, std::vector< byte_t > > expected{
            { "hello.txt", { 'h', 'e', 'l', 'l', 'o' } },
            { "folder/world.txt", { 'w', 'o', 'r', 'l', 'd' } },
            { "folder/empty.txt", {} } };
        REQUIRE( contents == expected );
    }

    SECTION( "Into memory, one item" ) {
        const ZolArchiveReader reader{ lib, tar, ZolFormat::Tar };
        std::vector< byte_t > content;
        reader.extractTo( content, 2 );
        REQUIRE( content == std::vector< byte_t >{ 'w', 'o', 'r', 'l', 'd' } );
        REQUIRE_THROWS_AS( reader.extractTo( content, 1 ), ZolException ); // a folder
        REQUIRE_THROWS_AS( reader.extractTo( content, 4 ), ZolException ); // no such item
    }

    SECTION( "Into a stream, from a stream" ) {
        // Built from the byte range and not from a C string, so the zero bytes in the tar data are
        // kept.
        std::istringstream input( std::string( tar.begin(), tar.end() ) );
        const ZolStreamExtractor extractor{ lib, ZolFormat::Tar };
        std::ostringstream output;
        extractor.extract( input, output, 0 );
        REQUIRE( output.str() == "hello" );
    }

    SECTION( "Into a folder, chosen items only" ) {
        const TempTestDirectory outDir{ "test_zolextractor" };
        const ZolArchiveReader reader{ lib, tar, ZolFormat::Tar };
        // Item 2 is chosen without item 1, its folder, yet the folder has to be created for it.
        reader.extractTo( outDir.pathString(), { 2 } );

        REQUIRE( entries_below( outDir.path() ) == std::vector< fs::path >{ "folder", "folder/world.txt" } );
        REQUIRE( read_text( outDir.path() / "folder" / "world.txt" ) == "world" );
        fs::remove_all( outDir.path() / "folder" );
    }
}

TEST_CASE( "ZolExtractor: A damaged item fails and nothing of it is handed back", "[zolextractor]" ) {
    const TempTestDirectory scratch{ "test_zolextractor" };
    const fs::path source = scratch.path() / "data.bin";
    {
        std::ofstream output( source, std::ios::binary );
        // The fixed seed gives the same bytes on every run. It must not be zero, since xorshift
        // would then yield nothing but zeros.
        std::uint32_t state = 2463534242U; // xorshift: bytes that do not compress away
        for ( unsigned count = 0; count < 200000; ++count ) {
            state ^= state << 13U;
            state ^= state >> 17U;
            state ^= state << 5U;
            output.put( static_cast< char >( state & 0xFFU ) );
        }
    }
    const fs::path archive = scratch.path() / "damaged.7z";
    const std::string command = "7z a -bso0 -bsp0 -t7z '" + archive.string() + "' '" + source.string() + "'";
    REQUIRE( std::system( command.c_str() ) == 0 );
    std::vector< byte_t > bytes = read_file_bytes( archive );
    // Such bytes hardly compress, so the archive stays near 200000 bytes; the check makes sure the
    // offsets below lie well inside it.
    REQUIRE( bytes.size() > 4096 );
    for ( std::size_t offset = 1000; offset < 1064; ++offset ) {
        bytes[ offset ] ^= 0x5A; // inside the packed data, far from both headers
    }
    write_bytes( archive, bytes );
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    // Opening succeeds because the headers are intact; the damage is met only when the item is
    // decoded.
    const ZolArchiveReader reader{ lib, archive.string(), ZolFormat::SevenZip };

    // Damage may surface as a decoding failure or as a wrong checksum after decoding, so either
    // code counts.
    const auto isItemFailure = []( const ZolException& exception ) {
        return exception.code() == OperationResult::DataError || exception.code() == OperationResult::CRCError;
    };
    const auto itemFailure = Catch::Matchers::Predicate< ZolException >( isItemFailure, "the item's failure" );

    SECTION( "Testing" ) {
        REQUIRE_THROWS_MATCHES( reader.test(), ZolException, itemFailure );
    }

    SECTION( "Into memory" ) {
        std::map< tstring, std::vector< byte_t > > contents;
        REQUIRE_THROWS_MATCHES( reader.extractTo( contents ), ZolException, itemFailure );
        // The exception alone is not enough: a partly decoded item must not stay in the map
        // either.
        REQUIRE( contents.empty() );
    }

    SECTION( "Into a folder" ) {
        const fs::path outDir = scratch.path() / "out";
        REQUIRE_THROWS_MATCHES( reader.extractTo( outDir.string() ), ZolException, itemFailure );
        REQUIRE_FALSE( fs::exists( outDir / "data.bin" ) );
    }

    std::error_code ignored;
    fs::remove_all( scratch.path() / "out", ignored );
    fs::remove( archive, ignored );
    fs::remove( source, ignored );
}

TEST_CASE( "ZolExtractor: A failure inside a callback reaches the caller", "[zolextractor]" ) {
    const auto tar = make_tar( { { "first.txt", Kind::File, "first" }, { "second.txt", Kind::File, "second" } } );
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    ZolMemExtractor extractor{ lib, ZolFormat::Tar };
    std::map< tstring, std::vector< byte_t > > contents;

    SECTION( "The caller's own exception comes back unchanged" ) {
        extractor.setFileCallback( []( const tstring& path ) {
            if ( path == "second.txt" ) {
                throw std::runtime_error( "stop at " + path );
            }
        } );
        // Matching the full text shows that the exception was not wrapped in another one with a
        // prefix or a code's message added.
        REQUIRE_THROWS_WITH( extractor.extract( tar, contents ), "stop at second.txt" );
        REQUIRE( contents.count( "second.txt" ) == 0 );
    }

    SECTION( "A progress callback can stop the extraction" ) {
        // Returning false asks for the stop, which then reaches the caller as a ZolException.
        extractor.setProgressCallback( []( std::uint64_t ) { return false; } );
        REQUIRE_THROWS_AS( extractor.extract( tar, contents ), ZolException );
    }
}

TEST_CASE( "ZolExtractor: Extraction options", "[zolextractor]" ) {
    const auto tar = make_tar( { { "folder", Kind::Folder },
                                 { "folder/inner.txt", Kind::File, "inner" },
                                 { "top.txt", Kind::File, "top" } } );
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    ZolMemExtractor extractor{ lib, ZolFormat::Tar };
    const TempTestDirectory outDir{ "test_zolextractor" };

    SECTION( "Existing files are kept when asked to skip them" ) {
        std::ofstream( outDir.path() / "top.txt" ) << "mine";
        extractor.setOverwriteMode( OverwriteMode::Skip );
        extractor.extract( tar, outDir.pathString() );
        REQUIRE( read_text( outDir.path() / "top.txt" ) == "mine" );
        // Skipping concerns the one file that already exists; the other item must still be
        // written.
        REQUIRE( read_text( outDir.path() / "folder" / "inner.txt" ) == "inner" );
    }

    SECTION( "Existing files are replaced by default" ) {
        std::ofstream( outDir.path() / "top.txt" ) << "mine";
        extractor.extract( tar, outDir.pathString() );
        REQUIRE( read_text( outDir.path() / "top.txt" ) == "top" );
    }

    SECTION( "Without the folder structure every file lands in the output directory" ) {
        extractor.setRetainFolderStructure( false );
        extractor.extract( tar, outDir.pathString() );
        // entries_below lists folders too, so this also shows that none was created.
        REQUIRE( entries_below( outDir.path() ) == std::vector< fs::path >{ "inner.txt", "top.txt" } );
    }

    for ( const auto& entry : fs::directory_iterator( outDir.path() ) ) {
        fs::remove_all( entry.path() );
    }
}
