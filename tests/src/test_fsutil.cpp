/*
 * Checks the wildcard matcher, the computation of names stored in an archive, and the builder that
 * keeps extracted items and links below an output folder. The builder checks share one flow: a
 * base path is normalized into an absolute one, and item paths are either joined to it or refused
 * with an exception. For links, a small placeholder file holding the target text is written below
 * the base and then turned into a real symlink or removed. Relative bases depend on the
 * process-wide working directory, so checks that change it do so before building anything and put
 * it back afterwards. Scratch directories keep the link checks away from other files.
 */
#include <catch2/catch.hpp>

#include "internal/fsutil.hpp"
#include "sevenzip_cli.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolerrorcode.hpp>
#include <zolta/zolexception.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

using namespace zolta;
using namespace zolta::test;

namespace {

// Longest link target that restoring a placeholder keeps.
constexpr std::size_t MAX_PATH_LENGTH = 4095;

// Writes the placeholder that restoreSymlink reads its target from. Binary mode and the explicit
// size put newlines and null bytes on disk unchanged, which the later checks with such targets
// depend on. The stream closes when the function returns, so the content is complete before the
// placeholder is restored.
void write_file( const fs::path& file, const std::string& content ) {
    std::ofstream output( file, std::ios::binary | std::ios::trunc );
    output.write( content.data(), static_cast< std::streamsize >( content.size() ) );
}

// Delimits a path in section names and messages, so that a leading or trailing blank can be seen.
// It takes a std::string, and callers pass path::c_str(), which yields char only where native
// paths are narrow, as on Unix.
std::string quote( const std::string& text ) {
    return "\"" + text + "\"";
}

// The size test must come first: both sizes are unsigned, so with a text of 2 characters and a
// suffix of 4 the subtraction would wrap to a huge position, and compare would throw
// std::out_of_range instead of giving false.
bool ends_with( const std::string& text, const std::string& suffix ) {
    return text.size() >= suffix.size() && text.compare( text.size() - suffix.size(), suffix.size(), suffix ) == 0;
}

// Uses the overload with an error code, so that a failed change comes back as false and the
// caller's REQUIRE reports it, instead of a filesystem exception ending the test case.
bool set_current_dir( const fs::path& directory ) {
    std::error_code error;
    fs::current_path( directory, error );
    return !error;
}

// Normalizes by constructing a builder and reading its base back. The path is returned by value
// because the builder is a temporary that is gone once the return statement ends.
fs::path normalizedBasePath( const std::string& outDir ) {
    return SafeOutPathBuilder{ outDir }.basePath();
}

// The slip paths must be able to climb out of the base "..", so the working directory needs a
// parent other than the root. HOME is used when it lies deep enough (as /home/user does); for a
// shallow one (root's /root) a scratch directory stands in.
fs::path home_for_slip_checks( const fs::path& scratchDir ) {
    // getenv gives null when the variable is not set, and constructing a path from null is not
    // allowed, so the test below has to come before any use.
    const char* home = std::getenv( "HOME" );
    if ( home != nullptr ) {
        const fs::path homePath = fs::path{ home }.lexically_normal();
        // Dropping the root leaves the part whose elements are counted: "/home/user" becomes
        // "home/user" with depth 2, while "/root" becomes "root" with depth 1. With the latter as
        // working directory, the base ".." would be "/", and climbing above the root just stays
        // there, so no slip path could leave it.
        const fs::path relativeHome = homePath.relative_path();
        const auto depth = std::distance( relativeHome.begin(), relativeHome.end() );
        // The directory test comes last, so the disk is touched only for a path that already
        // qualifies by its form. A HOME that names no existing directory falls through to the
        // scratch folder, since the caller has to change into the result.
        if ( homePath.is_absolute() && depth >= 2 && fs::is_directory( homePath ) ) {
            return homePath;
        }
    }
    // The extra level is what matters: with "home" as the working directory, the base ".."
    // resolves to the scratch directory, which itself has a parent to escape into.
    fs::create_directory( scratchDir / "home" );
    return scratchDir / "home";
}

// One buildPath case: the base as a user would type it, the item path as an archive would hold it,
// and the result. The expected path is written relative to the working directory, and fs::absolute
// has to be applied before comparing, because the builder returns absolute paths.
struct PathBuildTest {
    std::string basePath;
    fs::path itemPath;
    fs::path expectedPath;
};

// One in_archive_path case. Relative inputs are meant from the test_filesystem folder, so the
// values hold only while that is the working directory.
struct InArchivePathTest {
    fs::path path;
    fs::path inArchivePath;
};

} // namespace

// The pattern is the first argument and the text the second. Stars and question marks have a
// meaning in the pattern alone: the pattern "abc" does not match the text "*a*b*c*". A pattern
// without them has to equal the whole text, including case and blanks, so "a42b" does not match
// "a42b42", and "lorem " does not match "lorem".
TEST_CASE( "fsutil: Wildcard matching without special characters", "[fsutil][wildcard_match]" ) {
    REQUIRE( wildcard_match( "", "" ) == true );
    REQUIRE( wildcard_match( "", "a" ) == true );
    REQUIRE( wildcard_match( "", "*" ) == true );
    REQUIRE( wildcard_match( "", "?" ) == true );
    REQUIRE( wildcard_match( "a", "a" ) == true );
    REQUIRE( wildcard_match( "a", "" ) == false );
    REQUIRE( wildcard_match( "a", "b" ) == false );
    REQUIRE( wildcard_match( "abc", "abc" ) == true );
    REQUIRE( wildcard_match( "abc", "****a****b****c****" ) == false );
    REQUIRE( wildcard_match( "abc", "*a*b*c*" ) == false );
    REQUIRE( wildcard_match( "acb", "abc" ) == false );
    REQUIRE( wildcard_match( "a42b", "a42b42" ) == false );
    REQUIRE( wildcard_match( "abcdef", "abc*def" ) == false );
    REQUIRE( wildcard_match( "abcdef", "abc def" ) == false );
    REQUIRE( wildcard_match( "abc def", "abc def" ) == true );
    REQUIRE( wildcard_match( "abc def", "abcdef" ) == false );
    REQUIRE( wildcard_match( "bLah", "bLah" ) == true );
    REQUIRE( wildcard_match( "bLaH", "bLah" ) == false );
    REQUIRE( wildcard_match( "lorem ", "lorem " ) == true );
    REQUIRE( wildcard_match( "lorem ", "lorem" ) == false );
    REQUIRE( wildcard_match( "lorem ipsum", "lorem ipsum" ) == true );
    REQUIRE( wildcard_match( "lorem ipsum", "lorem-ipsum" ) == false );
    REQUIRE( wildcard_match( " lorem", " lorem" ) == true );
    REQUIRE( wildcard_match( " lorem", "lorem " ) == false );
    REQUIRE( wildcard_match( " lorem", "lorem" ) == false );
}

