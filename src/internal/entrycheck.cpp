/*
 * Judges the names and paths that an update would put into an archive, and throws ZolException for
 * those that cannot be stored or extracted again. check_new_entries looks at each entry with an
 * item on its own and gathers the refusals into one exception, while check_item_rename applies the
 * same name rules to a single rename. check_path_clashes looks at the resulting archive as a
 * whole: it sorts the items by normal path, then finds by binary search what shares a file's path
 * or lies below it.
 */
#include "internal/entrycheck.hpp"

#include "internal/cfileinstream.hpp"
#include "internal/genericinputitem.hpp"
#include "internal/writableformat.hpp"
#include "zolta/zolerrorcode.hpp"
#include "zolta/zolexception.hpp"

#include "zolta/zolpropvariant.hpp"

#include <algorithm>
#include <string>
#include <system_error>

namespace zolta {

namespace {

// A format without a writable counterpart counts as holding several items, so the stricter rule
// applies to it and a file without a name is refused.
bool holds_several_items( const ZolInFormat& format ) {
    const ZolInOutFormat* writable = writable_format( format );
    return writable == nullptr || writable->hasFeature( ZolFormatFeature::MultipleFiles );
}

// Looks only at the front, so the name has to be in its normal form. '..' and '../a' match; '..a'
// does not.
bool climbs_out( const tstring& normalName ) {
    return normalName == ".." || normalName.compare( 0, 3, "../" ) == 0;
}

// Why an item cannot be stored under the name, as the library's own extraction would refuse it
// or the engine would cut it; empty when it can.
tstring name_problem( const tstring& name, bool isFolder, const ZolInFormat& format ) {
    if ( name.find( '\0' ) != tstring::npos ) {
        return "a name may not hold a zero byte";
    }
    // Both outcomes return here, so the call to back() below never meets an empty name.
    if ( !isFolder && name.empty() ) {
        return holds_several_items( format ) ? "the archive holds several items, each under its own name" : tstring{};
    }
    if ( !isFolder && name.back() == '/' ) {
        return "a file's name may not end in '/'";
    }
    // Only a folder without a name gets this far, and it is accepted.
    if ( name.empty() ) {
        return {};
    }
    const tstring normalName = engine_item_path( name );
    if ( normalName.front() == '/' ) {
        return "a name may not be an absolute path";
    }
    if ( climbs_out( normalName ) ) {
        return "a name may not lead out of the archive with '..'";
    }
    // A folder there is the extraction folder itself, which extraction leaves as it is.
    if ( !isFolder && normalName == "." ) {
        return "a file's name may not stand for the archive's root";
    }
    return {};
}

// For the exception: failedFile and code go into its list of failed files for each refusal, while
// the message is used for the first one only.
struct Refusal {
    tstring message;
    tstring failedFile;
    std::error_code code;
};

// Why the entry's new item cannot be stored; an empty message when it can.
Refusal refusal_of( const UpdateEntry& entry, const ZolInFormat& format ) {
    // The item must not be null; check_new_entries skips the entries that have none.
    const GenericInputItem& item = *entry.item;
    if ( item.isSpecialFile() ) {
        return { "Cannot compress '" + item.path() + "': it is not a regular file, a folder or a symbolic link",
                 item.path(),
                 std::error_code{ kNotAFileError, std::system_category() } };
    }
    const bool isFolder = item.isDir();
    // A new path given by the caller wins over the item's own path in the archive.
    const tstring name = entry.newPath.empty() ? item.inArchivePath().generic_string() : entry.newPath;
    const tstring problem = name_problem( name, isFolder, format );
    if ( problem.empty() ) {
        return {};
    }
    const tstring kind = isFolder ? "folder" : "file";
    // The source is named beside the stored name only when they differ, as in '/tmp/a.txt' as
    // '../a.txt'. When they are equal, the kind and the name are enough, or 'without a name' when
    // both are empty.
    const tstring what = item.path() != name ? "'" + shown_name( item.path() ) + "' as '" + shown_name( name ) + "'"
                         : name.empty()      ? "a " + kind + " without a name"
                                             : "the " + kind + " '" + shown_name( name ) + "'";
    return { "Cannot store " + what + ": " + problem, item.path(), make_error_code( ZolError::InvalidItemPath ) };
}

// An item as the written archive will hold it.
struct StoredItem {
    // Empty when the item has no name, which leaves a file out of the clash search.
    tstring path;  // the normal form
    bool isFolder;
    bool broughtIn;     // new, renamed or of another kind than before
    tstring source;     // what the caller gave for it, as a failed file
};

// No archive, or any result but S_OK, gives an empty value; stored_item's isBool and isString
// tests then read it as not a folder and as no path.
ZolPropVariant archive_property( IInArchive* archive, UInt32 index, PROPID property ) {
    ZolPropVariant value;
    if ( archive == nullptr || archive->GetProperty( index, property, &value ) != S_OK ) {
        return {};
    }
    return value;
}

// Works out one item from up to two sources: what the archive holds at the entry's index, and the
// new item if there is one. The archive's answers are the starting point, and the new item and
// path override them.
StoredItem stored_item( const UpdateEntry& entry, IInArchive* archive ) {
    const bool kept = entry.archiveIndex != UpdateEntry::kNoArchiveIndex;
    bool keptIsFolder = false;
    tstring keptPath;
    if ( kept ) {
        const ZolPropVariant isDir = archive_property( archive, entry.archiveIndex, kpidIsDir );
        keptIsFolder = isDir.isBool() && isDir.getBool();
        const ZolPropVariant path = archive_property( archive, entry.archiveIndex, kpidPath );
        keptPath = path.isString() ? path.getString() : tstring{};
    }
    StoredItem stored{ {}, keptIsFolder, !kept || !entry.newPath.empty(), {} };
    if ( entry.item != nullptr ) {
        stored.isFolder = entry.item->isDir();
        // Replacing a file's content under its old name brings nothing new to the paths, but
        // replacing a file with a folder does, as items below that path may now be allowed or
        // refused differently.
        stored.broughtIn = stored.broughtIn || stored.isFolder != keptIsFolder;
        stored.source = entry.item->path();
    }
    // The new path comes first, then the new item's own path, then the path already in the
    // archive.
    const tstring name = !entry.newPath.empty() ? entry.newPath
                         : entry.item != nullptr ? entry.item->inArchivePath().generic_string()
                                                 : keptPath;
    stored.path = name.empty() ? tstring{} : engine_item_path( name );
    // Without a source path, a renamed item is reported by its new path and a kept one by its path
    // in the archive.
    if ( stored.source.empty() ) {
        stored.source = entry.newPath.empty() ? keptPath : entry.newPath;
    }
    return stored;
}

[[noreturn]] void throw_clash( const StoredItem& file, const StoredItem& other ) {
    FailedFiles failed;
    for ( const StoredItem* side : { &file, &other } ) {
        // An item that is merely kept is not the caller's to correct, so it appears in the message
        // but not in the list. The list still gets an entry, as clashes calls this only when at
        // least one side is brought in.
        if ( side->broughtIn ) {
            failed.emplace_back( side->source, make_error_code( ZolError::InvalidItemPath ) );
        }
    }
    const tstring shownFile = file.source == file.path
                                  ? "the file '" + shown_name( file.path ) + "'"
                                  : "'" + shown_name( file.source ) + "' as '" + shown_name( file.path ) + "'";
    const tstring otherKind = other.isFolder ? "the folder" : "the item";
    throw ZolException( "Cannot store " + shownFile + " with " + otherKind + " '" + shown_name( other.path ) +
                            "': extraction cannot make that path both a file and a folder",
                        make_error_code( ZolError::InvalidItemPath ),
                        std::move( failed ) );
}

} // namespace

// Writes a zero byte as a backslash and a 0, since a message read as a C string would otherwise
// end there.
tstring shown_name( const tstring& name ) {
    tstring shown;
    for ( const char character : name ) {
        if ( character == '\0' ) {
            shown += "\\0";
        } else {
            shown += character;
        }
    }
    return shown;
}

// The system takes paths as C strings, so a path with a zero byte inside would name whatever
// stands before that byte.
void check_source_path( const tstring& path ) {
    if ( path.find( '\0' ) != tstring::npos ) {
        throw ZolException( "Cannot read '" + shown_name( path ) + "': a path may not hold a zero byte",
                            make_error_code( ZolError::InvalidItemPath ),
                            path );
    }
}

// The same rule as for a source path, reported as InvalidOutputPath instead of InvalidItemPath.
void check_target_path( const tstring& path ) {
    if ( path.find( '\0' ) != tstring::npos ) {
        throw ZolException( "Cannot write to '" + shown_name( path ) + "': a path may not hold a zero byte",
                            make_error_code( ZolError::InvalidOutputPath ),
                            path );
    }
}

// Only the new path is judged; the old one is reported as the failed file.
void check_item_rename( const tstring& oldPath, const tstring& newPath, bool isFolder, const ZolInFormat& format ) {
    const tstring problem = name_problem( newPath, isFolder, format );
    if ( !problem.empty() ) {
        throw ZolException( "Cannot rename the " + tstring{ isFolder ? "folder" : "file" } + " '" + oldPath + "' to '" +
                                shown_name( newPath ) + "': " + problem,
                            make_error_code( ZolError::InvalidItemPath ),
                            oldPath );
    }
}

void check_new_entries( const std::vector< UpdateEntry >& entries, const ZolInFormat& format ) {
    tstring firstMessage;
    FailedFiles refused;
    for ( const UpdateEntry& entry : entries ) {
        // An entry without an item brings no content of its own, so refusal_of has nothing to
        // judge.
        if ( entry.item == nullptr ) {
            continue;
        }
        Refusal refusal = refusal_of( entry, format );
        if ( refusal.message.empty() ) {
            continue;
        }
        // Later refusals add only to the list and the count, so with three in all the message is
        // the first one's, followed by '(and 2 more that cannot be stored)'.
        if ( firstMessage.empty() ) {
            firstMessage = std::move( refusal.message );
        }
        refused.emplace_back( std::move( refusal.failedFile ), refusal.code );
    }
    if ( refused.empty() ) {
        return;
    }
    if ( refused.size() > 1 ) {
        firstMessage += " (and " + std::to_string( refused.size() - 1 ) + " more that cannot be stored)";
    }
    // Copied out before the call, since the arguments there have no fixed order and the list might
    // already have been moved from.
    const std::error_code code = refused.front().second;
    throw ZolException( firstMessage, code, std::move( refused ) );
}

} // namespace zolta

