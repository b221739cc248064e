/*
 * Collects renames, replacements and deletions for an existing archive and writes them in one go.
 * Edits are checked against the opened archive and recorded by item index; the file stays
 * untouched until applyChanges turns the record into update entries, merges in newly added items
 * and updates the archive in place. It then clears the record and opens the result, so indices
 * obtained earlier may no longer name the same items.
 */
#include "zolta/zolarchiveeditor.hpp"

#include "zolta/zolexception.hpp"
#include "zolta/zolinputarchive.hpp"
#include "internal/archiveupdate.hpp"
#include "internal/entrycheck.hpp"
#include "internal/zolitemsvector.hpp"

#include <string>
#include <system_error>

namespace zolta {

ZolArchiveEditor::ZolArchiveEditor( const ZoltaLibrary& lib,
                                    const tstring& inFile,
                                    const ZolInOutFormat& format,
                                    const tstring& password )
    : ZolArchiveWriter( lib, format ), mArchivePath{ inFile } {
    // The password must be set before openArchive, which opens the archive with this object as its
    // handler.
    ZolAbstractArchiveCreator::setPassword( password );
    ZolAbstractArchiveCreator::setUpdateMode( UpdateMode::Update );
    openArchive();
}

ZolArchiveEditor::~ZolArchiveEditor() = default;

void ZolArchiveEditor::openArchive() {
    // Taken before the archive is read: a change made meanwhile makes applyChanges fail.
    auto opened = std::make_unique< OpenedArchive >( opened_archive( mArchivePath ) );
    mArchive = std::make_unique< ZolInputArchive >( *this, mArchivePath );
    // Stored last: if opening the archive throws, neither member has changed.
    mOpened = std::move( opened );
}

ZolInputArchive& ZolArchiveEditor::openedArchive() {
    // Empty when applyChanges could not open its result; the next call that needs the archive
    // tries again.
    if ( !mArchive ) {
        openArchive();
    }
    return *mArchive;
}

void ZolArchiveEditor::setUpdateMode( UpdateMode mode ) {
    const auto lock = lockCalls();
    if ( mode == UpdateMode::None ) {
        throw ZolException( "Cannot set the update mode: the editor always updates the archive",
                            std::make_error_code( std::errc::invalid_argument ) );
    }
    ZolAbstractArchiveCreator::setUpdateMode( mode );
}

// Opens the archive if necessary, which is why callers may use mArchive directly afterwards. With
// 3 items, index 3 throws InvalidIndex; index 1 throws ItemMarkedAsDeleted once it has been
// deleted.
std::uint32_t ZolArchiveEditor::checkedIndex( std::uint32_t index, const char* action ) {
    if ( index >= openedArchive().itemsCount() ) {
        throw ZolException( std::string{ "Cannot " } + action + " the item at the index " + std::to_string( index ),
                            make_error_code( ZolError::InvalidIndex ) );
    }
    if ( mDeletedItems.count( index ) != 0 ) {
        throw ZolException( std::string{ "Cannot " } + action + " the item at the index " + std::to_string( index ),
                            make_error_code( ZolError::ItemMarkedAsDeleted ) );
    }
    return index;
}

// Searches the archive as it was opened, not the pending edits: after renaming "a" to "b", the
// item is still found as "a" until applyChanges. A deleted item is found too, and checkedIndex
// then refuses it.
std::uint32_t ZolArchiveEditor::indexOf( const tstring& itemPath ) {
    const ZolInputArchive& archive = openedArchive();
    const auto item = archive.find( itemPath );
    if ( item == archive.cend() ) {
        throw ZolException( "Cannot find the item '" + itemPath + "' in the archive",
                            make_error_code( ZolError::InvalidIndex ) );
    }
    return item->index();
}

void ZolArchiveEditor::renameItem( std::uint32_t index, const tstring& newPath ) {
    const auto lock = lockCalls();
    checkedIndex( index, "rename" );
    if ( newPath.empty() ) {
        throw ZolException( "Cannot rename the item at the index " + std::to_string( index ) + " to an empty path",
                            std::make_error_code( std::errc::invalid_argument ) );
    }
    check_item_rename( mArchive->itemAtIndex( index ).path(), newPath, mArchive->isItemFolder( index ), compressionFormat() );
    // Adds to an existing edit of this item, so a pending replacement survives. A second rename
    // overwrites the first.
    mEditedItems[ index ].newPath = newPath;
}

void ZolArchiveEditor::renameItem( const tstring& oldPath, const tstring& newPath ) {
    const auto lock = lockCalls();
    renameItem( indexOf( oldPath ), newPath );
}

// The edit stores a position in mReplacements. Updating the same item twice gives positions 0 and
// 1; the edit then points to 1, and 0 stays unused until applyChanges clears the list.
void ZolArchiveEditor::replaceItem( std::uint32_t index, std::unique_ptr< ZolItemsVector > replacement ) {
    mReplacements.push_back( std::move( replacement ) );
    mEditedItems[ index ].replacement = mReplacements.size() - 1;
}

namespace {

void check_not_folder( const ZolInputArchive& archive, std::uint32_t index ) {
    if ( archive.isItemFolder( index ) ) {
        throw ZolException( "Cannot update the item at the index " + std::to_string( index ) + ": it is a folder",
                            make_error_code( ZolError::ItemIsAFolder ) );
    }
}

} // namespace

void ZolArchiveEditor::updateItem( std::uint32_t index, const tstring& inFile ) {
    const auto lock = lockCalls();
    checkedIndex( index, "update" );
    check_not_folder( *mArchive, index );
    auto replacement = std::make_unique< ZolItemsVector >();
    // The new content takes the path the item has in the archive. A symbolic link is followed
    // unless links are to be stored. If the file cannot be indexed, no edit is recorded.
    replacement->indexFile( inFile, mArchive->itemAtIndex( index ).path(), !storeSymbolicLinks() );
    replaceItem( index, std::move( replacement ) );
}

// The buffer is not copied: it must stay alive and unchanged until applyChanges has run.
void ZolArchiveEditor::updateItem( std::uint32_t index, const std::vector< byte_t >& inBuffer ) {
    const auto lock = lockCalls();
    checkedIndex( index, "update" );
    check_not_folder( *mArchive, index );
    auto replacement = std::make_unique< ZolItemsVector >();
    replacement->indexBuffer( inBuffer, mArchive->itemAtIndex( index ).path() );
    replaceItem( index, std::move( replacement ) );
}

// The stream is kept by reference and must outlive applyChanges.
void ZolArchiveEditor::updateItem( std::uint32_t index, std::istream& inStream ) {
    const auto lock = lockCalls();
    checkedIndex( index, "update" );
    check_not_folder( *mArchive, index );
    auto replacement = std::make_unique< ZolItemsVector >();
    replacement->indexStream( inStream, mArchive->itemAtIndex( index ).path() );
    replaceItem( index, std::move( replacement ) );
}

void ZolArchiveEditor::updateItem( const tstring& itemPath, const tstring& inFile ) {
    const auto lock = lockCalls();
    updateItem( indexOf( itemPath ), inFile );
}

void ZolArchiveEditor::updateItem( const tstring& itemPath, const std::vector< byte_t >& inBuffer ) {
    const auto lock = lockCalls();
    updateItem( indexOf( itemPath ), inBuffer );
}

void ZolArchiveEditor::updateItem( const tstring& itemPath, std::istream& inStream ) {
    const auto lock = lockCalls();
    updateItem( indexOf( itemPath ), inStream );
}

void ZolArchiveEditor::deleteItem( std::uint32_t index ) {
    const auto lock = lockCalls();
    checkedIndex( index, "delete" );
    mDeletedItems.insert( index );
    // A deletion discards an earlier rename or replacement of the item, and checkedIndex refuses
    // later ones.
    mEditedItems.erase( index );
}

void ZolArchiveEditor::deleteItem( const tstring& itemPath ) {
    const auto lock = lockCalls();
    deleteItem( indexOf( itemPath ) );
}

// With items a, b and c, deleting index 1 and renaming index 2 to d gives entries for old indices
// 0 and 2 with the paths a and d.
void ZolArchiveEditor::applyChanges() {
    const auto lock = lockCalls();
    const ZolInputArchive& archive = openedArchive();
    const std::uint32_t count = archive.itemsCount();
    std::vector< UpdateEntry > entries;
    std::vector< tstring > paths;
    for ( std::uint32_t index = 0; index < count; ++index ) {
        if ( mDeletedItems.count( index ) != 0 ) {
            continue;
        }
        UpdateEntry entry;
        entry.archiveIndex = index;
        const auto edited = mEditedItems.find( index );
        if ( edited != mEditedItems.end() ) {
            entry.newPath = edited->second.newPath;
            if ( edited->second.replacement != kNoData ) {
                // Points into mReplacements, which must stay unchanged until the update is done.
                // Element 0 exists because updateItem indexes one input per replacement.
                entry.item = &( *mReplacements[ edited->second.replacement ] )[ 0 ];
            }
        }
        // Uses the path the item will have after the update, so new items are merged against
        // renamed paths. It must come before the move of entry below.
        paths.push_back( entry.newPath.empty() ? archive.itemAtIndex( index ).path() : entry.newPath );
        entries.push_back( std::move( entry ) );
    }
    entries = merge_new_items( std::move( entries ), paths, *newItems(), updateMode() );

    {
        // The block releases the output handler before mArchive is reset. If something here
        // throws, the recorded edits remain and applyChanges can be called again.
        const ComPtr< IOutArchive > outArchive = updating_handler( archive );
        setArchiveProperties( outArchive.get() );
        update_archive_in_place( *this, outArchive.get(), *mOpened, entries, archive.engineArchive() );
    }

    // The file now holds the new archive: the changes are done, and it is read from there on.
    mArchive.reset();
    mOpened.reset();
    // The recorded indices belong to the old archive; kept, they could hit other items in the new
    // one.
    mEditedItems.clear();
    mDeletedItems.clear();
    mReplacements.clear();
    clearNewItems();
    try {
        openArchive();
    } catch ( const ZolException& ) {
        // The changes are on disk all the same; the next call opens the archive again or says
        // why it cannot.
    }
}

} // namespace zolta