TEST_CASE( "fsutil: Wildcard matching with question mark special character", "[fsutil][wildcard_match]" ) {
    REQUIRE( wildcard_match( "?", "a" ) == true );
    REQUIRE( wildcard_match( "?", "?" ) == true );
    REQUIRE( wildcard_match( "?", "*" ) == true );
    REQUIRE( wildcard_match( "?", "" ) == false );
    REQUIRE( wildcard_match( "??", "aa" ) == true );
    REQUIRE( wildcard_match( "??", "ab" ) == true );
    REQUIRE( wildcard_match( "??", "az" ) == true );
    REQUIRE( wildcard_match( "??", "a" ) == false );
    REQUIRE( wildcard_match( "??a?b", "caaab" ) == true );
    REQUIRE( wildcard_match( "?a?b", "caaab" ) == false );
    REQUIRE( wildcard_match( "?z", "az" ) == true );
    REQUIRE( wildcard_match( "?z", "z" ) == false );
    REQUIRE( wildcard_match( "?Lah", "bLaH" ) == false );
    REQUIRE( wildcard_match( "?LaH", "bLaH" ) == true );
    REQUIRE( wildcard_match( "a?", "ab" ) == true );
    REQUIRE( wildcard_match( "a?", "az" ) == true );
    REQUIRE( wildcard_match( "a?", "a" ) == false );
    REQUIRE( wildcard_match( "a?c", "abc" ) == true );
    REQUIRE( wildcard_match( "abc?", "abc" ) == false );
    REQUIRE( wildcard_match( "bL?h", "bLah" ) == true );
    REQUIRE( wildcard_match( "bLa?", "bLah" ) == true );
    REQUIRE( wildcard_match( "bLa?", "bLaaa" ) == false );
}

// A star covers any run of characters, including none, and neighbouring stars act as one. The
// matcher has to be able to lengthen a star again after a partial match: for "a*b" on "a*abab"
// stopping at the first b would leave "ab" unmatched, so the star must grow to "*aba". In
// "xy*z*xyz" on "xyxyxyzyxyz" the stars take "xyxy" and "y".
TEST_CASE( "fsutil: Wildcard matching with star special character", "[fsutil][wildcard_match]" ) {
    REQUIRE( wildcard_match( "a*", "a" ) == true );
    REQUIRE( wildcard_match( "a*", "a*r" ) == true );
    REQUIRE( wildcard_match( "a*a*a*a*a*a*a*a*", "a*a*a*a*a*a*a*a*" ) == true );
    REQUIRE( wildcard_match( "a*aar", "a*ar" ) == false );
    REQUIRE( wildcard_match( "a*b", "a*abab" ) == true );
    REQUIRE( wildcard_match( "a*b", "ab" ) == true );
    REQUIRE( wildcard_match( "a*b", "acb" ) == true );
    REQUIRE( wildcard_match( "a*b", "abc" ) == false );
    REQUIRE( wildcard_match( "a*zz*", "aAazz" ) == true );
    REQUIRE( wildcard_match( "a*zz*", "aaazz" ) == true );
    REQUIRE( wildcard_match( "a*b*", "ab" ) == true );
    REQUIRE( wildcard_match( "a*b*", "acb" ) == true );
    REQUIRE( wildcard_match( "a*b*", "acbd" ) == true );
    REQUIRE( wildcard_match( "a*b*", "acdb" ) == true );
    REQUIRE( wildcard_match( "a*b*", "ac" ) == false );
    REQUIRE( wildcard_match( "a*b*", "bc" ) == false );
    REQUIRE( wildcard_match( "ab*d", "abc" ) == false );
    REQUIRE( wildcard_match( "abc*", "abc" ) == true );
    // The end of the text is what decides here. The last literal "abc" has no star after it, so
    // the text would have to end in "abc", but it ends in "abcd". The next check adds that d to
    // the pattern and matches.
    REQUIRE( wildcard_match( "abc*abc*abc*abc", "abc*abcd*abc*abcd" ) == false );
    REQUIRE( wildcard_match( "abc*abc*abc*abcd", "abc*abcd*abc*abcd" ) == true );
    REQUIRE( wildcard_match( "abc**", "abc" ) == true );
    REQUIRE( wildcard_match( "lo*ips*", "lorem ipsum" ) == true );
    REQUIRE( wildcard_match( "lo*ips*", "lorem-ipsum" ) == true );
    REQUIRE( wildcard_match( "lo*ips*", "loreM ipsum" ) == true );
    REQUIRE( wildcard_match( "lo*Ips*", "loreM ipsum" ) == false );
    REQUIRE( wildcard_match( "xxxx*yzz*aaaaa", "xxxx*yyyyyyyzz*a" ) == false );
    REQUIRE( wildcard_match( "xxxx*yzz*aaaaa", "xxxxyyyyyyyzza" ) == false );
    REQUIRE( wildcard_match( "xxx*yzz*a", "xxxx*yyyyyyyzz*a" ) == true );
    REQUIRE( wildcard_match( "xxxx*yzz*a", "xxxxyyyyyyyzza" ) == true );
    REQUIRE( wildcard_match( "xy*z*xyz", "xyxyxyzyxyz" ) == true );
    REQUIRE( wildcard_match( "xy*xyz", "xyxyxyxyz" ) == true );
    REQUIRE( wildcard_match( "xy*xyz", "xyxyxyxyz" ) == true );
    REQUIRE( wildcard_match( "XY*Z*XYz", "XYXYXYZYXYz" ) == true );
    REQUIRE( wildcard_match( "*", "" ) == true );
    REQUIRE( wildcard_match( "*", "*" ) == true );
    REQUIRE( wildcard_match( "**", "" ) == true );
    REQUIRE( wildcard_match( "**", "a" ) == true );
    REQUIRE( wildcard_match( "***a*b*c***", "*abc*" ) == true );
    REQUIRE( wildcard_match( "********a********b********c********", "abc" ) == true );
    REQUIRE( wildcard_match( "********a********b********b********", "abc" ) == false );
    REQUIRE( wildcard_match( "**a**b**c", "abc" ) == true );
    REQUIRE( wildcard_match( "**a**b**c**", "abc" ) == true );
    REQUIRE( wildcard_match( "**b**c", "bc" ) == true );
    REQUIRE( wildcard_match( "*a*", "a" ) == true );
    REQUIRE( wildcard_match( "*a*", "b" ) == false );
    REQUIRE( wildcard_match( "*a**b***c****", "abc" ) == true );
    REQUIRE( wildcard_match( "*a*a*a*a*a*a*a*a*", "aaaaaaaaaaaa" ) == true );
    // The pattern needs eight separate a's and the text has seven, so it fails although each star
    // may be empty. A matcher that let two literals share one character would wrongly accept it.
    REQUIRE( wildcard_match( "*a*a*a*a*a*a*a*a*", "aaaaaaa" ) == false );
    REQUIRE( wildcard_match( "*a*b*c", "abc" ) == true );
    REQUIRE( wildcard_match( "*a*b*c*", "abc" ) == true );
    REQUIRE( wildcard_match( "*aabbaa*a*", "aaabbaabbaab" ) == true );
    REQUIRE( wildcard_match( "*abac*", "ababac" ) == true );
    REQUIRE( wildcard_match( "*abac*", "ababac" ) == true );
    REQUIRE( wildcard_match( "*abc*", "aBc" ) == false );
    REQUIRE( wildcard_match( "*aBc*", "aBc" ) == true );
    REQUIRE( wildcard_match( "*b*", "ab" ) == true );
    REQUIRE( wildcard_match( "*b*", "ba" ) == true );
    REQUIRE( wildcard_match( "*b*", "a" ) == false );
    REQUIRE( wildcard_match( "*b*", "" ) == false );
    REQUIRE( wildcard_match( "*b*c", "abc" ) == true );
    REQUIRE( wildcard_match( "*b*c", "bac" ) == true );
    REQUIRE( wildcard_match( "*b*c", "bc" ) == true );
    REQUIRE( wildcard_match( "*b*c", "bd" ) == false );
    REQUIRE( wildcard_match( "*b*c", "db" ) == false );
    REQUIRE( wildcard_match( "*ccd", "abcccd" ) == true );
    REQUIRE( wildcard_match( "*ipsum*ips*", "lorem ipsum ipsu" ) == true );
    REQUIRE( wildcard_match( "*ips*", "lorem ipsum" ) == true );
    REQUIRE( wildcard_match( "*orem*IPS*", "lorem IPSUM" ) == true );
    REQUIRE( wildcard_match( "*orem*IPS", "lorem IPSUM" ) == false );
    REQUIRE( wildcard_match( "*Abac*", "abAbac" ) == true );
    REQUIRE( wildcard_match( "*Abac*", "abAbac" ) == true );
    REQUIRE( wildcard_match( "*ORE*", "lOREm" ) == true );
    REQUIRE( wildcard_match( "*42*21", "a42b42" ) == false );
    REQUIRE( wildcard_match( "*42*42*", "a42b42" ) == true );
    REQUIRE( wildcard_match( "*42*42*", "a42B42" ) == true );
    REQUIRE( wildcard_match( "*42*23", "A42b42" ) == false );
}

