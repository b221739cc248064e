#ifndef ZOLTA_ZOLABSTRACTARCHIVECREATOR_HPP
#define ZOLTA_ZOLABSTRACTARCHIVECREATOR_HPP

#include "zolta/zolabstractarchivehandler.hpp"
#include "zolta/zolcompressionmethod.hpp"
#include "zolta/zolformat.hpp"
#include "zolta/zolpropvariant.hpp"
#include "zolta/zoltatypes.hpp"

#include <cstdint>
#include <map>
#include <ostream>
#include <vector>

namespace zolta {

class ZoltaLibrary;
class ZolItemsVector;
struct IOutArchive;

// What a write does with an archive that already exists at the output path.
enum struct UpdateMode {
    None = 0,    // write a new archive, replacing the file
    Append = 1,  // keep the old items and add the new ones
    Update = 2   // keep the old items, replacing those with the path of a new item
};

// The settings that every writer and compressor shares, and their translation into the
// engine's named properties.
class ZolAbstractArchiveCreator : public ZolAbstractArchiveHandler {
  public:
    ZolAbstractArchiveCreator( const ZolAbstractArchiveCreator& ) = delete;
    ZolAbstractArchiveCreator( ZolAbstractArchiveCreator&& ) = delete;
    ZolAbstractArchiveCreator& operator=( const ZolAbstractArchiveCreator& ) = delete;
    ZolAbstractArchiveCreator& operator=( ZolAbstractArchiveCreator&& ) = delete;
    ~ZolAbstractArchiveCreator() override;

    const ZolInFormat& format() const& override;
    const ZolInFormat& format() const&& = delete;
    const ZolInOutFormat& compressionFormat() const&;
    const ZolInOutFormat& compressionFormat() const&& = delete;

    // Keeps the current header-encryption choice; an empty password turns it off.
    void setPassword( const tstring& password ) override;
    // Zip passwords must be printable ASCII: anything else throws and changes nothing.
    void setPassword( const tstring& password, bool cryptHeaders );
    bool cryptHeaders() const;

    ZolCompressionLevel compressionLevel() const;
    // Also brings the dictionary and word sizes back to the engine's defaults.
    void setCompressionLevel( ZolCompressionLevel level );

    ZolCompressionMethod compressionMethod() const;
    // Throws for a method the format cannot write; on 7z and Zip a change brings the
    // dictionary and word sizes back to the engine's defaults.
    void setCompressionMethod( ZolCompressionMethod method );

    // In bytes; 0 means the engine's default. Ignored by Copy, Deflate and Deflate64.
    std::uint32_t dictionarySize() const;
    void setDictionarySize( std::uint32_t dictionarySize );

    // The method's word size (fast bytes or model order); 0 means the engine's default.
    std::uint32_t wordSize() const;
    void setWordSize( std::uint32_t wordSize );

    bool solidMode() const;
    void setSolidMode( bool solidMode );

    bool storeSymbolicLinks() const;
    // Only the symbolic-link choice: solid mode stays as the caller set it.
    void setStoreSymbolicLinks( bool storeSymlinks );

    // 0 means the engine's default.
    std::uint32_t threadsCount() const;
    void setThreadsCount( std::uint32_t threadsCount );

    UpdateMode updateMode() const;
    virtual void setUpdateMode( UpdateMode mode );
    // true appends to an existing archive, false replaces it.
    void setUpdateMode( bool update );

    // In bytes; 0 writes a single file. Only new archive files are split ("name.7z.001", ...),
    // and a longer set of the same name written before loses its later volumes. Buffers and
    // streams are written whole; an archive updated in place keeps its form (one file, or
    // volumes of its first volume's size).
    std::uint64_t volumeSize() const;
    void setVolumeSize( std::uint64_t volumeSize );

  protected:
    ZolAbstractArchiveCreator( const ZoltaLibrary& lib,
                               const ZolInOutFormat& format,
                               const tstring& password,
                               UpdateMode mode );

    // Hands every setting to the engine's output handler (one call: the engine resets its
    // options on each call); throws when the engine refuses them, and when a password is set
    // for a format that cannot be encrypted (only 7z and Zip can).
    void setArchiveProperties( IOutArchive* outArchive ) const;

    void setExtraProperty( const tstring& name, const ZolPropVariant& value );

    // Writes the items as a new archive at outFile (with an update mode, into the archive
    // already there); the file is replaced only once the new archive is complete, and a failed
    // write leaves nothing behind.
    void compressItems( const ZolItemsVector& items, const tstring& outFile ) const;
    // The buffer receives the archive only when the write succeeds.
    void compressItems( const ZolItemsVector& items, std::vector< byte_t >& outBuffer ) const;
    void compressItems( const ZolItemsVector& items, std::ostream& outStream ) const;

  private:
    void updateArchiveFile( const ZolItemsVector& items, const tstring& archivePath ) const;

    // A copy: a format written in place at the call lives no longer.
    ZolInOutFormat mFormat;
    ZolCompressionLevel mCompressionLevel;
    ZolCompressionMethod mCompressionMethod;
    std::uint32_t mDictionarySize;
    std::uint32_t mWordSize;
    bool mCryptHeaders;
    bool mSolidMode;
    bool mStoreSymbolicLinks;
    std::uint32_t mThreadsCount;
    UpdateMode mUpdateMode;
    std::uint64_t mVolumeSize;
    // Engine properties of derived creators, passed after the settings above.
    std::map< tstring, ZolPropVariant > mExtraProperties;
};

} // namespace zolta

#endif // ZOLTA_ZOLABSTRACTARCHIVECREATOR_HPP
