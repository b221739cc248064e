#ifndef ZOLTA_CMULTIVOLUMEOUTSTREAM_HPP
#define ZOLTA_CMULTIVOLUMEOUTSTREAM_HPP

#include "internal/com.hpp"
#include "internal/comobject.hpp"
#include "zolta/zoltatypes.hpp"

#include <cstdint>
#include <vector>

namespace zolta {

// One seekable output split into volumes of a fixed size, named after the archive with a
// three-digit counter: "name.7z.001", "name.7z.002", ... With a volume size of 0 it is the one
// file at the archive's path.
class CMultiVolumeOutStream final : public ComObject< IOutStream > {
  public:
    CMultiVolumeOutStream( fs::path archivePath, std::uint64_t volumeSize );
    ~CMultiVolumeOutStream() override;

    HRESULT Write( const void* data, UInt32 size, UInt32* processedSize ) noexcept override;
    HRESULT Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept override;
    HRESULT SetSize( UInt64 newSize ) noexcept override;

    // Every volume written so far, in order.
    const std::vector< fs::path >& volumes() const noexcept;

    // Flushes the open volume to disk and closes it, reporting a failure to write it out.
    HRESULT close() noexcept;

    fs::path volumePath( std::size_t volumeIndex ) const;

  private:
    HRESULT open_volume( std::size_t volumeIndex ) noexcept;
    HRESULT truncate_volume( std::size_t volumeIndex, std::uint64_t size ) noexcept;

    fs::path mArchivePath;
    bool mSplit;
    std::uint64_t mVolumeSize;
    std::uint64_t mPosition;
    std::uint64_t mSize;
    std::vector< fs::path > mVolumes;
    int mOpenFile;
    std::size_t mOpenVolume;
};

} // namespace zolta

#endif // ZOLTA_CMULTIVOLUMEOUTSTREAM_HPP