// Each question mark still takes one character of its own beside a star. In "?*b*?*d*?" on "abcde"
// the question marks take a, c and e, and the stars stay empty. In "*a?b" on "caaab" the star has
// to take "ca", so that the a, the question mark and the b fit the last three characters.
TEST_CASE( "fsutil: Wildcard matching with both question mark and star", "[fsutil][wildcard_match]" ) {
    REQUIRE( wildcard_match( "*a?b", "caaab" ) == true );
    REQUIRE( wildcard_match( "*?", "a" ) == true );
    REQUIRE( wildcard_match( "*?", "ab" ) == true );
    REQUIRE( wildcard_match( "*?", "abc" ) == true );
    REQUIRE( wildcard_match( "*?*?*", "ab" ) == true );
    REQUIRE( wildcard_match( "?*?", "ab" ) == true );
    REQUIRE( wildcard_match( "?**?*?", "abc" ) == true );
    // The ampersand is an ordinary character, so the text would have to contain one. This
    // separates the pattern from the similar one above, which matches.
    REQUIRE( wildcard_match( "?**?*&?", "abc" ) == false );
    REQUIRE( wildcard_match( "?b*??", "abcd" ) == true );
    REQUIRE( wildcard_match( "?a*??", "abcd" ) == false );
    REQUIRE( wildcard_match( "?**?c?", "abcd" ) == true );
    REQUIRE( wildcard_match( "?**?d?", "abcd" ) == false );
    REQUIRE( wildcard_match( "?*b*?*d*?", "abcde" ) == true );
}
TEST_CASE( "fsutil: In-archive path computation", "[fsutil][in_archive_path]" ) {
    // Reads the directory through the error code overload, so a failure gives an empty path
    // instead of an exception. Such a path would then make the change back at the end fail its
    // check.
    const fs::path oldCurrentDir = [] {
        std::error_code error;
        return fs::current_path( error );
    }();
    // Has to precede the table: the fs::absolute calls in it take the working directory at the
    // moment the table is built.
    REQUIRE( set_current_dir( test_filesystem_dir ) );

    // A plain relative path keeps its folders: "folder/clouds.jpg" stays as it is. A path that is
    // absolute or starts with a dot component is reduced to its last name, so
    // "./folder/clouds.jpg" gives "clouds.jpg". An inner ".." is resolved first, so
    // "folder/subfolder2/.." gives "folder", while a final "." names the folder itself, so
    // "folder/subfolder2/." gives "subfolder2". The trailing separator counts in the comparison:
    // "folder/" keeps it, "./folder/" loses it.
    const InArchivePathTest testItems[] = {
        { ".", "" },
        { "./", "" },
        { "..", "" },
        { "../", "" },
        { "italy.svg", "italy.svg" },
        { "folder", "folder" },
        { "folder/", "folder/" },
        { "folder/..", "" },
        { "folder/../", "" },
        { "folder/.", "folder" },
        { "folder/./", "folder" },
        { "folder/clouds.jpg", "folder/clouds.jpg" },
        { "folder/subfolder2", "folder/subfolder2" },
        { "folder/subfolder2/", "folder/subfolder2/" },
        { "folder/subfolder2/..", "folder" },
        { "folder/subfolder2/../", "folder" },
        { "folder/subfolder2/.", "subfolder2" },
        { "folder/subfolder2/./", "subfolder2" },
        { "folder/subfolder2/homework.doc", "folder/subfolder2/homework.doc" },
        { "./italy.svg", "italy.svg" },
        { "./folder", "folder" },
        { "./folder/", "folder" },
        { "./folder/clouds.jpg", "clouds.jpg" },
        { "./folder/subfolder2", "subfolder2" },
        { "./folder/subfolder2/homework.doc", "homework.doc" },
        { "./../test_filesystem/", "test_filesystem" },
        { "./../test_filesystem/folder/", "folder" },
        { fs::absolute( "." ), "test_filesystem" },
        { fs::absolute( "../" ), test_data_dir.filename() },
        { fs::absolute( "./italy.svg" ), "italy.svg" },
        { fs::absolute( "./folder" ), "folder" },
        { fs::absolute( "./folder/" ), "folder" },
        { fs::absolute( "./folder/clouds.jpg" ), "clouds.jpg" },
        { fs::absolute( "./folder/subfolder2" ), "subfolder2" },
        { fs::absolute( "./folder/subfolder2/" ), "subfolder2" },
        { fs::absolute( "./folder/subfolder2/homework.doc" ), "homework.doc" }
    };

    for ( const auto& testItem : testItems ) {
        // Catch runs the test case again from the top for each dynamic section, so the directory
        // change, the table and the change back are repeated for each item. The path serves as the
        // section name and has to differ between items.
        DYNAMIC_SECTION( "Path: " << testItem.path ) {
            REQUIRE( in_archive_path( testItem.path ) == testItem.inArchivePath );
        }
    }

    REQUIRE( set_current_dir( oldCurrentDir ) );
}

