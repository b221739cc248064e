/*
 * Checks what an items vector holds after indexing: which in-archive paths it lists, whether a
 * failed call leaves it empty, and which bytes each item delivers through its stream. Two helpers
 * turn the vector's state into plain values: one collects the paths, the other drains an item's
 * stream into a byte vector. The path checks compare without regard to order, while the content
 * checks compare byte for byte with the file on disk. Most inputs are relative paths, so a
 * WorkingDirectoryGuard has to be alive before anything is indexed or read.
 */
#include <catch2/catch.hpp>

#include "test_fixtures.hpp"

#include "zolitemsvector.hpp"

#include <fstream>
#include <istream>
#include <vector>

using namespace zolta;
using namespace zolta::test;

// Checks of faults mended in the items vector and of the items' content, kept apart from the
// item-indexing checks so that their tag lists exactly those.

namespace {

// Pairs a directory argument with the in-archive paths it must produce. The order of the list is
// irrelevant, and an empty list means that no item at all may be indexed.
struct TestInputPath {
    fs::path path;
    std::vector< fs::path > expectedItems;
};

// Duplicates are kept, so an entry indexed twice makes the later comparison fail.
std::vector< fs::path > indexed_paths( const ZolItemsVector& itemsVector ) {
    std::vector< fs::path > result;
    result.reserve( itemsVector.size() );
    for ( auto it = itemsVector.cbegin(); it != itemsVector.cend(); ++it ) {
        result.push_back( ( *it )->inArchivePath() );
    }
    return result;
}

// The item's content as the engine reads it.
std::vector< byte_t > item_content( const GenericInputItem& item ) {
    std::vector< byte_t > content;
    const auto stream = item.openStream();
    std::vector< byte_t > chunk( 64 * 1024 );
    UInt32 processed = 0;
    // Zero bytes with S_OK marks the end of the stream. A missing stream or a failing read also
    // ends the loop, which returns what was gathered so far, so callers notice the failure as a
    // content mismatch. A file of 150000 bytes needs at least three reads with data, since one
    // read takes at most 65536.
    while ( stream && stream->Read( chunk.data(), static_cast< UInt32 >( chunk.size() ), &processed ) == S_OK &&
            processed > 0 ) {
        // Only the first processed bytes are new; after a short read the rest of the chunk still
        // holds data from the read before.
        content.insert( content.end(), chunk.begin(), chunk.begin() + processed );
    }
    return content;
}

// A temporary tree, deeper than the test tree, removed again at the end of the check.
class DeepTree final {
  public:
    DeepTree() : mDirectory{ "zolitemsvector" } {
        for ( const char* file : { "outer/inner/top.txt", "outer/inner/deep/leaf.txt", "outer/inner/deep/notes.md" } ) {
            const fs::path filePath = mDirectory.path() / file;
            // An output stream does not create folders, so the parents must exist first. Repeating
            // the call for a folder that is already there is harmless.
            fs::create_directories( filePath.parent_path() );
            std::ofstream{ filePath } << "content of " << file << '\n';
        }
    }
    // The destructor deletes files on disk, so a copy going out of scope would remove the tree
    // under the remaining object.
    DeepTree( const DeepTree& ) = delete;
    DeepTree& operator=( const DeepTree& ) = delete;
    ~DeepTree() {
        // The error_code overload reports a failed removal without throwing, because an exception
        // leaving a destructor would end the program. This body runs before mDirectory is
        // destroyed, so its path is still valid here.
        std::error_code error;
        fs::remove_all( mDirectory.path() / "outer", error );
    }

    const fs::path& path() const noexcept { return mDirectory.path(); }

  private:
    TempTestDirectory mDirectory;
};

} // namespace

TEST_CASE( "ZolItemsVector: Indexing a regular file as a directory should fail", "[zolitemsvector-faults]" ) {
    // A regular file is no directory either, and the failed call must leave nothing behind.
    ZolItemsVector itemsVector;
    REQUIRE_THROWS( itemsVector.indexDirectory( test_filesystem_dir / "italy.svg" ) );
    REQUIRE( itemsVector.size() == 0 );
}

