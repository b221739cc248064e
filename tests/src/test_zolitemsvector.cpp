/*
 * Checks which entries a ZolItemsVector holds, and under which in-archive names, after it indexes
 * directories, path lists, path maps, single files, streams and buffers. Constant path lists and a
 * tagged table near the top describe one sample directory tree, and the cases take their expected
 * names from these or spell them out. Directory and list cases index an input, flatten the vector
 * with indexed_paths and compare the result without regard to order. The lists mirror the tree on
 * disk by hand, so a file added or renamed there must be changed in each list that covers it.
 */
#include <catch2/catch.hpp>

#include "test_fixtures.hpp"

#include "zolitemsvector.hpp"

#include <fstream>
#include <map>
#include <vector>

using namespace zolta;
using namespace zolta::test;

namespace {

// One directory to index and the complete set of names that must come out of it. The tables fill
// it by aggregate initialisation, so member order matters: { "./empty", { "empty" } } reads as
// input first, expected names second.
struct TestInputPath {
    fs::path path;
    std::vector< fs::path > expectedItems;
};

// The counterpart for indexPaths, where several inputs go in together and one combined set of
// names comes out. Inputs are strings because that is what the call receives, while expected names
// are paths so that they compare with the result of indexed_paths.
struct TestInputPaths {
    std::vector< tstring > inputPaths;
    std::vector< fs::path > expectedItems;
};

// Pairs a file input with the single name it must get. The two differ when the input contains
// "..", as the table of the single file case shows.
struct TestFile {
    fs::path inputFile;
    fs::path expectedItem;
};

// Collects the in-archive name of each item as an fs::path. Comparison then works on path
// components without normalising them, so "./empty" and "empty" count as different names, and the
// cases that retain the folder structure depend on that. An item indexed twice gives its path
// twice.
std::vector< fs::path > indexed_paths( const ZolItemsVector& itemsVector ) {
    std::vector< fs::path > result;
    result.reserve( itemsVector.size() );
    for ( auto it = itemsVector.cbegin(); it != itemsVector.cend(); ++it ) {
        result.push_back( ( *it )->inArchivePath() );
    }
    return result;
}

using PathList = std::vector< fs::path >;

// Takes the left list by value, so the named constants stay unchanged and chained sums can reuse
// the temporary. Duplicates are kept: an entry present in both operands appears twice, and a
// comparison that counts entries would then fail.
PathList operator+( PathList first, const PathList& second ) {
    first.insert( first.end(), second.begin(), second.end() );
    return first;
}

// Every path of the list with `prefix` and "/" in front.
PathList prefixed( const fs::path& prefix, const PathList& paths ) {
    PathList result;
    for ( const auto& path : paths ) {
        // The join is purely lexical, so "." and "italy.svg" give "./italy.svg" with the dot kept.
        // Paths in the list have to be relative, because an absolute right-hand operand would
        // replace the prefix.
        result.push_back( prefix / path );
    }
    return result;
}

// The whole test tree as seen from its root.
const PathList kTreeFiles{ "italy.svg",
                           "Lorem Ipsum.pdf",
                           "noext",
                           "σαράντα δύο.txt",
                           "dot.folder/hello.json",
                           "folder/clouds.jpg",
                           "folder/subfolder2/homework.doc",
                           "folder/subfolder2/The quick brown fox.pdf",
                           "folder/subfolder2/frequency.xlsx" };
// Adds the five folders to the nine files, which makes 14 entries; the root itself is not one of
// them. "empty" and "folder/subfolder" have nothing below them, so they can only appear as folder
// entries. The constants here are built from earlier ones at start-up, in order of definition, so
// this one must stay below kTreeFiles.
const PathList kWholeTree = kTreeFiles + PathList{ "dot.folder", "empty", "folder", "folder/subfolder", "folder/subfolder2" };

// Expected when "folder" is indexed with onlyFiles and no filter. The input folder itself stays in
// the list, while the folders nested in it are left out.
const PathList kFolderFiles{ "folder",
                             "folder/clouds.jpg",
                             "folder/subfolder2/homework.doc",
                             "folder/subfolder2/The quick brown fox.pdf",
                             "folder/subfolder2/frequency.xlsx" };
// The same subtree with its nested folders, which gives seven entries. It serves both "folder" and
// "./folder", since both inputs produce names that start with "folder".
const PathList kFolder = kFolderFiles + PathList{ "folder/subfolder", "folder/subfolder2" };

// Names for the input "folder/subfolder2", where the whole input path is kept in front. This
// subtree has no nested folders, so the list is the same with and without onlyFiles.
const PathList kSubfolder2{ "folder/subfolder2",
                            "folder/subfolder2/homework.doc",
                            "folder/subfolder2/The quick brown fox.pdf",
                            "folder/subfolder2/frequency.xlsx" };
// The same four entries named from the last path component only. This is the form expected for
// inputs with a "." or ".." in them and for absolute inputs, such as "./folder/subfolder2".
const PathList kShortSubfolder2{ "subfolder2",
                                 "subfolder2/homework.doc",
                                 "subfolder2/The quick brown fox.pdf",
                                 "subfolder2/frequency.xlsx" };
// Bare file names, without an entry for the folder that holds them. Filtered cases use them as
// they are or through prefixed, and the path mapping case puts "custom_folder" in front.
const PathList kSubfolder2Files{ "homework.doc", "The quick brown fox.pdf", "frequency.xlsx" };

// The nine files of the tree as inputs for the single item cases, which open each one and ask for
// its size. Every path here must therefore name a real file; a folder would not work.
const PathList kTestFiles{ "Lorem Ipsum.pdf",
                           "italy.svg",
                           "noext",
                           "σαράντα δύο.txt",
                           "folder/clouds.jpg",
                           "folder/subfolder2/homework.doc",
                           "folder/subfolder2/The quick brown fox.pdf",
                           "folder/subfolder2/frequency.xlsx",
                           "dot.folder/hello.json" };

// The inputs of kFilteredInputs without the extra fields, for the "*.png" checks. Those expect
// nothing from any directory, so they need no expected lists.
const PathList kDirectoryInputs{ ".", "empty", "./empty", "folder", "./folder", "folder/subfolder2", "./folder/subfolder2" };

// The lists of the filtered checks, and which entries of the tree belong to each.
enum FilteredList {
    AllEntries,
    AllFiles,
    DottedNames,
    DottedFiles,
    Pdf,
    Svg,
    Jpg,
    Doc,
    Xlsx,
    NonPdf,
    AllExcluded
};

struct TreeEntry {
    fs::path path;  // as seen from the root of the tree
    // An entry may carry several tags, and their order has no meaning because filtered_inputs only
    // searches for one. A filter check that needs a new selection takes a new tag here and in
    // FilteredList.
    std::vector< FilteredList > lists;
};

// The tags follow the last path component and the kind of entry. "noext" has no dot, so it is not
// in DottedNames and "*.*" must not match it. "dot.folder" has one but is a folder, so it is in
// DottedNames and not in DottedFiles. NonPdf also holds folders, because the check that excludes
// "*.pdf" does not ask for files only. A new entry with a missing tag is silently absent from the
// expected lists of that filter.
const std::vector< TreeEntry > kFilteredTree{
    { "italy.svg", { AllEntries, AllFiles, DottedNames, DottedFiles, Svg, NonPdf } },
    { "Lorem Ipsum.pdf", { AllEntries, AllFiles, DottedNames, DottedFiles, Pdf } },
    { "noext", { AllEntries, AllFiles, NonPdf } },
    { "σαράντα δύο.txt", { AllEntries, AllFiles, DottedNames, DottedFiles, NonPdf } },
    { "dot.folder", { AllEntries, DottedNames, NonPdf } },
    { "dot.folder/hello.json", { AllEntries, AllFiles, DottedNames, DottedFiles, NonPdf } },
    { "empty", { AllEntries, NonPdf } },
    { "folder", { AllEntries, NonPdf } },
    { "folder/clouds.jpg", { AllEntries, AllFiles, DottedNames, DottedFiles, Jpg, NonPdf } },
    { "folder/subfolder", { AllEntries, NonPdf } },
    { "folder/subfolder2", { AllEntries, NonPdf } },
    { "folder/subfolder2/homework.doc", { AllEntries, AllFiles, DottedNames, DottedFiles, Doc, NonPdf } },
    { "folder/subfolder2/The quick brown fox.pdf", { AllEntries, AllFiles, DottedNames, DottedFiles, Pdf } },
    { "folder/subfolder2/frequency.xlsx", { AllEntries, AllFiles, DottedNames, DottedFiles, Xlsx, NonPdf } },
};

// A directory input of the filtered checks: the folder of the tree that it names, and whether
// its entries are written from that folder down (inputs with a "." component).
struct FilteredInput {
    fs::path input;
    // Written from the root of the tree without "." components, so that it can be compared with
    // TreeEntry::path. An empty path stands for the root.
    fs::path folder;
    bool belowFolder;
};

// "." leaves belowFolder off because names seen from the root are already the expected ones. For
// "folder" the file "folder/clouds.jpg" keeps its full name, while "./folder" expects
// "clouds.jpg".
const std::vector< FilteredInput > kFilteredInputs{ { ".", "", false },
                                                   { "empty", "empty", false },
                                                   { "./empty", "empty", true },
                                                   { "folder", "folder", false },
                                                   { "./folder", "folder", true },
                                                   { "folder/subfolder2", "folder/subfolder2", false },
                                                   { "./folder/subfolder2", "folder/subfolder2", true } };

// Tells whether an entry lies strictly inside a folder, by comparing path text without touching
// the disk. The folder itself does not count as below itself, so filtered checks never expect an
// entry for the input folder.
bool is_below( const fs::path& entry, const fs::path& folder ) {
    // The root contains the whole table, so it is answered before any relative path is computed.
    if ( folder.empty() ) {
        return true;
    }
    // For the folder "folder", the entry "folder/clouds.jpg" gives "clouds.jpg", "dot.folder"
    // gives "../dot.folder", and "folder" gives ".". Only the first of these is below the folder.
    const fs::path relative = entry.lexically_relative( folder );
    // The empty test must come first, since an empty path has no first component to dereference. A
    // leading ".." means that the entry is outside the folder, and "." that it is the folder
    // itself.
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// One TestInputPath per directory input, with the entries of `list` below it.
std::vector< TestInputPath > filtered_inputs( FilteredList list ) {
    std::vector< TestInputPath > result;
    for ( const auto& input : kFilteredInputs ) {
        // Starts with no expected names. An input such as "empty" keeps that empty list, and it
        // still has to be checked because indexing it must yield nothing.
        TestInputPath testInput{ input.input, {} };
        for ( const auto& entry : kFilteredTree ) {
            const bool inList = std::find( entry.lists.begin(), entry.lists.end(), list ) != entry.lists.end();
            if ( inList && is_below( entry.path, input.folder ) ) {
                // Uses the same relative path that is_below computed. With Pdf and "./folder" the
                // entry "folder/subfolder2/The quick brown fox.pdf" becomes "subfolder2/The quick
                // brown fox.pdf"; with "folder" it is left whole.
                testInput.expectedItems.push_back( input.belowFolder ? entry.path.lexically_relative( input.folder )
                                                                     : entry.path );
            }
        }
        // Added even when nothing matched, so every list yields seven inputs.
        result.push_back( testInput );
    }
    return result;
}

} // namespace

TEST_CASE( "ZolItemsVector: Default properties", "[zolitemsvector]" ) {
    ZolItemsVector itemsVector;
    REQUIRE( itemsVector.size() == 0 );
    // Both iterator pairs are compared, as the const and non-const versions are separate
    // functions. The loop in indexed_paths relies on the const pair being equal when there are no
    // items.
    REQUIRE( itemsVector.cbegin() == itemsVector.cend() );
    REQUIRE( itemsVector.begin() == itemsVector.end() );
}

TEST_CASE( "ZolItemsVector: Indexing an invalid directory (non-existing)", "[zolitemsvector]" ) {
    ZolItemsVector itemsVector;
    // Any exception type passes here, so the check fixes that the call fails and not how it
    // reports the failure.
    REQUIRE_THROWS( itemsVector.indexDirectory( "not_existing_path" ) );
}

TEST_CASE( "ZolItemsVector: Indexing an invalid directory (empty string)", "[zolitemsvector]" ) {
    ZolItemsVector itemsVector;
    // An empty string is not a synonym for the current directory: "." is accepted in the cases
    // below, while "" must throw.
    REQUIRE_THROWS( itemsVector.indexDirectory( "" ) );
}

TEST_CASE( "ZolItemsVector: Indexing a valid directory", "[zolitemsvector]" ) {
    // The inputs below are relative to the sample tree, so the guard has to exist before anything
    // is indexed. Catch2 runs the function again for each generated value; being static, the guard
    // is built only on the first run, while itemsVector starts empty each time.
    static const WorkingDirectoryGuard guard{ test_filesystem_dir };
    ZolItemsVector itemsVector;
    // These expected names set the basic naming rule. "folder/subfolder2" keeps its full path, but
    // "./folder/subfolder2" is named from its last component. "." gets no entry of its own,
    // whereas a named folder is listed along with its contents, so "empty" yields exactly one
    // entry.
    const auto testInput = GENERATE( values< TestInputPath >( { { ".", kWholeTree },
                                                                { "empty", { "empty" } },
                                                                { "./empty", { "empty" } },
                                                                { "folder", kFolder },
                                                                { "./folder", kFolder },
                                                                { "folder/subfolder2", kSubfolder2 },
                                                                { "./folder/subfolder2", kShortSubfolder2 } } ) );
    DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
        REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path ) );
        const auto indexedPaths = indexed_paths( itemsVector );
        // UnorderedEquals ignores order, which matters because directory iteration has no
        // specified order. It still requires the same number of elements, so missing, extra and
        // duplicate entries all fail.
        REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
    }
}