namespace zolta {

void check_path_clashes( const std::vector< UpdateEntry >& entries, IInArchive* archive ) {
    // With no item and no new path in any entry, the result holds only paths the archive already
    // had, so the properties of its items need not be read.
    const bool bringsIn = std::any_of( entries.begin(), entries.end(), []( const UpdateEntry& entry ) {
        return entry.item != nullptr || !entry.newPath.empty();
    } );
    if ( !bringsIn ) {
        return;
    }
    std::vector< StoredItem > items;
    items.reserve( entries.size() );
    for ( const UpdateEntry& entry : entries ) {
        items.push_back( stored_item( entry, archive ) );
    }
    // Both the binary searches and the running counts below rely on this order, so the items must
    // not move after it.
    std::sort( items.begin(), items.end(), []( const StoredItem& left, const StoredItem& right ) {
        return left.path < right.path;
    } );
    // broughtInBefore[ i ]: how many of the first i items are brought in, so that whether a range
    // holds one is known at once.
    std::vector< std::size_t > broughtInBefore( items.size() + 1, 0 );
    for ( std::size_t index = 0; index < items.size(); ++index ) {
        broughtInBefore[ index + 1 ] = broughtInBefore[ index ] + ( items[ index ].broughtIn ? 1 : 0 );
    }
    const auto position = [ &items ]( const tstring& path ) {
        return static_cast< std::size_t >(
            std::lower_bound( items.begin(), items.end(), path,
                              []( const StoredItem& item, const tstring& value ) { return item.path < value; } ) -
            items.begin() );
    };
    const auto positionAfter = [ &items ]( const tstring& path ) {
        return static_cast< std::size_t >(
            std::upper_bound( items.begin(), items.end(), path,
                              []( const tstring& value, const StoredItem& item ) { return value < item.path; } ) -
            items.begin() );
    };
    const auto clashes = [ & ]( const StoredItem& file, std::size_t first, std::size_t end, bool folderOnly ) {
        // Two lookups spare a kept file the walk over its range. If only the second of three items
        // is brought in, the counts are 0, 0, 1, 1, and the range from 1 to 3 holds 1 - 0 = 1 of
        // them.
        if ( !file.broughtIn && broughtInBefore[ end ] == broughtInBefore[ first ] ) {
            return;
        }
        for ( std::size_t index = first; index < end; ++index ) {
            const StoredItem& other = items[ index ];
            // Two kept items are passed over even when they clash, so an archive that already
            // holds such a pair can still be updated.
            if ( ( other.isFolder || !folderOnly ) && ( file.broughtIn || other.broughtIn ) ) {
                throw_clash( file, other );
            }
        }
    };
    for ( const StoredItem& file : items ) {
        // Only files are looked up, since a folder may share its path with another folder and have
        // items below it.
        if ( file.isFolder || file.path.empty() ) {
            continue;
        }
        // A folder of the file's path, then what lies below it: the paths from the file's path
        // and '/' up to its path and '0', which follows '/'.
        clashes( file, position( file.path ), positionAfter( file.path ), true );
        // For a file 'a/b' the range from 'a/b/' to 'a/b0' takes in 'a/b/c' but neither 'a/b-x',
        // which sorts before it, nor 'a/bc', which sorts after it. Any item there makes 'a/b' a
        // folder, so files count as well.
        clashes( file, position( file.path + "/" ), position( file.path + "0" ), false );
    }
}

} // namespace zolta
