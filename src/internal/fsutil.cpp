/*
 * Maps paths between the caller's file system and an archive, and keeps extracted items inside one
 * output directory. SafeOutPathBuilder fixes an absolute, lexically normal base once; buildPath
 * and linkTargetFor then join relative text to a folder, normalise the result and compare it as
 * text with that base, without asking the disk. restoreSymlink adds the disk's view: once
 * linkTargetFor has accepted the text, resolves_inside follows the real links, and the new link is
 * created after both agree. The inside tests compare characters, so both sides must be absolute
 * and normal beforehand.
 */
#include "internal/fsutil.hpp"

#include "zolta/zolerrorcode.hpp"
#include "zolta/zolexception.hpp"

#include <deque>
#include <fstream>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace zolta {

namespace {

// How many links a resolution may pass before it counts as a loop.
constexpr int kMaxLinkExpansions = 40;

// Compares whole components: "a/../b" counts, "a/.hidden" does not.
bool has_dot_component( const fs::path& path ) {
    for ( const auto& component : path ) {
        if ( component == "." || component == ".." ) {
            return true;
        }
    }
    return false;
}

bool is_dot_or_dot_dot( const fs::path& name ) {
    return name == "." || name == "..";
}

bool ends_with_separator( const tstring& text ) {
    return !text.empty() && text.back() == '/';
}

// Appending an empty path adds just the separator, so "/out" becomes "/out/".
fs::path with_trailing_separator( const fs::path& path ) {
    if ( path.has_filename() ) {
        return path / fs::path{};
    }
    return path;
}

// Item paths and link targets must be relative and free of zero bytes.
void check_relative_item_text( const tstring& text ) {
    // System calls end a path at its first zero byte, so the text checked here and the path used
    // on disk would differ.
    if ( text.find( '\0' ) != tstring::npos ) {
        throw ZolException( "Invalid item path", make_error_code( ZolError::InvalidItemPath ), text );
    }
    // Joining an absolute path with operator/ discards the left side, and with it the folder that
    // the text should be placed in.
    if ( !text.empty() && text.front() == '/' ) {
        throw ZolException( "Invalid item path", make_error_code( ZolError::ItemHasAbsolutePath ), text );
    }
}

bool is_inside_text( const tstring& path, const tstring& base ) noexcept {
    if ( path == base ) {
        return true;
    }
    // The character after the shared prefix must be a separator: with base "/out", "/out/a" is
    // inside but "/outer" is not. A base that ends in "/" has that separator in the prefix
    // already.
    if ( path.size() > base.size() && path.compare( 0, base.size(), base ) == 0 ) {
        return ends_with_separator( base ) || path[ base.size() ] == '/';
    }
    // The base folder itself, written without its separator, also counts: "/out" for base "/out/".
    return ends_with_separator( base ) && path.size() + 1 == base.size() &&
           base.compare( 0, path.size(), path ) == 0;
}

// Reads at most limit + 1 bytes, so that a caller can tell an over-long content apart.
bool read_link_target( const fs::path& placeholder, tstring& target ) {
    std::ifstream input( placeholder, std::ios::binary );
    if ( !input.is_open() ) {
        return false;
    }
    target.assign( kMaxLinkTargetLength + 1, '\0' );
    input.read( &target[ 0 ], static_cast< std::streamsize >( target.size() ) );
    // A target shorter than the buffer sets the fail and eof bits, which is the normal case here;
    // a real read error sets bad.
    if ( input.bad() ) {
        return false;
    }
    target.resize( static_cast< std::size_t >( input.gcount() ) );
    return true;
}

bool read_link( const fs::path& link, fs::path& target ) {
    std::error_code error;
    target = fs::read_symlink( link, error );
    return !error;
}

} // namespace

fs::path without_trailing_separator( const fs::path& path ) {
    if ( !path.has_filename() && path.has_relative_path() ) {
        return path.parent_path();
    }
    return path;
}