TEST_CASE( "ZolItemsVector: Indexing a valid directory (only files)", "[zolitemsvector]" ) {
    static const WorkingDirectoryGuard guard{ test_filesystem_dir };
    ZolItemsVector itemsVector;
    // onlyFiles removes folders found during the walk but not the one passed in. "folder"
    // therefore still yields an entry "folder" but none for "folder/subfolder", and "empty" still
    // yields one entry.
    const auto testInput = GENERATE( values< TestInputPath >( { { ".", kTreeFiles },
                                                                { "empty", { "empty" } },
                                                                { "./empty", { "empty" } },
                                                                { "folder", kFolderFiles },
                                                                { "./folder", kFolderFiles },
                                                                { "folder/subfolder2", kSubfolder2 },
                                                                { "./folder/subfolder2", kShortSubfolder2 } } ) );
    DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
        IndexOptions options;
        options.onlyFiles = true;
        // The empty string here means no filter at all, and it has to be passed in order to reach
        // the options parameter.
        REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "", FilterPolicy::Include, options ) );
        const auto indexedPaths = indexed_paths( itemsVector );
        REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
    }
}

TEST_CASE( "ZolItemsVector: Indexing a valid directory (retaining folder structure)", "[zolitemsvector]" ) {
    static const WorkingDirectoryGuard guard{ test_filesystem_dir };
    ZolItemsVector itemsVector;
    // Retaining the structure keeps the input path exactly as written: "./folder" gives
    // "./folder/clouds.jpg", where the default would give "folder/clouds.jpg". "." now also gets
    // an entry of its own, named ".". Inputs without a dot component keep the same names as by
    // default.
    const auto testInput = GENERATE( values< TestInputPath >( { { ".", PathList{ "." } + prefixed( ".", kWholeTree ) },
                                                                { "empty", { "empty" } },
                                                                { "./empty", { "./empty" } },
                                                                { "folder", kFolder },
                                                                { "./folder", prefixed( ".", kFolder ) },
                                                                { "folder/subfolder2", kSubfolder2 },
                                                                { "./folder/subfolder2", prefixed( ".", kSubfolder2 ) } } ) );
    DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
        IndexOptions options;
        options.retainFolderStructure = true;
        REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "", FilterPolicy::Include, options ) );
        const auto indexedPaths = indexed_paths( itemsVector );
        REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
    }
}

