#ifndef ZOLTA_INTERNAL_CMULTIVOLUMEINSTREAM_HPP
#define ZOLTA_INTERNAL_CMULTIVOLUMEINSTREAM_HPP

#include "internal/comobject.hpp"
#include "internal/filedescriptor.hpp"
#include "zolta/zoltatypes.hpp"

#include <vector>

namespace zolta {

// Reads the numbered volumes name.001, name.002, ... that exist, one after the other, as one
// input. Only one volume is open at a time, so long sets need no raised open-file limit.
class CMultiVolumeInStream final : public ComObject< IInStream, IStreamGetSize > {
  public:
    // The path of the first volume (ending in ".001"); check isOpen() afterwards.
    explicit CMultiVolumeInStream( const fs::path& firstVolume );

    bool isOpen() const noexcept;

    int openError() const noexcept;

    std::size_t volumesCount() const noexcept;

    HRESULT Read( void* data, UInt32 size, UInt32* processedSize ) noexcept override;

    HRESULT Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept override;

    HRESULT GetSize( UInt64* size ) noexcept override;

  private:
    struct Volume {
        fs::path path;
        std::uint64_t offset; // where the volume starts in the joined input
        std::uint64_t size;
    };

    std::size_t volumeAt( std::uint64_t position ) const noexcept;

    HRESULT openVolume( std::size_t volumeIndex ) noexcept;

    std::vector< Volume > mVolumes;
    std::uint64_t mTotalSize;
    std::uint64_t mPosition;
    std::size_t mOpenVolume;
    FileDescriptor mFile;
    int mOpenError;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_CMULTIVOLUMEINSTREAM_HPP