// Greedy matching that backs up to the last star alone, so no recursion is needed. For "a*b" and
// "acab", the star is first tried as empty, then "b" fails against "c" and "a", the star grows to
// "ca", and the final "b" matches.
bool wildcard_match( const tstring& pattern, const tstring& text ) noexcept {
    if ( pattern.empty() ) {
        return true;
    }
    std::size_t patternPos = 0;
    std::size_t textPos = 0;
    std::size_t starPos = tstring::npos; // pattern position right after the last star seen
    std::size_t starTextPos = 0;         // text position that the last star's rest was tried at
    while ( textPos < text.size() ) {
        if ( patternPos < pattern.size() && pattern[ patternPos ] == '*' ) {
            while ( patternPos < pattern.size() && pattern[ patternPos ] == '*' ) {
                ++patternPos;
            }
            if ( patternPos == pattern.size() ) {
                return true; // a trailing star takes the rest of the text
            }
            starPos = patternPos;
            starTextPos = textPos;
        } else if ( patternPos < pattern.size() &&
                    ( pattern[ patternPos ] == '?' || pattern[ patternPos ] == text[ textPos ] ) ) {
            ++patternPos;
            ++textPos;
        } else if ( starPos != tstring::npos ) {
            // Let the last star absorb one more byte and retry the rest from there.
            patternPos = starPos;
            textPos = ++starTextPos;
        } else {
            return false;
        }
    }
    // With the text used up, the remaining pattern may consist of stars alone, as each can stand
    // for nothing.
    while ( patternPos < pattern.size() && pattern[ patternPos ] == '*' ) {
        ++patternPos;
    }
    return patternPos == pattern.size();
}

// A relative path without dot components is stored as given ("dir/a.txt"). An absolute one, or one
// with "." or "..", keeps just its last name: "/home/a.txt" and "../a.txt" both give "a.txt". The
// result is empty when the normal form ends in "." or "..", as nothing is left to name the entry.
fs::path in_archive_path( const fs::path& path, const fs::path& searchPath ) {
    const fs::path normalPath = path.lexically_normal();
    fs::path name = normalPath.filename();
    if ( is_dot_or_dot_dot( name ) ) {
        return {};
    }
    // A trailing separator leaves an empty file name, so for "dir/" the name comes from the parent
    // path, "dir".
    if ( name.empty() ) {
        name = normalPath.parent_path().filename();
        if ( is_dot_or_dot_dot( name ) ) {
            return {};
        }
    }
    if ( !searchPath.empty() ) {
        return searchPath / name;
    }
    if ( path.is_absolute() || has_dot_component( path ) ) {
        return name;
    }
    return path;
}

SafeOutPathBuilder::SafeOutPathBuilder( const tstring& outDir ) {
    if ( outDir.empty() || outDir == "." ) {
        mBasePath = fs::current_path().lexically_normal();
        return;
    }
    // The base is made absolute here, so a later change of the working directory does not move it.
    // Whether outDir ended in a separator is carried over to the base.
    const fs::path normalPath = fs::absolute( fs::path{ outDir } ).lexically_normal();
    mBasePath = ends_with_separator( outDir ) ? with_trailing_separator( normalPath )
                                              : without_trailing_separator( normalPath );
}

const fs::path& SafeOutPathBuilder::basePath() const noexcept {
    return mBasePath;
}

bool SafeOutPathBuilder::isInside( const fs::path& path ) const noexcept {
    return is_inside_text( path.native(), mBasePath.native() );
}

fs::path SafeOutPathBuilder::buildPath( const fs::path& itemPath ) const {
    if ( itemPath.empty() ) {
        return mBasePath;
    }
    const tstring& itemText = itemPath.native();
    check_relative_item_text( itemText );
    // Normalising before the test resolves "..": with base "/out", "a/../b" gives "/out/b", while
    // "../b" gives "/b" and is refused.
    fs::path result = ( mBasePath / itemPath ).lexically_normal();
    if ( !isInside( result ) ) {
        throw ZolException( "Cannot extract the item '" + itemText + "'",
                            make_error_code( ZolError::ItemPathOutsideOutputDirectory ) );
    }
    return result;
}