TEST_CASE( "ZolItemsVector: Indexing a valid directory (filtered)", "[zolitemsvector]" ) {
    static const WorkingDirectoryGuard guard{ test_filesystem_dir };
    ZolItemsVector itemsVector;
    IndexOptions options;
    // Only the sections that pass options to indexDirectory are affected by this. The others call
    // it with the path and filter alone, or with a policy, and so run with the default options and
    // may also receive folders.
    options.onlyFiles = true;

    // With a filter, the input folder loses its own entry: "empty" yields nothing here, although
    // it yields "empty" when no filter is given. Folders inside the input still match "*" and are
    // listed.
    SECTION( "Wildcard filter *" ) {
        // from_range goes through the seven inputs built by filtered_inputs, one per run of the
        // section.
        const auto testInput = GENERATE( from_range( filtered_inputs( AllEntries ) ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*" ) );
            const auto indexedPaths = indexed_paths( itemsVector );
            REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
        }
    }

    SECTION( "Wildcard filter * (only files)" ) {
        const auto testInput = GENERATE( from_range( filtered_inputs( AllFiles ) ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*", FilterPolicy::Include, options ) );
            const auto indexedPaths = indexed_paths( itemsVector );
            REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
        }
    }

    // The pattern needs a literal dot in the name, so "noext", "empty" and "folder" are left out
    // while "dot.folder" is kept. Files inside folders that do not match are still expected, as
    // the walk is recursive by default.
    SECTION( "Wildcard filter *.*" ) {
        const auto testInput = GENERATE( from_range( filtered_inputs( DottedNames ) ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*.*" ) );
            const auto indexedPaths = indexed_paths( itemsVector );
            REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
        }
    }

    SECTION( "Wildcard filter *.* (only files)" ) {
        const auto testInput = GENERATE( from_range( filtered_inputs( DottedFiles ) ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*.*", FilterPolicy::Include, options ) );
            const auto indexedPaths = indexed_paths( itemsVector );
            REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
        }
    }

    SECTION( "Wildcard filter *.folder" ) {
        REQUIRE_NOTHROW( itemsVector.indexDirectory( ".", "*.folder" ) );
        const auto indexedPaths = indexed_paths( itemsVector );
        // The pattern is tested against each entry by itself. "dot.folder/hello.json" does not end
        // in ".folder", so the matching folder comes without its content.
        const std::vector< fs::path > expectedItems{ "dot.folder" };
        REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( expectedItems ) );
    }

    // The only name that matches is a folder, and onlyFiles rejects folders, so nothing remains.
    SECTION( "Wildcard filter *.folder (only files)" ) {
        REQUIRE_NOTHROW( itemsVector.indexDirectory( ".", "*.folder", FilterPolicy::Include, options ) );
        REQUIRE( itemsVector.size() == 0 );
    }

    // Folders are not excluded by an option here; they are missing because no folder name in the
    // tree ends in ".pdf". The same holds for the other extension sections. For "." the result is
    // two files, one in the root and one in "folder/subfolder2".
    SECTION( "Only PDF files" ) {
        const auto testInput = GENERATE( from_range( filtered_inputs( Pdf ) ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*.pdf" ) );
            const auto indexedPaths = indexed_paths( itemsVector );
            REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
        }
    }

    SECTION( "Only SVG files" ) {
        const auto testInput = GENERATE( from_range( filtered_inputs( Svg ) ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*.svg" ) );
            const auto indexedPaths = indexed_paths( itemsVector );
            REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
        }
    }

    SECTION( "Only JPG files" ) {
        const auto testInput = GENERATE( from_range( filtered_inputs( Jpg ) ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*.jpg" ) );
            const auto indexedPaths = indexed_paths( itemsVector );
            REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
        }
    }

    // This pattern must match "homework.doc" only.
    SECTION( "Only DOC files" ) {
        const auto testInput = GENERATE( from_range( filtered_inputs( Doc ) ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*.doc" ) );
            const auto indexedPaths = indexed_paths( itemsVector );
            REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
        }
    }

    SECTION( "Only XLSX files" ) {
        const auto testInput = GENERATE( from_range( filtered_inputs( Xlsx ) ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*.xlsx" ) );
            const auto indexedPaths = indexed_paths( itemsVector );
            REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
        }
    }

    // A filter without matches is a normal result: the call must not throw and must leave the
    // vector empty.
    SECTION( "Only PNG files (no matching file)" ) {
        const auto testInput = GENERATE( from_range( kDirectoryInputs ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput, "*.png" ) );
            REQUIRE( itemsVector.size() == 0 );
        }
    }

    // Exclude inverts the filter for every entry, folders included. For "." this leaves 12 of the
    // 14 entries, all but the two PDF files.
    SECTION( "Only non-PDF files" ) {
        const auto testInput = GENERATE( from_range( filtered_inputs( NonPdf ) ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*.pdf", FilterPolicy::Exclude ) );
            const auto indexedPaths = indexed_paths( itemsVector );
            REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
        }
    }

    // Everything below the input matches "*", so excluding it leaves nothing, not even an entry
    // for the input folder.
    SECTION( "Wildcard filter * (excluding)" ) {
        const auto testInput = GENERATE( from_range( filtered_inputs( AllExcluded ) ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*", FilterPolicy::Exclude ) );
            const auto indexedPaths = indexed_paths( itemsVector );
            REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
        }
    }

    SECTION( "Empty filter (excluding)" ) {
        // An empty filter matches everything, so excluding it drops all the contents. Unlike the
        // "*" filter, it keeps the entry of the input folder, named by the usual rule:
        // "folder/subfolder2" stays whole and "./folder/subfolder2" becomes "subfolder2". "." has
        // no entry of its own and gives an empty result.
        const auto testInput = GENERATE( values< TestInputPath >( { { ".", {} },
                                                                    { "empty", { "empty" } },
                                                                    { "./empty", { "empty" } },
                                                                    { "folder", { "folder" } },
                                                                    { "./folder", { "folder" } },
                                                                    { "folder/subfolder2", { "folder/subfolder2" } },
                                                                    { "./folder/subfolder2", { "subfolder2" } } } ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "", FilterPolicy::Exclude ) );
            const auto indexedPaths = indexed_paths( itemsVector );
            REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
        }
    }
}

TEST_CASE( "ZolItemsVector: Indexing a valid directory (non-recursively, filtered)", "[zolitemsvector]" ) {
    static const WorkingDirectoryGuard guard{ test_filesystem_dir };
    ZolItemsVector itemsVector;
    IndexOptions options;
    // Passed by every section of this case. Each section runs from a fresh start of the function,
    // so onlyFiles set in one section does not carry over to another.
    options.recursive = false;

    SECTION( "Wildcard filter *" ) {
        // Non-recursive does not mean one level deep here. A folder that passes the filter is
        // taken with its content, and since "*" matches every folder, "." gives the whole tree.
        // The last input contains ".." and is expected as bare file names, just like the "./"
        // form.
        const auto testInput = GENERATE( values< TestInputPath >( {
            { ".", kWholeTree },
            { "empty", {} },
            { "./empty", {} },
            { "folder", { "folder/clouds.jpg", "folder/subfolder", "folder/subfolder2", "folder/subfolder2/homework.doc",
                          "folder/subfolder2/The quick brown fox.pdf", "folder/subfolder2/frequency.xlsx" } },
            { "./folder", { "clouds.jpg", "subfolder", "subfolder2", "subfolder2/homework.doc",
                            "subfolder2/The quick brown fox.pdf", "subfolder2/frequency.xlsx" } },
            { "folder/subfolder2", prefixed( "folder/subfolder2", kSubfolder2Files ) },
            { "./folder/subfolder2", kSubfolder2Files },
            { "../test_filesystem/folder/subfolder2", kSubfolder2Files } } ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*", FilterPolicy::Include, options ) );
            const auto indexedPaths = indexed_paths( itemsVector );
            REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
        }
    }

    SECTION( "Wildcard filter * (only files)" ) {
        options.onlyFiles = true;
        // With onlyFiles no subfolder is taken, so its content is not reached either, and only
        // files directly inside the input remain. For "." these are the four root files, and for
        // "folder" only "folder/clouds.jpg".
        const auto testInput = GENERATE( values< TestInputPath >( {
            { ".", { "italy.svg", "Lorem Ipsum.pdf", "noext", "σαράντα δύο.txt" } },
            { "empty", {} },
            { "./empty", {} },
            { "folder", { "folder/clouds.jpg" } },
            { "./folder", { "clouds.jpg" } },
            { "folder/subfolder2", prefixed( "folder/subfolder2", kSubfolder2Files ) },
            { "./folder/subfolder2", kSubfolder2Files } } ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*", FilterPolicy::Include, options ) );
            const auto indexedPaths = indexed_paths( itemsVector );
            REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
        }
    }

    SECTION( "Wildcard filter *.*" ) {
        // Shows the filter deciding which folders are entered. "dot.folder" matches "*.*" and
        // brings "hello.json" with it, while "folder" has no dot, so nothing below it appears for
        // ".".
        const auto testInput = GENERATE( values< TestInputPath >( {
            { ".", { "dot.folder", "dot.folder/hello.json", "italy.svg", "Lorem Ipsum.pdf", "σαράντα δύο.txt" } },
            { "empty", {} },
            { "./empty", {} },
            { "folder", { "folder/clouds.jpg" } },
            { "./folder", { "clouds.jpg" } },
            { "folder/subfolder2", prefixed( "folder/subfolder2", kSubfolder2Files ) },
            { "./folder/subfolder2", kSubfolder2Files },
            { "../test_filesystem/folder/subfolder2", kSubfolder2Files } } ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*.*", FilterPolicy::Include, options ) );
            const auto indexedPaths = indexed_paths( itemsVector );
            REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
        }
    }

    SECTION( "Wildcard filter *.* (only files)" ) {
        options.onlyFiles = true;
        // Differs from the previous section in "dot.folder", which is rejected as a folder
        // together with the "hello.json" inside it. "noext" is still missing because it has no
        // dot.
        const auto testInput = GENERATE( values< TestInputPath >( {
            { ".", { "italy.svg", "Lorem Ipsum.pdf", "σαράντα δύο.txt" } },
            { "empty", {} },
            { "./empty", {} },
            { "folder", { "folder/clouds.jpg" } },
            { "./folder", { "clouds.jpg" } },
            { "folder/subfolder2", prefixed( "folder/subfolder2", kSubfolder2Files ) },
            { "./folder/subfolder2", kSubfolder2Files } } ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*.*", FilterPolicy::Include, options ) );
            const auto indexedPaths = indexed_paths( itemsVector );
            REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
        }
    }

    // The folder matches and is taken, but its content must pass the same filter. "hello.json"
    // does not match "*.folder", so just the folder entry is left.
    SECTION( "Wildcard filter *.folder" ) {
        REQUIRE_NOTHROW( itemsVector.indexDirectory( ".", "*.folder", FilterPolicy::Include, options ) );
        const auto indexedPaths = indexed_paths( itemsVector );
        const std::vector< fs::path > expectedItems{ "dot.folder" };
        REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( expectedItems ) );
    }

    SECTION( "Wildcard filter *.folder (only files)" ) {
        options.onlyFiles = true;
        REQUIRE_NOTHROW( itemsVector.indexDirectory( ".", "*.folder", FilterPolicy::Include, options ) );
        REQUIRE( itemsVector.size() == 0 );
    }

    SECTION( "Only PDF files" ) {
        // "folder" yields nothing even though a PDF lies deeper down: the name "subfolder2" does
        // not match "*.pdf", so that folder is not entered. The file appears only when
        // "folder/subfolder2" is itself the input.
        const auto testInput = GENERATE( values< TestInputPath >( {
            { ".", { "Lorem Ipsum.pdf" } }, { "empty", {} }, { "./empty", {} }, { "folder", {} }, { "./folder", {} },
            { "folder/subfolder2", { "folder/subfolder2/The quick brown fox.pdf" } },
            { "./folder/subfolder2", { "The quick brown fox.pdf" } } } ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*.pdf", FilterPolicy::Include, options ) );
            const auto indexedPaths = indexed_paths( itemsVector );
            REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
        }
    }

    SECTION( "Only SVG files" ) {
        // The one SVG file sits in the root, so "." is the only input that finds it.
        const auto testInput = GENERATE( values< TestInputPath >( {
            { ".", { "italy.svg" } }, { "empty", {} }, { "./empty", {} }, { "folder", {} }, { "./folder", {} },
            { "folder/subfolder2", {} }, { "./folder/subfolder2", {} } } ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*.svg", FilterPolicy::Include, options ) );
            const auto indexedPaths = indexed_paths( itemsVector );
            REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
        }
    }

    SECTION( "Only JPG files" ) {
        // "." finds nothing because "clouds.jpg" is one level down, inside a folder whose name
        // does not match the filter.
        const auto testInput = GENERATE( values< TestInputPath >( {
            { ".", {} }, { "empty", {} }, { "./empty", {} }, { "folder", { "folder/clouds.jpg" } },
            { "./folder", { "clouds.jpg" } }, { "folder/subfolder2", {} }, { "./folder/subfolder2", {} } } ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*.jpg", FilterPolicy::Include, options ) );
            const auto indexedPaths = indexed_paths( itemsVector );
            REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
        }
    }

    SECTION( "Only DOC files" ) {
        // Only the input that directly holds "homework.doc" finds it; from "folder" it is one
        // level too deep.
        const auto testInput = GENERATE( values< TestInputPath >( {
            { ".", {} }, { "empty", {} }, { "./empty", {} }, { "folder", {} }, { "./folder", {} },
            { "folder/subfolder2", { "folder/subfolder2/homework.doc" } },
            { "./folder/subfolder2", { "homework.doc" } } } ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*.doc", FilterPolicy::Include, options ) );
            const auto indexedPaths = indexed_paths( itemsVector );
            REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
        }
    }

    SECTION( "Only XLSX files" ) {
        const auto testInput = GENERATE( values< TestInputPath >( {
            { ".", {} }, { "empty", {} }, { "./empty", {} }, { "folder", {} }, { "./folder", {} },
            { "folder/subfolder2", { "folder/subfolder2/frequency.xlsx" } },
            { "./folder/subfolder2", { "frequency.xlsx" } } } ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "*.xlsx", FilterPolicy::Include, options ) );
            const auto indexedPaths = indexed_paths( itemsVector );
            REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
        }
    }

    SECTION( "Only PNG files (no matching file)" ) {
        // Only the empty size is checked, so the plain input list is enough and no expected names
        // are needed.
        const auto testInput = GENERATE( from_range( kDirectoryInputs ) );
        DYNAMIC_SECTION( "Indexing directory " << testInput ) {
            REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput, "*.png", FilterPolicy::Include, options ) );
            REQUIRE( itemsVector.size() == 0 );
        }
    }
}

TEST_CASE( "ZolItemsVector: Indexing a valid directory (non-recursively)", "[zolitemsvector]" ) {
    static const WorkingDirectoryGuard guard{ test_filesystem_dir };
    ZolItemsVector itemsVector;
    // These are the same expected lists as in the recursive case. Without a filter every folder is
    // accepted and taken with its content, so turning recursion off changes nothing.
    const auto testInput = GENERATE( values< TestInputPath >( { { ".", kWholeTree },
                                                                { "empty", { "empty" } },
                                                                { "./empty", { "empty" } },
                                                                { "folder", kFolder },
                                                                { "./folder", kFolder },
                                                                { "folder/subfolder2", kSubfolder2 },
                                                                { "./folder/subfolder2", kShortSubfolder2 } } ) );
    DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
        IndexOptions options;
        options.recursive = false;
        REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "", FilterPolicy::Include, options ) );
        const auto indexedPaths = indexed_paths( itemsVector );
        REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
    }
}

namespace {
// Inputs that contain "..", shared by the recursive and non-recursive cases. The first names the
// tree by its own folder name, so a "test_filesystem" entry appears and prefixes all others;
// "folder/.." leads to the same place but ends in "..", and gets no such entry. A trailing slash,
// as in "folder/subfolder2/../", must not leave an empty name. The sample directory has to be
// called "test_filesystem" for these paths to resolve.
const std::vector< TestInputPath > kRelativeInputs{
    { "../test_filesystem", PathList{ "test_filesystem" } + prefixed( "test_filesystem", kWholeTree ) },
    { "folder/..", kWholeTree },
    { "folder/../dot.folder", { "dot.folder", "dot.folder/hello.json" } },
    { "../test_filesystem/empty", { "empty" } },
    { "../test_filesystem/folder", kFolder },
    { "folder/subfolder2/../", kFolder },
    { "../test_filesystem/folder/subfolder2", kShortSubfolder2 } };
} // namespace

TEST_CASE( "ZolItemsVector: Indexing a valid directory (relative path)", "[zolitemsvector]" ) {
    static const WorkingDirectoryGuard guard{ test_filesystem_dir };
    ZolItemsVector itemsVector;
    // The table is a namespace constant, so GENERATE can use it directly, without the copying form
    // needed for local variables.
    const auto testInput = GENERATE( from_range( kRelativeInputs ) );
    DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
        REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path ) );
        const auto indexedPaths = indexed_paths( itemsVector );
        REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
    }
}

TEST_CASE( "ZolItemsVector: Indexing a valid directory (relative path, non-recursively)", "[zolitemsvector]" ) {
    static const WorkingDirectoryGuard guard{ test_filesystem_dir };
    ZolItemsVector itemsVector;
    const auto testInput = GENERATE( from_range( kRelativeInputs ) );
    DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
        IndexOptions options;
        // The expected names are the same as in the recursive case above, because no filter is set
        // to keep a folder from being entered.
        options.recursive = false;
        REQUIRE_NOTHROW( itemsVector.indexDirectory( testInput.path, "", FilterPolicy::Include, options ) );
        const auto indexedPaths = indexed_paths( itemsVector );
        REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
    }
}

TEST_CASE( "ZolItemsVector: Indexing a valid directory (custom path mapping)", "[zolitemsvector]" ) {
    static const WorkingDirectoryGuard guard{ test_filesystem_dir };
    ZolItemsVector itemsVector;
    // The mapped name takes the place of the input folder and gets an entry of its own. This also
    // holds for ".", which has no entry when it is indexed without a mapping.
    const PathList customTree = PathList{ "custom_folder" } + prefixed( "custom_folder", kWholeTree );
    const PathList customFolder{ "custom_folder",
                                 "custom_folder/clouds.jpg",
                                 "custom_folder/subfolder",
                                 "custom_folder/subfolder2",
                                 "custom_folder/subfolder2/homework.doc",
                                 "custom_folder/subfolder2/The quick brown fox.pdf",
                                 "custom_folder/subfolder2/frequency.xlsx" };
    // Only the last folder is replaced, and its parents vanish from the name:
    // "folder/subfolder2/homework.doc" becomes "custom_folder/homework.doc".
    const PathList customSubfolder2 = PathList{ "custom_folder" } + prefixed( "custom_folder", kSubfolder2Files );
    // GENERATE_COPY is needed because the table uses local variables, which plain GENERATE does
    // not capture. However the same folder is written, with "./", "..", a trailing slash or as an
    // absolute path, the result must be identical. fs::absolute uses the current working
    // directory, so this has to come after the guard.
    const auto testInput = GENERATE_COPY( values< TestInputPath >( {
        { ".", customTree },
        { "folder/..", customTree },
        { "folder/../", customTree },
        { "empty", { "custom_folder" } },
        { "./empty", { "custom_folder" } },
        { "folder", customFolder },
        { "./folder", customFolder },
        { "./folder/subfolder2/..", customFolder },
        { "./folder/subfolder2/../", customFolder },
        { "folder/subfolder2", customSubfolder2 },
        { "./folder/subfolder2", customSubfolder2 },
        { "../test_filesystem/folder/subfolder2", customSubfolder2 },
        { fs::absolute( "../test_filesystem/folder/subfolder2" ), customSubfolder2 } } ) );
    DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
        // The key is the path on disk and the value is the name in the archive. Each run uses a
        // map with a single pair, so the result belongs to that input alone.
        const std::map< tstring, tstring > pathMap{ { testInput.path.u8string(), "custom_folder" } };
        REQUIRE_NOTHROW( itemsVector.indexPathsMap( pathMap ) );
        const auto indexedPaths = indexed_paths( itemsVector );
        REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
    }
}

TEST_CASE( "ZolItemsVector: Indexing a valid directory (empty custom path mapping)", "[zolitemsvector]" ) {
    static const WorkingDirectoryGuard guard{ test_filesystem_dir };
    ZolItemsVector itemsVector;
    // An empty mapped name means no renaming, so the names follow the rule of indexDirectory. The
    // absolute path is named from its last component, like the inputs with "./" or "..", so its
    // parent directories do not end up in the archive.
    const auto testInput = GENERATE( values< TestInputPath >( {
        { ".", kWholeTree },
        { "empty", { "empty" } },
        { "./empty", { "empty" } },
        { "folder", kFolder },
        { "./folder", kFolder },
        { "folder/subfolder2", kSubfolder2 },
        { "./folder/subfolder2", kShortSubfolder2 },
        { "../test_filesystem/folder/subfolder2", kShortSubfolder2 },
        { fs::absolute( "../test_filesystem/folder/subfolder2" ), kShortSubfolder2 } } ) );
    DYNAMIC_SECTION( "Indexing directory " << testInput.path ) {
        const std::map< tstring, tstring > pathMap{ { testInput.path.u8string(), "" } };
        REQUIRE_NOTHROW( itemsVector.indexPathsMap( pathMap ) );
        const auto indexedPaths = indexed_paths( itemsVector );
        REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
    }
}

namespace {
// Input lists for indexPaths, one with files only, one with files and a folder, and one with
// folders only. Options that treat folders differently must leave the first list unaffected.
const std::vector< tstring > kFilesList{ "Lorem Ipsum.pdf", "folder/clouds.jpg", "folder/subfolder2/frequency.xlsx" };
const std::vector< tstring > kMixedList{ "italy.svg", "dot.folder/hello.json", "folder/subfolder2" };
const std::vector< tstring > kFoldersList{ "dot.folder", "empty", "folder" };

const PathList kFilesListItems{ "Lorem Ipsum.pdf", "folder/clouds.jpg", "folder/subfolder2/frequency.xlsx" };
// A listed folder contributes itself and its content, while a listed file contributes one entry
// under the path given. Here that is two files plus the four entries of kSubfolder2.
const PathList kMixedListItems = PathList{ "italy.svg", "dot.folder/hello.json" } + kSubfolder2;
// Three listed folders give ten entries: "dot.folder" with one file, "empty" alone, and the seven
// entries of kFolder.
const PathList kFoldersListItems = PathList{ "dot.folder", "dot.folder/hello.json", "empty" } + kFolder;
} // namespace

TEST_CASE( "ZolItemsVector: Indexing a vector of paths", "[zolitemsvector]" ) {
    static const WorkingDirectoryGuard guard{ test_filesystem_dir };
    ZolItemsVector itemsVector;
    const auto testInput = GENERATE( values< TestInputPaths >( { { kFilesList, kFilesListItems },
                                                                 { kMixedList, kMixedListItems },
                                                                 { kFoldersList, kFoldersListItems } } ) );
    // All paths of a list go into one call, so the expected set is the union of their entries.
    REQUIRE_NOTHROW( itemsVector.indexPaths( testInput.inputPaths ) );
    const auto indexedPaths = indexed_paths( itemsVector );
    REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
}

TEST_CASE( "ZolItemsVector: Indexing a vector of paths (retaining folder structure)", "[zolitemsvector]" ) {
    static const WorkingDirectoryGuard guard{ test_filesystem_dir };
    ZolItemsVector itemsVector;
    IndexOptions options;
    // The expected lists equal those of the default case. None of the inputs contains a "." or
    // ".." component, so their names already hold the full path as written.
    options.retainFolderStructure = true;
    const auto testInput = GENERATE( values< TestInputPaths >( { { kFilesList, kFilesListItems },
                                                                 { kMixedList, kMixedListItems },
                                                                 { kFoldersList, kFoldersListItems } } ) );
    REQUIRE_NOTHROW( itemsVector.indexPaths( testInput.inputPaths, options ) );
    const auto indexedPaths = indexed_paths( itemsVector );
    REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
}

TEST_CASE( "ZolItemsVector: Indexing a vector of paths (only files)", "[zolitemsvector]" ) {
    static const WorkingDirectoryGuard guard{ test_filesystem_dir };
    ZolItemsVector itemsVector;
    IndexOptions options;
    options.onlyFiles = true;
    // As with indexDirectory, onlyFiles leaves the listed folders in place and removes only
    // folders found inside them. "folder/subfolder" and "folder/subfolder2" disappear from the
    // last list, while "empty" stays.
    const auto testInput = GENERATE( values< TestInputPaths >(
        { { kFilesList, kFilesListItems },
          { kMixedList, kMixedListItems },
          { kFoldersList, PathList{ "dot.folder", "dot.folder/hello.json", "empty" } + kFolderFiles } } ) );
    REQUIRE_NOTHROW( itemsVector.indexPaths( testInput.inputPaths, options ) );
    const auto indexedPaths = indexed_paths( itemsVector );
    REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
}

TEST_CASE( "ZolItemsVector: Indexing a vector of paths (non-recursively)", "[zolitemsvector]" ) {
    static const WorkingDirectoryGuard guard{ test_filesystem_dir };
    ZolItemsVector itemsVector;
    IndexOptions options;
    options.recursive = false;
    // Without recursion, indexPaths skips listed folders altogether: the mixed list keeps its two
    // files and the folder list yields nothing. This differs from indexDirectory, which still
    // takes the content of its input folder when recursion is off.
    const auto testInput = GENERATE( values< TestInputPaths >( { { kFilesList, kFilesListItems },
                                                                 { kMixedList, { "italy.svg", "dot.folder/hello.json" } },
                                                                 { kFoldersList, {} } } ) );
    REQUIRE_NOTHROW( itemsVector.indexPaths( testInput.inputPaths, options ) );
    const auto indexedPaths = indexed_paths( itemsVector );
    REQUIRE_THAT( indexedPaths, Catch::UnorderedEquals( testInput.expectedItems ) );
}

TEST_CASE( "ZolItemsVector: Indexing a directory as a file should fail", "[zolitemsvector]" ) {
    ZolItemsVector itemsVector;
    // indexFile accepts only files, so a directory must be refused in each spelling, including
    // those that reach it through "..". Passing means that some exception was thrown, of whatever
    // type.
    REQUIRE_THROWS( itemsVector.indexFile( "." ) );
    REQUIRE_THROWS( itemsVector.indexFile( "dot.folder" ) );
    REQUIRE_THROWS( itemsVector.indexFile( "dot.folder/../" ) );
    REQUIRE_THROWS( itemsVector.indexFile( "empty" ) );
    REQUIRE_THROWS( itemsVector.indexFile( "folder" ) );
    REQUIRE_THROWS( itemsVector.indexFile( "folder/subfolder" ) );
    REQUIRE_THROWS( itemsVector.indexFile( "folder/subfolder/../.." ) );
    REQUIRE_THROWS( itemsVector.indexFile( "folder/subfolder2" ) );
}

TEST_CASE( "ZolItemsVector: Indexing a non-existing file should fail", "[zolitemsvector]" ) {
    ZolItemsVector itemsVector;
    // A missing file must be reported by the call itself, not later when the item is read.
    REQUIRE_THROWS( itemsVector.indexFile( "non-existing.ext" ) );
}

TEST_CASE( "ZolItemsVector: Indexing a single file", "[zolitemsvector]" ) {
    static const WorkingDirectoryGuard guard{ test_filesystem_dir };
    ZolItemsVector itemsVector;
    // A plain relative path is kept as the name in the archive. Once ".." occurs, only the file
    // name is left: "dot.folder/../folder/clouds.jpg" gives "clouds.jpg", not the normalised
    // "folder/clouds.jpg".
    const auto testInput = GENERATE( values< TestFile >( {
        { "Lorem Ipsum.pdf", "Lorem Ipsum.pdf" },
        { "empty/../Lorem Ipsum.pdf", "Lorem Ipsum.pdf" },
        { "folder/subfolder2/../../Lorem Ipsum.pdf", "Lorem Ipsum.pdf" },
        { "italy.svg", "italy.svg" },
        { "noext", "noext" },
        { "σαράντα δύο.txt", "σαράντα δύο.txt" },
        { "folder/clouds.jpg", "folder/clouds.jpg" },
        { "dot.folder/../folder/clouds.jpg", "clouds.jpg" },
        { "folder/subfolder2/../clouds.jpg", "clouds.jpg" },
        { "folder/subfolder2/homework.doc", "folder/subfolder2/homework.doc" },
        { "folder/subfolder2/The quick brown fox.pdf", "folder/subfolder2/The quick brown fox.pdf" },
        { "folder/subfolder2/frequency.xlsx", "folder/subfolder2/frequency.xlsx" },
        { "dot.folder/hello.json", "dot.folder/hello.json" } } ) );
    DYNAMIC_SECTION( "Indexing file " << testInput.inputFile.u8string() ) {
        REQUIRE_NOTHROW( itemsVector.indexFile( testInput.inputFile.u8string() ) );
        // Checked before the element accesses below, which need index 0 to exist.
        REQUIRE( itemsVector.size() == 1 );
        REQUIRE( itemsVector[ 0 ].inArchivePath() == testInput.expectedItem );
        // path() returns the input exactly as it was given, ".." included, while inArchivePath()
        // is the shortened name. The item can thus still be found on disk.
        REQUIRE( itemsVector[ 0 ].path() == testInput.inputFile.u8string() );
        REQUIRE( itemsVector[ 0 ].size() == fs::file_size( testInput.inputFile ) );
    }
}

TEST_CASE( "ZolItemsVector: Indexing a single file with a custom name", "[zolitemsvector]" ) {
    static const WorkingDirectoryGuard guard{ test_filesystem_dir };
    ZolItemsVector itemsVector;
    const auto testInput = GENERATE( from_range( kTestFiles ) );
    DYNAMIC_SECTION( "Indexing file " << testInput.u8string() ) {
        REQUIRE_NOTHROW( itemsVector.indexFile( testInput.u8string(), "custom_name.ext" ) );
        REQUIRE( itemsVector.size() == 1 );
        // The custom name replaces the whole in-archive path, so "folder/clouds.jpg" keeps nothing
        // of its folder. path() still has to point to the real file.
        REQUIRE( itemsVector[ 0 ].inArchivePath() == "custom_name.ext" );
        REQUIRE( itemsVector[ 0 ].path() == testInput.u8string() );
        REQUIRE( itemsVector[ 0 ].size() == fs::file_size( testInput ) );
    }
}

TEST_CASE( "ZolItemsVector: Indexing a single stream", "[zolitemsvector]" ) {
    static const WorkingDirectoryGuard guard{ test_filesystem_dir };
    ZolItemsVector itemsVector;
    const auto testInput = GENERATE( from_range( kTestFiles ) );
    DYNAMIC_SECTION( "Indexing file " << testInput.u8string() << " as a stream" ) {
        // Binary mode is required for the size check: text mode translates line endings on
        // Windows, and the number of characters read could then differ from fs::file_size.
        std::ifstream input_stream{ testInput, std::ios::in | std::ios::binary };
        REQUIRE( (input_stream).is_open() );
        REQUIRE_NOTHROW( itemsVector.indexStream( input_stream, "custom_name.ext" ) );
        REQUIRE( itemsVector.size() == 1 );
        REQUIRE( itemsVector[ 0 ].inArchivePath() == "custom_name.ext" );
        // A stream has no path on disk, so path() returns the given name, unlike for an indexed
        // file.
        REQUIRE( itemsVector[ 0 ].path() == "custom_name.ext" );
        // The size has to come from the stream's content, because the item is given only the
        // stream and a name.
        REQUIRE( itemsVector[ 0 ].size() == fs::file_size( testInput ) );
    }
}

TEST_CASE( "ZolItemsVector: Indexing a single buffer", "[zolitemsvector]" ) {
    static const WorkingDirectoryGuard guard{ test_filesystem_dir };
    ZolItemsVector itemsVector;
    const auto testInput = GENERATE( from_range( kTestFiles ) );
    DYNAMIC_SECTION( "Indexing file " << testInput.u8string() << " as a buffer" ) {
        const std::vector< byte_t > input_buffer = read_file_bytes( testInput );
        // Stops here if nothing was read, so that a failed read is not mistaken for an indexing
        // error. It also means that every file in kTestFiles must have content.
        REQUIRE_FALSE( (input_buffer).empty() );
        REQUIRE_NOTHROW( itemsVector.indexBuffer( input_buffer, "custom_name.ext" ) );
        REQUIRE( itemsVector.size() == 1 );
        REQUIRE( itemsVector[ 0 ].inArchivePath() == "custom_name.ext" );
        // As with a stream, the name stands in for the path, since the item exists only in memory.
        REQUIRE( itemsVector[ 0 ].path() == "custom_name.ext" );
        REQUIRE( itemsVector[ 0 ].size() == fs::file_size( testInput ) );
    }
}