TEST_CASE( "fsutil: Base path normalization", "[fsutil][SafeOutPathBuilder]" ) {
    SECTION( "Path separators normalization" ) {
        const auto separators = GENERATE( as< std::string >{}, "/", "//", "/////" );

        SECTION( "Trailing separators are normalized" ) {
            SECTION( "Relative paths" ) {
                // The expected paths end in a separator even when the input has none: the first
                // generated value adds nothing to "out", yet the result must be "out/". Path
                // comparison goes element by element and treats "out" and "out/" as different, so
                // a base without its final separator fails here.
                const auto expectedPath = fs::absolute( "out/" );
                REQUIRE( normalizedBasePath( "out" + separators ) == expectedPath );
                REQUIRE( normalizedBasePath( "out/dir" + separators ) == expectedPath / "dir" / "" );
            }

            SECTION( "Absolute paths" ) {
                const auto expectedPath = fs::absolute( "/out/" );
                REQUIRE( normalizedBasePath( "/out" + separators ) == expectedPath );
                REQUIRE( normalizedBasePath( "/out/dir" + separators ) == expectedPath / "dir" / "" );
            }
        }

        SECTION( "Internal separators are normalized" ) {
            // The separators go between two names here. The first generated value puts nothing
            // there, so that "out" and "dir/" run together into one name.
            const auto pathSuffix = separators + "dir/";
            REQUIRE( normalizedBasePath( "out" + pathSuffix ) == fs::absolute( "out/dir/" ) );
            REQUIRE( normalizedBasePath( "/out" + pathSuffix ) == fs::absolute( "/out/dir/" ) );
        }
    }

    // fs::equivalent asks whether both paths name the same directory on disk, not whether they are
    // spelled alike. That is needed because the base carries a trailing separator that
    // current_path does not have. It works only on existing paths, which the working directory is.
    SECTION( "Empty and dot paths resolve to current directory" ) {
        const auto currentPath = fs::current_path();
        REQUIRE( fs::equivalent( normalizedBasePath( "" ), currentPath ) );
        REQUIRE( fs::equivalent( normalizedBasePath( "." ), currentPath ) );
        REQUIRE( fs::equivalent( normalizedBasePath( "./" ), currentPath ) );
    }

    // A path made of separators alone collapses to the single root. There is no name to which a
    // further separator could be added, so root is the one base that ends in a separator without
    // any folder before it.
    SECTION( "Unix absolute or Windows drive root base paths" ) {
        const auto expectedPath = fs::absolute( "/" );
        REQUIRE( normalizedBasePath( "//" ) == expectedPath );
        REQUIRE( normalizedBasePath( "///////" ) == expectedPath );
    }
}

TEST_CASE( "fsutil: Basic path building tests", "[fsutil][SafeOutPathBuilder]" ) {
    // The two generators combine, so the check runs for 14 bases times 7 items, 98 pairs. On Unix
    // "C:" and "D:" are ordinary folder names below the working directory, and "C:/out" is
    // therefore a relative base there.
    const auto basePath = GENERATE( as< std::string >{},
                                    "", ".", "./", "/", "/out", "/out/dir", "out", "out/dir",
                                    "C:", "C:/", "C:/out", "D:", "D:/", "D:/out" );
    const auto testItemPath = GENERATE( as< fs::path >{},
                                        "abc", "abc/", "folder/subfolder", "folder/subfolder/",
                                        "file.txt", "dir/file.txt", "dir/subdir/file.txt" );

    DYNAMIC_SECTION( quote( testItemPath.c_str() ) << " inside base path " << quote( basePath ) ) {
        const SafeOutPathBuilder builder{ basePath };
        INFO( "Sanitized base path: " << quote( builder.basePath().c_str() ) );

        // Compares against the builder's own base, so this check pins how the item is joined and
        // leaves the form of the base to the normalization checks. The trailing separator of an
        // item such as "abc/" has to survive the joining.
        REQUIRE( builder.buildPath( testItemPath ) == builder.basePath() / testItemPath );
    }
}

// An absolute item cannot simply be appended: in std::filesystem "/out" / "/abc" gives "/abc",
// which would drop the base silently. The refusal therefore depends on the form of the item alone
// and holds for the base "/" too, although "/abc" would lie inside it.
TEST_CASE( "fsutil: Path building with absolute paths should fail", "[fsutil][SafeOutPathBuilder]" ) {
    const auto basePath = GENERATE( as< std::string >{},
                                    "", ".", "/", "/out", "/out/dir", "out", "out/dir",
                                    "C:", "C:/", "C:/out", "D:", "D:/", "D:/out" );
    const auto testItemPath = GENERATE( as< fs::path >{}, "/", "/abc", "/abc/def" );

    DYNAMIC_SECTION( quote( testItemPath.c_str() ) << " inside base path " << quote( basePath ) ) {
        const SafeOutPathBuilder builder{ basePath };
        INFO( "Sanitized base path: " << quote( builder.basePath().c_str() ) );

        // Checks the error code and not just the exception type, since an item that leaves the
        // base also raises a ZolException, but with a different code.
        REQUIRE_THROWS_MATCHES( builder.buildPath( testItemPath ),
                                ZolException,
                                Catch::Matchers::Predicate< ZolException >(
                                    []( const ZolException& exception ) -> bool {
                                        return exception.code() == ZolError::ItemHasAbsolutePath;
                                    },
                                    "Error code should be ZolError::ItemHasAbsolutePath" ) );
    }
}

TEST_CASE( "fsutil: Path building with relative paths", "[fsutil][SafeOutPathBuilder]" ) {
    const auto basePath = GENERATE( as< std::string >{},
                                    "", ".", "/", "/out", "/out/dir", "out", "out/dir",
                                    "C:", "C:/", "C:/out", "D:", "D:/", "D:/out" );
    const auto testItemPath = GENERATE( as< fs::path >{}, "abc/", "abc/def/" );

    DYNAMIC_SECTION( quote( testItemPath.c_str() ) << " inside base path " << quote( basePath ) ) {
        const SafeOutPathBuilder builder{ basePath };
        INFO( "Sanitized base path: " << quote( builder.basePath().c_str() ) );

        // These items have no root, so relative_path returns them unchanged and the expected value
        // is the plain join, including the trailing separator.
        REQUIRE( builder.buildPath( testItemPath ) == builder.basePath() / testItemPath.relative_path() );
    }
}