TEST_CASE( "ZolItemsVector: Excluding filter with only files indexes no folder", "[zolitemsvector-faults]" ) {
    // Only files holds under the excluding policy too: no folder becomes an item.
    const WorkingDirectoryGuard guard{ test_filesystem_dir };
    ZolItemsVector itemsVector;
    IndexOptions options;
    options.onlyFiles = true;
    // Paths under "./folder" start below that folder, so folder/clouds.jpg is expected as
    // clouds.jpg. The input "empty" expects nothing, not even an entry for the folder itself.
    const auto testInput = GENERATE( values< TestInputPath >(
        { { ".", { "italy.svg", "noext", "σαράντα δύο.txt", "dot.folder/hello.json", "folder/clouds.jpg",
                   "folder/subfolder2/homework.doc", "folder/subfolder2/frequency.xlsx" } },
          { "empty", {} },
          { "./folder", { "clouds.jpg", "subfolder2/homework.doc", "subfolder2/frequency.xlsx" } } } ) );
    DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
        REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*.pdf", FilterPolicy::Exclude, options ) );
        const auto indexedPaths = indexed_paths( itemsVector );
        REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
    }
}

TEST_CASE( "ZolItemsVector: Filtered indexing of a deeper tree", "[zolitemsvector-faults]" ) {
    // A folder given as a plain relative path stays in front of its entries at every depth,
    // even below its direct children; one given with "." starts below itself.
    const DeepTree deepTree;
    const WorkingDirectoryGuard guard{ deepTree.path() };
    ZolItemsVector itemsVector;
    const auto testInput = GENERATE( values< TestInputPath >(
        { { "outer/inner", { "outer/inner/top.txt", "outer/inner/deep/leaf.txt" } },
          { "./outer/inner", { "top.txt", "deep/leaf.txt" } },
          { "outer", { "outer/inner/top.txt", "outer/inner/deep/leaf.txt" } } } ) );
    DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
        // No policy or options are passed, and the expected lists hold matching files only:
        // notes.md and the folders themselves must stay out.
        REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*.txt" ) );
        const auto indexedPaths = indexed_paths( itemsVector );
        REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
    }
}

TEST_CASE( "ZolItemsVector: Indexed items give the engine their content", "[zolitemsvector-faults]" ) {
    const WorkingDirectoryGuard guard{ test_filesystem_dir };
    ZolItemsVector itemsVector;
    // Several inputs reach the same file through "..", which must not change the content
    // delivered. Catch2 runs the case afresh for each of the 13 paths and each of the three
    // sections, so every run starts with an empty vector.
    const auto testInput = GENERATE( as< fs::path >{},
                                     "Lorem Ipsum.pdf",
                                     "empty/../Lorem Ipsum.pdf",
                                     "folder/subfolder2/../../Lorem Ipsum.pdf",
                                     "italy.svg",
                                     "noext",
                                     "σαράντα δύο.txt",
                                     "folder/clouds.jpg",
                                     "dot.folder/../folder/clouds.jpg",
                                     "folder/subfolder2/../clouds.jpg",
                                     "folder/subfolder2/homework.doc",
                                     "folder/subfolder2/The quick brown fox.pdf",
                                     "folder/subfolder2/frequency.xlsx",
                                     "dot.folder/hello.json" );
    const std::vector< byte_t > expectedContent = read_file_bytes( testInput );
    // An item without a stream yields empty content, which would match an empty file and hide the
    // failure.
    REQUIRE_FALSE( expectedContent.empty() );

    SECTION( "File item" ) {
        REQUIRE_NOTHROW( itemsVector.indexFile( testInput.u8string() ) );
        REQUIRE( itemsVector.size() == 1 );
        // Comparing into a bool first keeps a failed check from printing both byte vectors.
        const bool sameContent = item_content( itemsVector[ 0 ] ) == expectedContent;
        REQUIRE( sameContent );
    }

    SECTION( "Stream item" ) {
        // Binary mode prevents newline translation, which would alter the bytes on some platforms.
        // The stream stays in scope until the item has been read.
        std::ifstream inputStream{ testInput, std::ios::in | std::ios::binary };
        REQUIRE( inputStream.is_open() );
        REQUIRE_NOTHROW( itemsVector.indexStream( inputStream, "custom_name.ext" ) );
        REQUIRE( itemsVector.size() == 1 );
        const bool sameContent = item_content( itemsVector[ 0 ] ) == expectedContent;
        REQUIRE( sameContent );
    }

    SECTION( "Buffer item" ) {
        REQUIRE_NOTHROW( itemsVector.indexBuffer( expectedContent, "custom_name.ext" ) );
        REQUIRE( itemsVector.size() == 1 );
        const bool sameContent = item_content( itemsVector[ 0 ] ) == expectedContent;
        REQUIRE( sameContent );
    }
}
