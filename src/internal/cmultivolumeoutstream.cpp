/*
 * Writes one logical output across numbered files, holding at most one of them open between calls.
 * Write divides the logical position by the volume size to get a volume index and an offset, and
 * open_volume makes that volume the open one, creating it and those before it when needed. Seek
 * only moves the position, while SetSize removes or cuts files by path. Changing volumes goes
 * through close, so a failed sync of the old volume is reported by the Write that leaves it.
 */
#include "internal/cmultivolumeoutstream.hpp"

#include "internal/util.hpp"
#include "internal/volumepath.hpp"

#include <algorithm>
#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace zolta {

namespace {

constexpr int kNoFile = -1;

HRESULT last_errno_result() noexcept {
    return hresult_from_errno( errno != 0 ? errno : EIO );
}

} // namespace

// A volume size of 0 becomes the largest 64-bit value, so positions below it give volume 0 and an
// offset equal to the position, and Write needs no special case. No file exists until the first
// write.
CMultiVolumeOutStream::CMultiVolumeOutStream( fs::path archivePath, std::uint64_t volumeSize )
    : mArchivePath{ std::move( archivePath ) },
      mSplit{ volumeSize > 0 },
      mVolumeSize{ volumeSize == 0 ? std::numeric_limits< std::uint64_t >::max() : volumeSize },
      mPosition{ 0 },
      mSize{ 0 },
      mOpenFile{ kNoFile },
      mOpenVolume{ 0 } {}

CMultiVolumeOutStream::~CMultiVolumeOutStream() {
    // The result is lost here; a caller that must know whether the data reached the disk calls
    // close() first.
    close();
}

fs::path CMultiVolumeOutStream::volumePath( std::size_t volumeIndex ) const {
    return mSplit ? volume_path( mArchivePath, volumeIndex + 1 ) : mArchivePath;
}

const std::vector< fs::path >& CMultiVolumeOutStream::volumes() const noexcept {
    return mVolumes;
}

HRESULT CMultiVolumeOutStream::close() noexcept {
    if ( mOpenFile == kNoFile ) {
        return S_OK;
    }
    // On disk before the volume can take an old archive's place.
    const bool synced = ::fsync( mOpenFile ) == 0;
    // Kept now, because ::close may overwrite errno before the failed sync is reported.
    const int syncError = errno;
    const int result = ::close( mOpenFile );
    mOpenFile = kNoFile;
    if ( !synced ) {
        return hresult_from_errno( syncError );
    }
    return result == 0 ? S_OK : last_errno_result();
}

HRESULT CMultiVolumeOutStream::open_volume( std::size_t volumeIndex ) noexcept {
    // mOpenVolume counts only while a file is open; close() leaves the old index in it.
    if ( mOpenFile != kNoFile && mOpenVolume == volumeIndex ) {
        return S_OK;
    }
    const HRESULT closed = close();
    if ( closed != S_OK ) {
        return closed;
    }
    try {
        // Volumes are made in order: a seek never skips one.
        while ( mVolumes.size() <= volumeIndex ) {
            const fs::path path = volumePath( mVolumes.size() );
            // O_TRUNC clears a leftover file when a volume is first made. The reopening below
            // omits it to keep the bytes already written.
            const int file = ::open( path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666 );
            if ( file == kNoFile ) {
                return last_errno_result();
            }
            mVolumes.push_back( path );
            // With no volumes yet and index 2, volumes 0 and 1 are closed again at once and only 2
            // stays open.
            if ( mVolumes.size() <= volumeIndex ) {
                ::close( file );
            } else {
                mOpenFile = file;
            }
        }
        if ( mOpenFile == kNoFile ) {
            mOpenFile = ::open( mVolumes[ volumeIndex ].c_str(), O_WRONLY | O_CLOEXEC );
            if ( mOpenFile == kNoFile ) {
                return last_errno_result();
            }
        }
    } catch ( ... ) {
        return E_OUTOFMEMORY;
    }
    mOpenVolume = volumeIndex;
    return S_OK;
}