TEST_CASE( "fsutil: Path building with item paths containing redundant separators", "[fsutil][SafeOutPathBuilder]" ) {
    SECTION( "Internal and trailing redundant separators" ) {
        const auto testItemPath = GENERATE( as< fs::path >{},
                                            "qjz//bar", "qjz///bar", "qjz///.////bar", "qjz///..////bar",
                                            "a//b//c.txt", "a/./b//c.txt", "subdir//file.txt", "trailing//" );
        // The suffix is the normalized item: "qjz///.////bar" gives "/qjz/bar", "qjz///..////bar"
        // gives "/bar", and "trailing//" gives "/trailing/". The slash in front makes the match
        // begin at a whole name, so a result ending in "xbar" would not pass for "bar".
        const std::string expectedSuffix = "/" + testItemPath.lexically_normal().string();

        DYNAMIC_SECTION( "Built path should end with " << quote( expectedSuffix ) ) {
            // The order of these declarations matters. The guard is declared second and so
            // destroyed first, which takes the process out of the directory before the destructor
            // of testDir runs. The relative base "out" below resolves against the working
            // directory, so the guard must be active before the builder exists.
            const ScratchDirectory testDir{ "test_fsutil" };
            const WorkingDirectoryGuard guard{ testDir.path() };

            const SafeOutPathBuilder builder{ "out" };
            INFO( "Sanitized base path: " << quote( builder.basePath().c_str() ) );

            REQUIRE( ends_with( builder.buildPath( testItemPath ).native(), expectedSuffix ) );

            // The base folder has to exist before the placeholder can be opened in it. One level
            // is enough, because its parent is the scratch directory.
            fs::create_directory( builder.basePath() );
            const fs::path symlinkFile = builder.basePath() / "link";
            write_file( symlinkFile, testItemPath.string() );

            REQUIRE( builder.restoreSymlink( symlinkFile ) );
            REQUIRE( fs::is_symlink( symlinkFile ) );
            // The placeholder held the raw text with its doubled separators, while the link has to
            // hold the normalized form. read_symlink returns the stored text without following it,
            // so the target need not exist.
            REQUIRE( fs::read_symlink( symlinkFile ) == testItemPath.lexically_normal() );

            fs::remove_all( builder.basePath() );
        }
    }

    // One leading separator or several make the path absolute, so both ways in must refuse it:
    // buildPath when given the item and restoreSymlink when it reads the same text as a target.
    // Stripping the separators and carrying on would fail these checks.
    SECTION( "Leading redundant separators are handled safely" ) {
        const auto testItemPath = GENERATE( as< fs::path >{},
                                            "//qjz", "//qjz/bar", "///qjz", "///qjz/bar", "/////qjz", "/////qjz/bar" );

        DYNAMIC_SECTION( quote( testItemPath.c_str() ) ) {
            const ScratchDirectory testDir{ "test_fsutil" };
            const WorkingDirectoryGuard guard{ testDir.path() };

            const SafeOutPathBuilder builder{ "out" };

            REQUIRE_THROWS_AS( builder.buildPath( testItemPath ), ZolException );

            fs::create_directory( builder.basePath() );
            const fs::path symlinkFile = builder.basePath() / "link";
            write_file( symlinkFile, testItemPath.string() );

            REQUIRE_THROWS_AS( builder.restoreSymlink( symlinkFile ), ZolException );
            // The exception must not leave the placeholder behind, so its removal has to happen
            // before restoreSymlink throws.
            REQUIRE_FALSE( fs::exists( symlinkFile ) );

            fs::remove_all( builder.basePath() );
        }
    }
}

