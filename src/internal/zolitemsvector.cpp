/*
 * Builds the list of inputs for an archive from files, folders, buffers and streams, each held as
 * an owned item. A folder is walked by collectFolderContent, which applies the filter and the
 * options and derives in-archive locations from the depth of the walk. Its items gather in a
 * separate vector that append_all moves into mItems at the end, so an exception during the walk
 * leaves the list as it was. Paths given together are indexed one after another, so those done
 * before a failure stay.
 */
#include "zolitemsvector.hpp"

#include "bufferitem.hpp"
#include "filesystemitem.hpp"
#include "internal/fsutil.hpp"
#include "stdinputitem.hpp"

#include "zolta/zolexception.hpp"

#include <iterator>
#include <system_error>
#include <utility>

namespace zolta {

// What a walk needs to decide on an entry: which names match, whether matching keeps or drops
// them, and how folders are treated.
struct ZolItemsVector::WalkRules {
    tstring filter;
    FilterPolicy policy;
    IndexOptions options;
};

namespace {

// Subfolders that may not be read are passed over instead of ending the walk with an exception.
// Links to folders are not followed, since that option is not set.
constexpr auto kWalkOptions = fs::directory_options::skip_permission_denied;

using ItemPointer = std::unique_ptr< GenericInputItem >;

fs::path join_paths( const fs::path& first, const fs::path& second ) {
    // Appending an empty path with "/" would leave a trailing separator: "a" / "" is "a/".
    if ( second.empty() ) {
        return first;
    }
    return first.empty() ? second : first / second;
}

// A relative path without "." or ".." components, such as "folder/subfolder2".
bool is_plain_relative( const fs::path& path ) {
    if ( path.is_absolute() ) {
        return false;
    }
    for ( const auto& component : path ) {
        if ( component == "." || component == ".." ) {
            return false;
        }
    }
    return true;
}

// What goes in front of the in-archive paths of a folder's entries. A folder given as a plain
// relative path keeps the whole path in front of its entries at every depth; one given with
// "." or ".." components (or absolute) is written from its own content down when filtered.
fs::path entries_prefix( const fs::path& directory, const fs::path& folderInArchivePath, bool filtered ) {
    if ( !filtered || is_plain_relative( directory ) ) {
        return folderInArchivePath;
    }
    // The error code overload keeps a failed lookup from throwing; the prefix is then left as it
    // is.
    std::error_code error;
    const fs::path canonicalPath = fs::canonical( directory, error );
    // The prefix is dropped when its last component is the folder's real name: with "data" in the
    // archive and "/srv/data" on disk, entries start at their own names.
    if ( error || folderInArchivePath.filename() != canonicalPath.filename() ) {
        return folderInArchivePath;
    }
    return {};
}

// Walks the whole tree once just to size a vector, so a large folder is traversed twice in all.
std::size_t count_entries( const fs::path& directory ) {
    return static_cast< std::size_t >(
        std::distance( fs::recursive_directory_iterator{ directory, kWalkOptions }, fs::recursive_directory_iterator{} ) );
}

bool is_folder_entry( const fs::directory_entry& entry, bool followSymlinks ) {
    // is_directory() looks through a symbolic link, so a link to a folder must be ruled out
    // separately when links are to be stored as links.
    return entry.is_directory() && ( followSymlinks || !entry.is_symlink() );
}

void append_all( std::vector< ItemPointer >& target, std::vector< ItemPointer >&& items ) {
    // With the room reserved first, moving the pointers cannot fail halfway, which makes the
    // append all or nothing.
    target.reserve( target.size() + items.size() );
    std::move( items.begin(), items.end(), std::back_inserter( target ) );
}

[[noreturn]] void throw_not_a_folder( const fs::path& directory ) {
    throw ZolException{ "Invalid path", std::make_error_code( std::errc::not_a_directory ), directory.string() };
}

} // namespace

void ZolItemsVector::indexFile( const tstring& path, const tstring& name, bool followSymlinks ) {
    auto item = std::make_unique< FilesystemItem >( fs::path{ path }, name, followSymlinks );
    if ( item->isDir() ) {
        throw ZolException{ "Input path points to a directory, not a file",
                            std::make_error_code( std::errc::invalid_argument ),
                            path };
    }
    mItems.push_back( std::move( item ) );
}

void ZolItemsVector::indexDirectory( const fs::path& directory,
                                     const tstring& filter,
                                     FilterPolicy policy,
                                     IndexOptions options ) {
    const tstring folderName = options.retainFolderStructure ? directory.string() : tstring{};
    auto folderItem = std::make_unique< FilesystemItem >( directory, folderName, options.followSymlinks );
    // Checked before anything is appended, so that a failed call leaves the vector as it was.
    if ( !folderItem->isDir() ) {
        throw_not_a_folder( directory );
    }
    // Read before folderItem is moved into the result below.
    const fs::path prefix = entries_prefix( directory, folderItem->inArchivePath(), !filter.empty() );

    std::vector< ItemPointer > found;
    found.reserve( count_entries( directory ) + 1 );
    // With a filter the folder itself gets no item, just the entries selected below it; an empty
    // in-archive path would leave the item without a name.
    if ( filter.empty() && !folderItem->inArchivePath().empty() ) {
        found.push_back( std::move( folderItem ) );
    }
    collectFolderContent( directory, prefix, WalkRules{ filter, policy, options }, found );
    append_all( mItems, std::move( found ) );
}

void ZolItemsVector::indexPaths( const std::vector< tstring >& paths, IndexOptions options ) {
    for ( const auto& path : paths ) {
        // Without the folder structure the name passed is empty, and the item is left to settle
        // its in-archive path.
        indexPath( path, options.retainFolderStructure ? path : tstring{}, options );
    }
}

void ZolItemsVector::indexPathsMap( const std::map< tstring, tstring >& paths, IndexOptions options ) {
    for ( const auto& [ path, inArchiveName ] : paths ) {
        indexPath( path, inArchiveName, options );
    }
}

void ZolItemsVector::indexBuffer( const std::vector< byte_t >& buffer, const tstring& name ) {
    mItems.push_back( std::make_unique< BufferItem >( buffer, name ) );
}

void ZolItemsVector::indexStream( std::istream& stream, const tstring& name ) {
    mItems.push_back( std::make_unique< StdInputItem >( stream, name ) );
}

// A file as it is; a folder (only when recursive) with everything below it, all or nothing.
void ZolItemsVector::indexPath( const tstring& path, const tstring& inArchiveName, IndexOptions options ) {
    auto item = std::make_unique< FilesystemItem >( fs::path{ path }, inArchiveName, options.followSymlinks );
    if ( !item->isDir() ) {
        mItems.push_back( std::move( item ) );
        return;
    }
    // A folder is left out without an error when the options are not recursive.
    if ( !options.recursive ) {
        return;
    }
    // A copy, because the item may be moved away before the walk uses the prefix.
    const fs::path prefix = item->inArchivePath();
    std::vector< ItemPointer > found;
    found.reserve( count_entries( path ) + 1 );
    if ( !prefix.empty() ) {
        found.push_back( std::move( item ) );
    }
    collectFolderContent( path, prefix, WalkRules{ {}, FilterPolicy::Include, options }, found );
    append_all( mItems, std::move( found ) );
}

// Depth first below the folder, never through symbolic links to folders. Each entry's location
// below the folder is tracked by depth, so ".." components of the folder's path never reach an
// in-archive path.
void ZolItemsVector::collectFolderContent( const fs::path& directory,
                                           const fs::path& prefix,
                                           const WalkRules& rules,
                                           container& found ) const {
    std::vector< fs::path > parentNames;
    for ( fs::recursive_directory_iterator walk{ directory, kWalkOptions }, end; walk != end; ++walk ) {
        const fs::directory_entry& entry = *walk;
        // Cuts the names back to the parents of this entry. For "a/b/c.txt" at depth 2 the list is
        // a, b, so the parent is "a/b"; a following "d" at depth 0 empties it.
        parentNames.resize( static_cast< std::size_t >( walk.depth() ) );
        fs::path relativeParent;
        for ( const auto& parentName : parentNames ) {
            relativeParent /= parentName;
        }
        parentNames.push_back( entry.path().filename() );

        const bool folder = is_folder_entry( entry, rules.options.followSymlinks );
        const bool nameMatches = wildcard_match( rules.filter, entry.path().filename().string() );
        // Under Include, onlyFiles leaves a folder unselected; under Exclude, a folder that does
        // not match stays selected, so that it can still be entered below.
        const bool selected = rules.policy == FilterPolicy::Include
                              ? nameMatches && ( !folder || !rules.options.onlyFiles )
                              : !nameMatches;
        // Only files means no folder item under either policy.
        const bool appended = selected && !( folder && rules.options.onlyFiles );
        // Without recursion an unselected folder is not entered, but a selected one is, and its
        // entries go through the same filter. With Include and "*.txt", a folder "docs" is skipped
        // with its content. This must be called before the iterator advances.
        if ( folder && !rules.options.recursive && !selected ) {
            walk.disable_recursion_pending();
        }
        if ( appended ) {
            found.push_back( std::make_unique< FilesystemItem >(
                entry, join_paths( prefix, relativeParent ), rules.options.followSymlinks ) );
        }
    }
}

std::size_t ZolItemsVector::size() const noexcept {
    return mItems.size();
}

// The index is not checked and must be below size().
const GenericInputItem& ZolItemsVector::operator[]( std::size_t index ) const noexcept {
    return *mItems[ index ];
}

// The iterators run over the owning pointers, not the items, and adding further inputs can
// invalidate them.
ZolItemsVector::iterator ZolItemsVector::begin() noexcept {
    return mItems.begin();
}

ZolItemsVector::iterator ZolItemsVector::end() noexcept {
    return mItems.end();
}

ZolItemsVector::const_iterator ZolItemsVector::begin() const noexcept {
    return mItems.cbegin();
}

ZolItemsVector::const_iterator ZolItemsVector::end() const noexcept {
    return mItems.cend();
}

ZolItemsVector::const_iterator ZolItemsVector::cbegin() const noexcept {
    return mItems.cbegin();
}

ZolItemsVector::const_iterator ZolItemsVector::cend() const noexcept {
    return mItems.cend();
}

} // namespace zolta