bool SafeOutPathBuilder::restoreSymlink( const fs::path& placeholder ) const {
    tstring target;
    if ( !read_link_target( placeholder, target ) ) {
        return false;
    }
    std::error_code error;
    // The content has been read by now, and the name must be free because create_symlink fails on
    // an existing path. From here on, a refused or failed link leaves nothing at the placeholder's
    // path.
    fs::remove( placeholder, error );
    if ( error && error != std::errc::no_such_file_or_directory ) {
        return false;
    }
    const fs::path linkDirectory = fs::absolute( placeholder ).lexically_normal().parent_path();
    const fs::path linkTarget = linkTargetFor( linkDirectory, target );
    if ( linkTarget.empty() ) {
        return false;
    }
    // The text stays inside; so must the place on disk, whatever links lie on the way.
    std::error_code baseError;
    // Both sides are made canonical, since the base or the link's folder may itself be reached
    // through links and the texts would then not be comparable.
    const fs::path realBase = fs::canonical( mBasePath, baseError );
    const fs::path realDirectory = fs::canonical( linkDirectory, error );
    if ( baseError || error || !resolves_inside( realDirectory / linkTarget, realBase ) ) {
        return false;
    }
    fs::create_symlink( linkTarget, placeholder, error );
    return !error;
}

fs::path SafeOutPathBuilder::linkTargetFor( const fs::path& linkDirectory, const tstring& target ) const {
    if ( target.size() > kMaxLinkTargetLength ) {
        return {}; // a link cannot hold it; a cut target would point somewhere else
    }
    // The checks run on the raw target, before the join with linkDirectory could hide a leading
    // "/".
    check_relative_item_text( target );
    const fs::path resolved = ( linkDirectory / fs::path{ target } ).lexically_normal();
    if ( !isInside( resolved ) ) {
        return {};
    }
    // In folder "/out/a", the target "./../b" resolves to "/out/b" and is stored as "../b"; being
    // relative, it survives a move of the whole output folder.
    return resolved.lexically_relative( linkDirectory );
}

// Walks the path one component at a time. pending holds what is still to be visited, and current
// is the link-free place reached so far. The path must be absolute: without a root there is no
// place to start from, and the answer is false.
bool resolves_inside( const fs::path& path, const fs::path& directory ) {
    std::deque< fs::path > pending( path.begin(), path.end() );
    fs::path current = path.root_path();
    if ( current.empty() ) {
        return false;
    }
    pending.pop_front(); // the root itself
    int expansions = 0;
    while ( !pending.empty() ) {
        const fs::path component = pending.front();
        pending.pop_front();
        if ( component.empty() || component == "." ) {
            continue;
        }
        if ( component == ".." ) {
            current = current.parent_path(); // current holds no link, so this is the real parent
            continue;
        }
        const fs::path next = current / component;
        struct stat status {};
        fs::path linkTarget;
        // A component that lstat cannot find is taken as a plain name, so paths that do not exist
        // yet can be judged as well.
        if ( ::lstat( next.c_str(), &status ) == 0 && S_ISLNK( status.st_mode ) ) {
            if ( ++expansions > kMaxLinkExpansions || !read_link( next, linkTarget ) ) {
                return false;
            }
            // An absolute target restarts at its root; a relative one continues from the folder
            // holding the link, which current still names.
            if ( linkTarget.is_absolute() ) {
                current = linkTarget.root_path();
            }
            const fs::path relativeTarget = linkTarget.relative_path();
            // The target's components go before the rest of the path. With "/out/l" linking to
            // "../etc", "/out/l/x" leaves "..", "etc", "x" to visit and ends at "/etc/x", outside
            // "/out".
            pending.insert( pending.begin(), relativeTarget.begin(), relativeTarget.end() );
            continue;
        }
        current = next;
    }
    return is_inside_text( current.lexically_normal().native(), directory.native() );
}

} // namespace zolta