TEST_CASE( "fsutil: Check if extracted path is outside base path", "[fsutil][SafeOutPathBuilder]" ) {
    SECTION( "Basic ZipSlip attacks" ) {
        const auto basePath = GENERATE( as< std::string >{},
                                        "", ".", "..", "out", "/out", "out/dir", "/out/dir",
                                        "C:", "C:/out", "C:/out/dir" );
        // These paths climb above the base at the end, whatever they do on the way. With the base
        // "out/dir", "a/b/c/../../../../evil.txt" uses three steps to undo a, b and c and the
        // fourth to leave dir, giving "out/evil.txt". On Unix "C:.." is an ordinary name rather
        // than a parent step, so in "C:../../../" the first ".." undoes it and the second leaves
        // the base.
        const auto slipPath = GENERATE( as< fs::path >{},
                                        "../evil.txt",
                                        "../../evil.txt",
                                        "../../../../etc/passwd",
                                        "../../../../tmp/pwned",
                                        "../folder/",
                                        "../folder/evil.txt",
                                        "../folder/../../evil.txt",
                                        "../../../../../etc/passwd",
                                        "folder/../../evil.txt",
                                        "folder/../../../../etc/passwd",
                                        "a/b/c/../../../../evil.txt",
                                        "C:abc/../../",
                                        "C:../../../" );

        const ScratchDirectory scratchDir{ "test_fsutil" };
        // Must come before the builder, because the bases without a leading slash resolve against
        // this directory. The scratch directory is declared earlier and so outlives the guard,
        // which matters when the working directory is the folder inside it.
        const WorkingDirectoryGuard guard{ home_for_slip_checks( scratchDir.path() ) };

        DYNAMIC_SECTION( "Building output path for " << quote( slipPath.c_str() ) << " inside base path "
                                                     << quote( basePath ) << " should fail" ) {
            const SafeOutPathBuilder builder{ basePath };
            INFO( "Sanitized base path: " << quote( builder.basePath().c_str() ) );

            REQUIRE_THROWS_MATCHES( builder.buildPath( slipPath ),
                                    ZolException,
                                    Catch::Matchers::Predicate< ZolException >(
                                        []( const ZolException& exception ) -> bool {
                                            return exception.code() == ZolError::ItemPathOutsideOutputDirectory;
                                        },
                                        "Error code should be ZolError::ItemPathOutsideOutputDirectory" ) );
        }
    }

    // The root has no parent, so a ".." there stays at the root and no path can escape this base.
    // In "out/../../notEvil.txt" the first step undoes "out" and the second is dropped, which
    // gives "/notEvil.txt". Refusing paths just for the number of their parent steps would fail
    // here.
    SECTION( "Near zip attacks" ) {
        const auto nearSlipPath = GENERATE( as< fs::path >{},
                                            "out/dir/../../../../../../notEvil.txt",
                                            "out/dir/../../notEvil.txt",
                                            "out/../../notEvil.txt",
                                            "notEvil.txt",
                                            "../notEvil.txt",
                                            "../../notEvil.txt",
                                            "../../../../../../notEvil.txt" );
        const fs::path expectedPath = fs::absolute( fs::path{ "/" } ) / "notEvil.txt";

        DYNAMIC_SECTION( nearSlipPath << " inside base path " << quote( "/" ) ) {
            const SafeOutPathBuilder builder{ "/" };
            INFO( "Sanitized base path: " << quote( builder.basePath().c_str() ) );

            REQUIRE( builder.buildPath( nearSlipPath ) == expectedPath );
        }
    }

    // Shared text is not containment: "/home/mara" is the first ten characters of "/home/marabu"
    // but not its parent folder. Both items are absolute as well, and the check accepts any
    // exception.
    SECTION( "Edge cases (substring)" ) {
        const auto basePath = GENERATE( as< std::string >{}, "/home/mara", "/home/mara/" );
        const auto testItemPath = GENERATE( as< fs::path >{}, "/home/marabu", "/home/marabu/.ssh/id_rsa" );

        const SafeOutPathBuilder builder{ basePath };
        INFO( "Sanitized base path: " << quote( builder.basePath().c_str() ) );

        REQUIRE_THROWS( builder.buildPath( testItemPath ) );
    }

    // Parent steps are allowed as long as they undo names of the item itself:
    // "a/b/c/../../../notEvil.txt" comes back exactly to the base and gives "notEvil.txt". The
    // built path is expected in normalized form, without the dots.
    SECTION( "Edge cases (inside)" ) {
        const auto basePath = GENERATE( as< std::string >{},
                                        "", ".", "/", "/out", "/out/dir", "out", "out/dir",
                                        "C:", "C:/", "C:/out", "D:", "D:/", "D:/out" );
        const auto testItemPath = GENERATE( as< fs::path >{},
                                            "subdir/../legal.txt",
                                            "a/b/c/../notEvil.txt",
                                            "a/b/c/../../notEvil.txt",
                                            "a/b/c/../../../notEvil.txt" );

        DYNAMIC_SECTION( quote( testItemPath.c_str() ) << " inside base path " << quote( basePath ) ) {
            const SafeOutPathBuilder builder{ basePath };
            INFO( "Sanitized base path: " << quote( builder.basePath().c_str() ) );

            REQUIRE( builder.buildPath( testItemPath ) == builder.basePath() / testItemPath.lexically_normal() );
        }
    }

    // The decision has to rest on where the path ends, not on the steps in between. With the base
    // "out", "a/b/c/../../../../out/notEvil.txt" leaves the base at the fourth step and enters it
    // again by name. The item "../out" yields the base itself without its trailing separator, so
    // that spelling has to count as inside although the stored base ends in one.
    SECTION( "Edge cases (path traversal that are actually inside the base path)" ) {
        const auto testValues = GENERATE( values< PathBuildTest >( {
            { "out", "../out", "out" },
            { "out", "../out/", "out/" },
            { "out", "../out/folder/notEvil.txt", "out/folder/notEvil.txt" },
            { "out", "../out/notEvil.txt", "out/notEvil.txt" },
            { "out", "folder/../notEvil.txt", "out/notEvil.txt" },
            { "out", "folder/../../out/notEvil.txt", "out/notEvil.txt" },
            { "out", "../out/folder/../../out/notEvil.txt", "out/notEvil.txt" },
            { "out", "a/b/c/../../../../out/notEvil.txt", "out/notEvil.txt" },
            { "out/dir", "../../out/dir", "out/dir" },
            { "out/dir", "../../out/dir/", "out/dir/" },
            { "out/dir", "../dir/folder/notEvil.txt", "out/dir/folder/notEvil.txt" },
            { "out/dir", "../dir/notEvil.txt", "out/dir/notEvil.txt" },
            { "out/dir", "folder/../../dir/notEvil.txt", "out/dir/notEvil.txt" },
            { "out/dir", "../dir/folder/../../dir/notEvil.txt", "out/dir/notEvil.txt" },
            { "out/dir", "a/b/c/../../../../dir/notEvil.txt", "out/dir/notEvil.txt" },
        } ) );

        DYNAMIC_SECTION( quote( testValues.itemPath.c_str() ) << " inside base path " << quote( testValues.basePath ) ) {
            const SafeOutPathBuilder builder{ testValues.basePath };
            INFO( "Sanitized base path: " << quote( builder.basePath().c_str() ) );

            REQUIRE( builder.buildPath( testValues.itemPath ) == fs::absolute( testValues.expectedPath ) );
        }
    }

    // Names are compared byte by byte here, so "../DIR" from "out/dir" leads to a sibling folder
    // and is refused. In the last two pairs the differing names also vary in length, two bytes
    // against three after "test", so a comparison cannot assume that counterparts are equally
    // long.
    SECTION( "Edge cases (case insensitivity, valid on Windows, not on Unix)" ) {
        const auto testValues = GENERATE( values< PathBuildTest >( {
            { "out/dir", "../DIR", "out/DIR" },
            { "out/dir", "../DIR/", "out/DIR/" },
            { "out/dir", "../../Out/DIR", "Out/DIR" },
            { "out/dir", "../../Out/DIR/", "Out/DIR/" },
            { "out/dir/test\xC9\x90", "../test\xE2\xB1\xAF", "out/dir/test\xE2\xB1\xAF" },
            { "out/dir/test\xE2\xB1\xAF", "../test\xC9\x90", "out/dir/test\xC9\x90" },
        } ) );

        DYNAMIC_SECTION( quote( testValues.itemPath.c_str() ) << " inside base path " << quote( testValues.basePath ) ) {
            REQUIRE_THROWS( SafeOutPathBuilder{ testValues.basePath }.buildPath( testValues.itemPath ) );
        }
    }
}

