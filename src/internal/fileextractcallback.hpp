#ifndef ZOLTA_INTERNAL_FILEEXTRACTCALLBACK_HPP
#define ZOLTA_INTERNAL_FILEEXTRACTCALLBACK_HPP

#include "internal/cfileoutstream.hpp"
#include "internal/extractcallback.hpp"
#include "internal/fsutil.hpp"
#include "internal/outputdirectory.hpp"
#include "internal/pathset.hpp"
#include "zolta/zolexception.hpp"

#include <sys/types.h>

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zolta {

// Extracts items as files and folders under one output folder, restoring their modes and times.
// Symbolic links are written as placeholder files holding the target and turned into links
// only after every file is written, and only when they stay inside the output folder; hard
// links are linked at once to a file extracted before them. An item that cannot be written
// (damaged data, a missing or wrong password, a write error, a path leading out, a refused
// link, an entry through a link) is left out and the extraction goes on; once every other
// item, link and folder time is restored, one ZolException names each failed item with its
// own code: the item's own exception when it is the only one, else ZolError::ExtractionFailed.
// When the engine stops early, every item it did not reach is named with its error too.
class FileExtractCallback final : public ExtractCallback {
  public:
    FileExtractCallback( const ZolInputArchive& archive, const tstring& outDir );

  protected:
    void beginItem( UInt32 index ) override;

    ComPtr< ISequentialOutStream > itemStream( UInt32 index ) override;

    bool failsItemsWithoutPassword() const noexcept override;

    void finishItem( bool succeeded ) override;

    void failItem( const ZolException& failure ) override;

    void finishExtraction( bool succeeded ) override;

  private:
    struct ItemMetadata {
        tstring itemPath;
        fs::path relativePath;
        std::uint32_t attributes = 0;
        ZolPropVariant accessTime;
        ZolPropVariant writeTime;
    };

    ComPtr< ISequentialOutStream > openItem( UInt32 index );

    fs::path relativeOutputPath( const fs::path& itemPath ) const;

    // The item's output path, from its path (already asked for, as it is needed anyway).
    fs::path relativeOutputPath( const ZolArchiveItemOffset& item, const tstring& path ) const;

    ItemMetadata metadataOf( const ZolArchiveItemOffset& item, tstring itemPath, fs::path relativePath ) const;

    // A new entry at the path replaces whatever an earlier item left there.
    void forgetEntry( const fs::path& relativePath );

    // A folder after a file or link of this extraction at the same path takes its place.
    void removeOwnFile( const fs::path& relativePath );

    // An earlier link of this extraction that the path would be written through; empty when none.
    fs::path placeholderAbove( const fs::path& relativePath ) const;

    // Whether the target of a link in the folder leads through a link of the archive on its way.
    bool passesThroughPlaceholder( const fs::path& folder, const fs::path& target ) const;

    void restoreHardLink( const FileDescriptor& parent, const fs::path& relativePath, const tstring& itemPath,
                          const tstring& target );

    // Why a hard link's target is not a file of this extraction.
    ZolException unlinkableTarget( const fs::path& targetPath, const tstring& itemPath, const tstring& target );

    bool archiveHolds( const fs::path& relativePath );

    void completeCurrentFile();

    void writeLinkTarget();

    void applyMetadata( int descriptor, const ItemMetadata& metadata, bool isDir ) const;

    void discardCurrentFile() noexcept;

    // Every placeholder becomes its link where it may; each one that cannot is noted as failed.
    void restoreSymlinks();

    // Turns the placeholder into a link to the target that it holds; false when refused.
    bool restoreSymlink( const ItemMetadata& placeholder, const fs::path& realBase, tstring& target );

    void refuseLink( const char* kind, const fs::path& relativePath, const tstring& target, std::error_code code );

    // The folders that the extraction made, made private, get the mode of a folder without one.
    void restoreCreatedFolderModes() noexcept;

    // Every folder gets its mode and times: the archive's where it holds the folder.
    void restoreFolderMetadata();

    // The engine gave its result for the current item.
    void markReached();

    // Names each asked-for item that the engine never gave a result for: it is not written.
    void nameUnreachedItems();

    // Notes the item as failed and goes on.
    void recordFailure( const tstring& itemPath, const ZolException& failure );

    void throwFailures() const;

    void removePlaceholders() noexcept;

    SafeOutPathBuilder mBuilder;
    fs::path mBaseDirectory; // the builder's base without a trailing separator
    OutputDirectory mOutputDirectory;
    mode_t mUmask;
    bool mKeepFolders;

    ComPtr< CFileOutStream > mCurrentFile;
    DirectoryHandle mCurrentParent;
    fs::path mCurrentTemporaryName; // where the current file is written beside an older entry
    ItemMetadata mCurrentItem;
    UInt32 mCurrentIndex;
    bool mCurrentFailed; // the engine's current item is already noted as failed
    bool mCurrentIsSymlink;
    tstring mCurrentLinkTarget;

    std::vector< ItemMetadata > mPlaceholders;
    std::unordered_set< tstring > mPlaceholderPaths;
    // The item paths of the placeholders, kept until the links they became are checked.
    std::unordered_map< tstring, tstring > mLinkItemPaths;
    PathSet mExtractedFiles; // the regular files written so far
    std::unordered_set< tstring > mArchivePaths; // every item's output path, once asked for
    std::vector< ItemMetadata > mFolders;
    std::vector< bool > mReached; // by item index, once the first result came
    FailedFiles mFailedFiles;
    tstring mFirstFailureMessage;
    tstring mFirstFailureText; // what() of the first failure
};

// The mode to give an extracted entry: the archive's permission bits (never setuid, setgid or
// sticky) or, without them, the read-only attribute's; always less the process's umask. A
// folder always keeps its owner's read, write and search, so the tree can be used and removed.
mode_t restored_mode( std::uint32_t attributes, bool isDir, mode_t umaskBits ) noexcept;

} // namespace zolta

#endif // ZOLTA_INTERNAL_FILEEXTRACTCALLBACK_HPP
