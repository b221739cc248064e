#ifndef ZOLTA_INTERNAL_FILEEXTRACTCALLBACK_HPP
#define ZOLTA_INTERNAL_FILEEXTRACTCALLBACK_HPP

#include "internal/cfileoutstream.hpp"
#include "internal/extractcallback.hpp"
#include "internal/fsutil.hpp"
#include "internal/outputdirectory.hpp"

#include <sys/types.h>

#include <vector>

namespace zolta {

// Extracts items as files and folders under one output folder, restoring their modes and times.
// Symbolic links are written as placeholder files holding the target and turned into links
// only after every file is written, and only when they stay inside the output folder.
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

    fs::path relativeOutputPath( const ZolArchiveItemOffset& item ) const;

    ItemMetadata metadataOf( const ZolArchiveItemOffset& item, fs::path relativePath ) const;

    void writeLinkTarget();

    void applyMetadata( int descriptor, const ItemMetadata& metadata, bool isDir ) const;

    void discardCurrentFile() noexcept;

    void restoreSymlinks();

    void restoreFolderMetadata();

    void removePlaceholders() noexcept;

    SafeOutPathBuilder mBuilder;
    fs::path mBaseDirectory; // the builder's base without a trailing separator
    OutputDirectory mOutputDirectory;
    mode_t mUmask;

    ComPtr< CFileOutStream > mCurrentFile;
    FileDescriptor mCurrentParent;
    ItemMetadata mCurrentItem;
    bool mCurrentIsSymlink;
    tstring mCurrentLinkTarget;

    std::vector< fs::path > mPlaceholders;
    std::vector< ItemMetadata > mFolders;
};

// The mode to give an extracted entry: the archive's permission bits (never setuid, setgid or
// sticky) or, without them, the read-only attribute's; always less the process's umask.
mode_t restored_mode( std::uint32_t attributes, bool isDir, mode_t umaskBits ) noexcept;

} // namespace zolta

#endif // ZOLTA_INTERNAL_FILEEXTRACTCALLBACK_HPP