// The placeholder's path is where the link will stand, and its content becomes the target. None of
// the targets is created, so the links dangle; is_symlink and read_symlink look at the link itself
// and work all the same.
TEST_CASE( "fsutil: Restoring symlinks with valid targets", "[fsutil][SafeOutPathBuilder]" ) {
    const ScratchDirectory testDir{ "test_fsutil" };
    const SafeOutPathBuilder builder{ testDir.pathString() };
    const auto& basePath = builder.basePath();

    SECTION( "Simple filename target" ) {
        const fs::path symlinkFile = basePath / "link";
        const fs::path symlinkTarget = "target.txt";
        write_file( symlinkFile, symlinkTarget.string() );

        REQUIRE( builder.restoreSymlink( symlinkFile ) );
        REQUIRE( fs::is_symlink( symlinkFile ) );
        REQUIRE( fs::read_symlink( symlinkFile ) == symlinkTarget );
        fs::remove( symlinkFile );
    }

    SECTION( "Target in subdirectory" ) {
        const fs::path symlinkFile = basePath / "link";
        const fs::path symlinkTarget = "subdir/target.txt";
        write_file( symlinkFile, symlinkTarget.string() );

        REQUIRE( builder.restoreSymlink( symlinkFile ) );
        REQUIRE( fs::is_symlink( symlinkFile ) );
        REQUIRE( fs::read_symlink( symlinkFile ) == symlinkTarget );
        fs::remove( symlinkFile );
    }

    SECTION( "Target with dot component is normalized" ) {
        const fs::path symlinkFile = basePath / "link";
        const fs::path symlinkTarget = "subdir/./target.txt";
        write_file( symlinkFile, symlinkTarget.string() );

        REQUIRE( builder.restoreSymlink( symlinkFile ) );
        REQUIRE( fs::is_symlink( symlinkFile ) );
        REQUIRE( fs::read_symlink( symlinkFile ) == symlinkTarget.lexically_normal() );
        fs::remove( symlinkFile );
    }

    // The step is resolved on the text alone, so "subdir" does not have to exist. Following the
    // folders on disk would fail here, as there is no such folder.
    SECTION( "Target with .. is normalized: subdir/../target.txt -> target.txt" ) {
        const fs::path symlinkFile = basePath / "link";
        const fs::path symlinkTarget = "subdir/../target.txt";
        write_file( symlinkFile, symlinkTarget.string() );

        REQUIRE( builder.restoreSymlink( symlinkFile ) );
        REQUIRE( fs::is_symlink( symlinkFile ) );
        REQUIRE( fs::read_symlink( symlinkFile ) == symlinkTarget.lexically_normal() );
        fs::remove( symlinkFile );
    }

    // A target counts from the folder of the link, not from the base: "../sibling.txt" in "subdir"
    // leads to a file directly in the base and is allowed. The same kind of step from a link in
    // the base itself would leave it. The stored text stays relative to the link and is not
    // rewritten relative to the base.
    SECTION( "Symlink in subdirectory with .. pointing to sibling is allowed" ) {
        const fs::path subdir = basePath / "subdir";
        fs::create_directory( subdir );
        const fs::path symlinkFile = subdir / "link";
        const fs::path symlinkTarget = "../sibling.txt";
        write_file( symlinkFile, symlinkTarget.string() );

        REQUIRE( builder.restoreSymlink( symlinkFile ) );
        REQUIRE( fs::is_symlink( symlinkFile ) );
        REQUIRE( fs::read_symlink( symlinkFile ) == symlinkTarget );
        fs::remove_all( subdir );
    }
}

// An escaping target is reported by false, not by an exception, and the placeholder is removed. A
// caller therefore has to look at the return value to learn that the link was dropped.
TEST_CASE( "fsutil: Restoring symlinks rejects path traversal", "[fsutil][SafeOutPathBuilder]" ) {
    const ScratchDirectory testDir{ "test_fsutil" };
    const SafeOutPathBuilder builder{ testDir.pathString() };
    const auto& basePath = builder.basePath();

    SECTION( "Relative path traversal with .." ) {
        const fs::path symlinkFile = basePath / "evil_link";
        write_file( symlinkFile, "../../etc/passwd" );

        REQUIRE_FALSE( builder.restoreSymlink( symlinkFile ) );
        REQUIRE_FALSE( fs::exists( symlinkFile ) );
    }

    SECTION( "Single .. escaping base" ) {
        const fs::path symlinkFile = basePath / "evil_link";
        write_file( symlinkFile, "../outside" );

        REQUIRE_FALSE( builder.restoreSymlink( symlinkFile ) );
        REQUIRE_FALSE( fs::exists( symlinkFile ) );
    }

    SECTION( "Deep traversal" ) {
        const fs::path symlinkFile = basePath / "evil_link";
        // Two of the four parent steps undo a and b, and the other two climb above the base, so
        // the harmless start of the target does not help it.
        write_file( symlinkFile, "a/b/../../../../etc/shadow" );

        REQUIRE_FALSE( builder.restoreSymlink( symlinkFile ) );
        REQUIRE_FALSE( fs::exists( symlinkFile ) );
    }

    SECTION( "Symlink in subdirectory with .. escaping base" ) {
        const fs::path subdir = basePath / "subdir";
        fs::create_directory( subdir );
        const fs::path symlinkFile = subdir / "evil_link";
        // The first step leads from "subdir" to the base and the second one out of it. Beside the
        // allowed sibling case above, this shows the limit: a link one folder deep may climb one
        // level.
        write_file( symlinkFile, "../../escape" );

        REQUIRE_FALSE( builder.restoreSymlink( symlinkFile ) );
        REQUIRE_FALSE( fs::exists( symlinkFile ) );
        // An empty folder shows that neither the placeholder nor a link is left. A dangling link
        // would count as an entry here, since the directory is listed without following links.
        REQUIRE( fs::is_empty( subdir ) );
        fs::remove_all( subdir );
    }

    // Unlike an escaping relative target, an absolute one raises an exception, as an absolute item
    // does in buildPath. The placeholder is gone in both cases.
    SECTION( "Absolute path target throws" ) {
        const fs::path symlinkFile = basePath / "abs_link";
        write_file( symlinkFile, "/etc/passwd" );

        REQUIRE_THROWS( builder.restoreSymlink( symlinkFile ) );
        REQUIRE_FALSE( fs::exists( symlinkFile ) );
    }
}

TEST_CASE( "fsutil: Restoring symlinks edge cases", "[fsutil][SafeOutPathBuilder]" ) {
    const ScratchDirectory testDir{ "test_fsutil" };
    const SafeOutPathBuilder builder{ testDir.pathString() };
    const auto& basePath = builder.basePath();

    // A missing placeholder is an ordinary false result, so callers can ask for a restore without
    // testing for the file first.
    SECTION( "Nonexistent file returns false" ) {
        REQUIRE_FALSE( builder.restoreSymlink( basePath / "nonexistent" ) );
    }

    SECTION( "Empty file creates symlink to base path" ) {
        const fs::path symlinkFile = basePath / "empty_link";
        write_file( symlinkFile, "" );

        REQUIRE( builder.restoreSymlink( symlinkFile ) );
        REQUIRE( fs::is_symlink( symlinkFile ) );
    }

    SECTION( "Original file is removed on successful restore" ) {
        const fs::path symlinkFile = basePath / "link";
        write_file( symlinkFile, "target.txt" );

        REQUIRE( fs::is_regular_file( symlinkFile ) );
        REQUIRE( builder.restoreSymlink( symlinkFile ) );
        REQUIRE( fs::is_symlink( symlinkFile ) );
        // symlink_status describes the entry itself. The plain is_regular_file used before the
        // restore follows links and would describe the target instead, so it could not tell the
        // placeholder from a link to a regular file.
        REQUIRE_FALSE( fs::is_regular_file( fs::symlink_status( symlinkFile ) ) );
    }

    SECTION( "Target at read-buffer limit is fully read" ) {
        const fs::path symlinkFile = basePath / "link";
        // One name of 4095 bytes is longer than common file systems allow for a file, but a link
        // stores its target as text without looking it up. The checks therefore read the link and
        // never follow it.
        const fs::path symlinkTarget = std::string( MAX_PATH_LENGTH, 'x' );
        write_file( symlinkFile, symlinkTarget.string() );

        REQUIRE( builder.restoreSymlink( symlinkFile ) );
        REQUIRE( fs::is_symlink( symlinkFile ) );
        REQUIRE( fs::read_symlink( symlinkFile ) == symlinkTarget );
    }

    // A cut target would name another file: such a link is refused, and nothing is left.
    SECTION( "Target exceeding MAX_PATHNAME_LEN bytes is refused instead of truncated" ) {
        const fs::path symlinkFile = basePath / "link";
        // 100 bytes over the limit make 4195. The reader has to notice that more content follows
        // the part it can keep, otherwise this would look just like the accepted case above.
        write_file( symlinkFile, std::string( MAX_PATH_LENGTH + 100, 'y' ) );

        REQUIRE_FALSE( builder.restoreSymlink( symlinkFile ) );
        // Asks for the status of the entry itself, because fs::exists on the plain path follows a
        // link and would report a dangling one as missing.
        REQUIRE_FALSE( fs::exists( fs::symlink_status( symlinkFile ) ) );
    }
}

