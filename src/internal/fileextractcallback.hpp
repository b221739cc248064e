#ifndef ZOLTA_INTERNAL_FILEEXTRACTCALLBACK_HPP
#define ZOLTA_INTERNAL_FILEEXTRACTCALLBACK_HPP

#include "internal/cfileoutstream.hpp"
#include "internal/extractcallback.hpp"
#include "internal/fsutil.hpp"
#include "internal/outputdirectory.hpp"
#include "zolta/zolexception.hpp"

#include <sys/types.h>

#include <unordered_set>
#include <vector>

namespace zolta {

// Extracts items as files and folders under one output folder, restoring their modes and times.
// Symbolic links are written as placeholder files holding the target and turned into links
// only after every file is written, and only when they stay inside the output folder; hard
// links are linked at once to a file extracted before them. A refused link ends the
// extraction with an error, but only after every other item and link was restored.
class FileExtractCallback final : public ExtractCallback {
  public:
    FileExtractCallback( const ZolInputArchive& archive, const tstring& outDir );

  protected:
    ComPtr< ISequentialOutStream > itemStream( UInt32 index ) override;

    void finishItem( bool succeeded ) override;

    void finishExtraction( bool succeeded ) override;

  private:
    struct ItemMetadata {
        fs::path relativePath;
        std::uint32_t attributes = 0;
        ZolPropVariant accessTime;
        ZolPropVariant writeTime;
    };

    fs::path relativeOutputPath( const fs::path& itemPath ) const;

    fs::path relativeOutputPath( const ZolArchiveItemOffset& item ) const;

    ItemMetadata metadataOf( const ZolArchiveItemOffset& item, fs::path relativePath ) const;

    // A new entry at the path replaces whatever an earlier item left there.
    void forgetEntry( const fs::path& relativePath );

    // A folder after a file or link of this extraction at the same path takes its place.
    void removeOwnFile( const fs::path& relativePath );

    void restoreHardLink( const FileDescriptor& parent, const fs::path& relativePath, const tstring& target );

    void writeLinkTarget();

    void applyMetadata( int descriptor, const ItemMetadata& metadata, bool isDir ) const;

    void discardCurrentFile() noexcept;

    void restoreSymlinks();

    // Turns the placeholder into a link to the target that it holds; false when refused.
    bool restoreSymlink( const ItemMetadata& placeholder, const fs::path& realBase, tstring& target );

    void refuseLink( const char* kind, const fs::path& relativePath, const tstring& target, std::error_code code );

    void restoreFolderMetadata();

    void throwRefusedLinks() const;

    void removePlaceholders() noexcept;

    SafeOutPathBuilder mBuilder;
    fs::path mBaseDirectory; // the builder's base without a trailing separator
    OutputDirectory mOutputDirectory;
    mode_t mUmask;
    bool mKeepFolders;

    ComPtr< CFileOutStream > mCurrentFile;
    DirectoryHandle mCurrentParent;
    ItemMetadata mCurrentItem;
    bool mCurrentIsSymlink;
    tstring mCurrentLinkTarget;

    std::vector< ItemMetadata > mPlaceholders;
    std::unordered_set< tstring > mPlaceholderPaths;
    std::unordered_set< tstring > mExtractedFiles; // the regular files written so far
    std::vector< ItemMetadata > mFolders;
    FailedFiles mRefusedLinks;
    tstring mRefusalMessage; // of the first refused link
};

// The mode to give an extracted entry: the archive's permission bits (never setuid, setgid or
// sticky) or, without them, the read-only attribute's; always less the process's umask. A
// folder always keeps its owner's read, write and search, so the tree can be used and removed.
mode_t restored_mode( std::uint32_t attributes, bool isDir, mode_t umaskBits ) noexcept;

} // namespace zolta

#endif // ZOLTA_INTERNAL_FILEEXTRACTCALLBACK_HPP