HRESULT CMultiVolumeOutStream::Write( const void* data, UInt32 size, UInt32* processedSize ) noexcept {
    if ( processedSize != nullptr ) {
        *processedSize = 0;
    }
    if ( size == 0 ) {
        return S_OK;
    }
    if ( data == nullptr ) {
        return E_INVALIDARG;
    }
    // With volumes of 100 bytes, position 250 is volume 2, offset 50. A write of 80 bytes is cut
    // to 50 there, and the next one starts volume 3.
    const auto volumeIndex = static_cast< std::size_t >( mPosition / mVolumeSize );
    const std::uint64_t volumeOffset = mPosition % mVolumeSize;
    HRESULT result = open_volume( volumeIndex );
    if ( result != S_OK ) {
        return result;
    }
    // At most up to the end of this volume; the engine writes the rest in another call.
    const auto chunk = static_cast< std::size_t >( std::min< std::uint64_t >( size, mVolumeSize - volumeOffset ) );
    const ssize_t written = ::pwrite( mOpenFile, data, chunk, static_cast< off_t >( volumeOffset ) );
    if ( written < 0 ) {
        return last_errno_result();
    }
    mPosition += static_cast< std::uint64_t >( written );
    mSize = std::max( mSize, mPosition );
    if ( processedSize != nullptr ) {
        *processedSize = static_cast< UInt32 >( written );
    }
    return S_OK;
}

HRESULT CMultiVolumeOutStream::Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept {
    std::uint64_t position = 0;
    switch ( seekOrigin ) {
        case STREAM_SEEK_SET:
            break;
        case STREAM_SEEK_CUR:
            position = mPosition;
            break;
        case STREAM_SEEK_END:
            position = mSize;
            break;
        default:
            return STG_E_INVALIDFUNCTION;
    }
    // Worked out in a local, so a refused seek leaves mPosition as it was.
    const HRESULT result = seek_to_offset( position, offset );
    if ( result != S_OK ) {
        return result;
    }
    mPosition = position;
    if ( newPosition != nullptr ) {
        *newPosition = mPosition;
    }
    return S_OK;
}

HRESULT CMultiVolumeOutStream::truncate_volume( std::size_t volumeIndex, std::uint64_t size ) noexcept {
    if ( ::truncate( mVolumes[ volumeIndex ].c_str(), static_cast< off_t >( size ) ) != 0 ) {
        return last_errno_result();
    }
    return S_OK;
}

HRESULT CMultiVolumeOutStream::SetSize( UInt64 newSize ) noexcept {
    // The cut goes by path and may remove the open volume; the next Write opens what it needs
    // again.
    const HRESULT closed = close();
    if ( closed != S_OK ) {
        return closed;
    }
    // Volumes wholly past the new end go away; the one holding the end is cut there.
    const std::size_t neededVolumes = newSize == 0 ? 1 : static_cast< std::size_t >( ( newSize - 1 ) / mVolumeSize + 1 );
    while ( mVolumes.size() > neededVolumes ) {
        if ( ::unlink( mVolumes.back().c_str() ) != 0 && errno != ENOENT ) {
            return last_errno_result();
        }
        mVolumes.pop_back();
    }
    if ( !mVolumes.empty() ) {
        // With volumes of 100 bytes, a size of 250 keeps 3 and leaves 50 in the last; 200 keeps 2
        // and leaves the last full.
        const std::uint64_t lastSize = newSize - ( mVolumes.size() - 1 ) * mVolumeSize;
        const HRESULT result = truncate_volume( mVolumes.size() - 1, std::min( lastSize, mVolumeSize ) );
        if ( result != S_OK ) {
            return result;
        }
    }
    mSize = newSize;
    return S_OK;
}

} // namespace zolta