TEST_CASE( "fsutil: Restoring symlinks with newlines in target", "[fsutil][SafeOutPathBuilder]" ) {
    const ScratchDirectory testDir{ "test_fsutil" };
    const SafeOutPathBuilder builder{ testDir.pathString() };
    const auto& basePath = builder.basePath();
    const fs::path symlinkFile = basePath / "link";

    // The whole content is the target, not its first line: reading up to a newline would yield
    // nothing here and just "dir" in the next section.
    SECTION( "Target starting with a newline" ) {
        const fs::path symlinkTarget = "\nfile.txt";
        write_file( symlinkFile, symlinkTarget.string() );

        REQUIRE( builder.restoreSymlink( symlinkFile ) );
        REQUIRE( fs::is_symlink( symlinkFile ) );
        REQUIRE( fs::read_symlink( symlinkFile ) == symlinkTarget );
    }

    SECTION( "Target containing a newline" ) {
        const fs::path symlinkTarget = "dir\nfile.txt";
        write_file( symlinkFile, symlinkTarget.string() );

        REQUIRE( builder.restoreSymlink( symlinkFile ) );
        REQUIRE( fs::is_symlink( symlinkFile ) );
        REQUIRE( fs::read_symlink( symlinkFile ) == symlinkTarget );
    }

    // "..\n" is a name of three characters and not a parent step, so it stays inside the base and
    // normalization leaves it in place. Trimming the newline after the containment check would
    // turn it into a real "..", so the text that was checked has to be the text that is stored.
    SECTION( "Newline should prevent dot-dot from being treated as parent traversal" ) {
        const auto symlinkTarget = GENERATE( as< fs::path >{}, "..\n", "..\n/dir", "\n..", "\n../dir" );
        write_file( symlinkFile, symlinkTarget.string() );

        REQUIRE( builder.restoreSymlink( symlinkFile ) );
        REQUIRE( fs::is_symlink( symlinkFile ) );
        REQUIRE( fs::read_symlink( symlinkFile ) == symlinkTarget.lexically_normal() );
    }

    // Text files often end in a newline, but here it belongs to the name, so the restore must not
    // strip it.
    SECTION( "Target ending with a newline" ) {
        const fs::path symlinkTarget = "target.txt\n";
        write_file( symlinkFile, symlinkTarget.string() );

        REQUIRE( builder.restoreSymlink( symlinkFile ) );
        REQUIRE( fs::is_symlink( symlinkFile ) );
        REQUIRE( fs::read_symlink( symlinkFile ) == symlinkTarget );
    }
}

// System calls end a path at the first null byte, so the link on disk could name something other
// than the text that was checked. Such targets are refused with an exception, and the placeholder
// is removed.
TEST_CASE( "fsutil: Restoring symlinks handles targets with null bytes", "[fsutil][SafeOutPathBuilder]" ) {
    const ScratchDirectory testDir{ "test_fsutil" };
    const SafeOutPathBuilder builder{ testDir.pathString() };
    const auto& basePath = builder.basePath();
    const fs::path symlinkFile = basePath / "link";

    SECTION( "Null byte in the middle of the target" ) {
        // The explicit length keeps what follows the null byte: 6 for "target", 1 for the null and
        // 16 for the rest make 23. Without it the string would end after "target". Seen as text,
        // "target\0.." is a single name that the next step undoes, so this target would count as
        // inside the base; the null byte itself has to cause the refusal.
        write_file( symlinkFile, std::string( "target\0../../etc/passwd", 23 ) );

        REQUIRE_THROWS_AS( builder.restoreSymlink( symlinkFile ), ZolException );
        REQUIRE_FALSE( fs::exists( symlinkFile ) );
    }

    SECTION( "Path traversal attempt after null byte within the target should always fail" ) {
        // One more parent step than above, 26 bytes in all, so by its text this target would leave
        // the base. It must still throw instead of returning false as other escaping targets do,
        // which means that the null byte takes precedence over the containment result.
        write_file( symlinkFile, std::string( "target\0../../../etc/passwd", 26 ) );

        REQUIRE_THROWS_AS( builder.restoreSymlink( symlinkFile ), ZolException );
        REQUIRE_FALSE( fs::exists( symlinkFile ) );
    }

    SECTION( "Null byte at the end of the target" ) {
        write_file( symlinkFile, std::string( "target.txt\0", 11 ) );

        REQUIRE_THROWS_AS( builder.restoreSymlink( symlinkFile ), ZolException );
        REQUIRE_FALSE( fs::exists( symlinkFile ) );
    }

    SECTION( "Null byte corrupts .., preventing traversal" ) {
        // As text this is a name of three characters and would pass as inside the base, but a
        // system call would see "..". Refusing the null byte outright avoids that difference.
        write_file( symlinkFile, std::string( "..\0", 3 ) );

        REQUIRE_THROWS_AS( builder.restoreSymlink( symlinkFile ), ZolException );
        REQUIRE_FALSE( fs::exists( symlinkFile ) );
    }

    SECTION( "Target is just a null byte" ) {
        // The count and character form gives a string holding one null byte, where a bare literal
        // would be read as having no characters. It must be told apart from the placeholder
        // without content, which is restored as a link.
        write_file( symlinkFile, std::string( 1, '\0' ) );

        REQUIRE_THROWS_AS( builder.restoreSymlink( symlinkFile ), ZolException );
        REQUIRE_FALSE( fs::exists( symlinkFile ) );
    }
}
