#ifndef ZOLTA_ZOLARCHIVEEDITOR_HPP
#define ZOLTA_ZOLARCHIVEEDITOR_HPP

#include "zolta/zolarchivewriter.hpp"
#include "zolta/zoltatypes.hpp"

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace zolta {

class ZolInputArchive;
struct OpenedArchive;

// Renames, replaces and deletes items of an existing archive, and adds new ones (through the
// writer's add functions). Nothing changes on disk until applyChanges, which writes the new
// archive next to the original and moves it into place only once it is complete.
class ZolArchiveEditor final : public ZolArchiveWriter {
  public:
    // Opens the archive; throws ZolException "Could not open the archive" when it cannot.
    ZolArchiveEditor( const ZoltaLibrary& lib,
                      const tstring& inFile,
                      const ZolInOutFormat& format,
                      const tstring& password = {} );
    // The editor uses the library while it lives: a temporary one would be unloaded at once.
    template< typename... Arguments >
    ZolArchiveEditor( ZoltaLibrary&& library, Arguments&&... arguments ) = delete;
    ~ZolArchiveEditor() override;

    // Editing always updates the archive: UpdateMode::None is refused (EINVAL).
    void setUpdateMode( UpdateMode mode ) override;
    using ZolAbstractArchiveCreator::setUpdateMode;

    // Items are told by their index in the opened archive, or by their path in it.
    // An index that is not below the item count throws ZolError::InvalidIndex, a deleted item
    // ZolError::ItemMarkedAsDeleted.
    // A new path is refused (ZolError::InvalidItemPath) when the writer would refuse it as the
    // item's name (see compressTo): a file's may not end in '/', for one. It is stored in its
    // normal form. A new path, new item or replacement that would put an item below a file or
    // give a file a folder's name ("a" and "a/b") is refused by applyChanges
    // (ZolError::InvalidItemPath), the changes staying pending; such a clash that the archive
    // already held stays as it is.
    void renameItem( std::uint32_t index, const tstring& newPath );
    void renameItem( const tstring& oldPath, const tstring& newPath );

    // A file path holding a zero byte is refused at once (ZolError::InvalidItemPath), as the
    // writer's add functions refuse it.
    void updateItem( std::uint32_t index, const tstring& inFile );
    void updateItem( std::uint32_t index, const std::vector< byte_t >& inBuffer );
    void updateItem( std::uint32_t index, std::istream& inStream );
    void updateItem( const tstring& itemPath, const tstring& inFile );
    void updateItem( const tstring& itemPath, const std::vector< byte_t >& inBuffer );
    void updateItem( const tstring& itemPath, std::istream& inStream );
    // Buffers are kept by reference until applyChanges: a temporary one would be gone by then.
    void updateItem( std::uint32_t index, std::vector< byte_t >&& inBuffer ) = delete;
    void updateItem( const tstring& itemPath, std::vector< byte_t >&& inBuffer ) = delete;

    void deleteItem( std::uint32_t index );
    void deleteItem( const tstring& itemPath );

    // Writes the edited archive, with the items added through the writer's add functions, over
    // the original, then reopens it. An archive of one file stays one file; one opened from its
    // first volume ("name.7z.001") is written back in volumes of that first one's size, and
    // volumes of the old set past the new set's end are removed (the editor's own volume size is
    // not used). A symbolic link at the path stays: the file it names is replaced, keeping its
    // mode (and owner where allowed). The new archive is written in a hidden folder beside the
    // old one (".NAME.XXXXXX", NAME being the file name) and moved into place, then the folder
    // of the archive is synced before the call returns.
    // An archive that another program changed after it was opened (for a set, any of its
    // volumes, or one added or gone) is not overwritten: that fails with
    // ZolError::CannotUpdateArchive.
    // On failure the original is left as it was, no temporary file remains and the pending
    // changes are kept. Only when a replaced volume cannot be put back does the temporary folder
    // stay, holding it, as the error says; and when the folder cannot be synced once the new
    // archive is in place, the error says that (the archive then counts as changed since it was
    // opened). When the temporary folder itself cannot be removed after a failure (a disk turned
    // read-only), the error's message and its last failed file name the folder left, with the
    // removal's error. After a write that succeeded the call succeeds even so: the new archive
    // is in place, and the folder, holding at most the former volumes, is left to delete.
    // What a kill can leave: one file is replaced by one rename, so the old archive or the new
    // one. A set of volumes is replaced one volume after the other: a process killed meanwhile
    // can leave some new volumes and some old ones at the set's path, a set that opens as
    // neither. The old volumes taken away then lie in ".NAME.XXXXXX/NAME.former/" (the file "N"
    // there being volume N + 1 of the old set) and the new volumes not yet moved in
    // ".NAME.XXXXXX/"; moving each file "N" back over volume N + 1 (and removing new volumes
    // past the old set's end) brings back the old set. The library never reads nor removes
    // those folders, also not in a later update of the archive.
    // Once it returns, the changes are on disk and no longer pending. When the new archive
    // cannot be opened again, the next call tries once more and throws the reason if it fails.
    void applyChanges();

  private:
    struct EditedItem {
        tstring newPath;                   // empty: the item keeps its path
        std::size_t replacement = kNoData;  // index into mReplacements, or kNoData
    };
    static constexpr std::size_t kNoData = static_cast< std::size_t >( -1 );

    void openArchive();
    ZolInputArchive& openedArchive();
    std::uint32_t checkedIndex( std::uint32_t index, const char* action );
    std::uint32_t indexOf( const tstring& itemPath );
    void replaceItem( std::uint32_t index, std::unique_ptr< ZolItemsVector > replacement );

    tstring mArchivePath;
    std::unique_ptr< ZolInputArchive > mArchive;  // empty when the edited archive could not be opened again
    std::unique_ptr< OpenedArchive > mOpened;
    std::map< std::uint32_t, EditedItem > mEditedItems;
    std::set< std::uint32_t > mDeletedItems;
    std::vector< std::unique_ptr< ZolItemsVector > > mReplacements;
};

} // namespace zolta

#endif // ZOLTA_ZOLARCHIVEEDITOR_HPP
