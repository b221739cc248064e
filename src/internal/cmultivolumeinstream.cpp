/*
 * Presents numbered volume files as one continuous stream. The constructor lists the volumes with
 * their sizes and start offsets, then opens the first. Read maps the overall position to a volume,
 * opens that one if it is not the current one, and reads at the matching offset inside it. One
 * descriptor is held at a time, and sizes stay as measured at construction.
 */
#include "internal/cmultivolumeinstream.hpp"

#include "internal/cfileinstream.hpp"
#include "internal/streamread.hpp"
#include "internal/streamseek.hpp"
#include "internal/volumepath.hpp"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolta {

namespace {

constexpr std::size_t kNoVolume = static_cast< std::size_t >( -1 );

bool regular_file_size( const fs::path& path, std::uint64_t& size, int& error ) noexcept {
    struct stat status {};
    if ( ::stat( path.c_str(), &status ) != 0 ) {
        error = errno;
        return false;
    }
    if ( !S_ISREG( status.st_mode ) ) {
        error = S_ISDIR( status.st_mode ) ? EISDIR : kNotAFileError;
        return false;
    }
    size = static_cast< std::uint64_t >( status.st_size );
    return true;
}

} // namespace

CMultiVolumeInStream::CMultiVolumeInStream( const fs::path& firstVolume )
    : mTotalSize{ 0 }, mPosition{ 0 }, mOpenVolume{ kNoVolume }, mOpenError{ 0 } {
    std::uint64_t size = 0;
    int error = 0;
    const fs::path setPath = volume_set_path( firstVolume );
    // The set ends at the first number that has no regular file, so a gap hides the volumes after
    // it. The error that stops the loop matters only when the first volume itself fails.
    for ( std::size_t number = 1;; ++number ) {
        fs::path path = number == 1 ? firstVolume : volume_path( setPath, number );
        if ( !regular_file_size( path, size, error ) ) {
            break;
        }
        // Each volume starts where the ones before it end: sizes 100, 100 and 50 give offsets 0,
        // 100 and 200, and a total of 250.
        mVolumes.push_back( { std::move( path ), mTotalSize, size } );
        mTotalSize += size;
    }
    if ( mVolumes.empty() ) {
        mOpenError = error;
        return;
    }
    const HRESULT result = openVolume( 0 );
    if ( result != S_OK ) {
        mOpenError = errno_from_hresult( result );
    }
}

bool CMultiVolumeInStream::isOpen() const noexcept {
    return mFile.isValid();
}

int CMultiVolumeInStream::openError() const noexcept {
    return mOpenError;
}

std::size_t CMultiVolumeInStream::volumesCount() const noexcept {
    return mVolumes.size();
}

// Finds the first volume starting after the position and steps back one. With offsets 0, 100 and
// 200, position 100 gives index 1. The first offset is 0, so there is a volume to step back to as
// long as the list is not empty. An empty volume shares its offset with the next one, and the
// later of the two is chosen.
std::size_t CMultiVolumeInStream::volumeAt( std::uint64_t position ) const noexcept {
    const auto next = std::upper_bound( mVolumes.begin(), mVolumes.end(), position,
                                        []( std::uint64_t value, const Volume& volume ) { return value < volume.offset; } );
    return static_cast< std::size_t >( std::distance( mVolumes.begin(), next ) ) - 1;
}

HRESULT CMultiVolumeInStream::openVolume( std::size_t volumeIndex ) noexcept {
    if ( volumeIndex == mOpenVolume ) {
        return S_OK;
    }
    mFile = FileDescriptor{ ::open( mVolumes[ volumeIndex ].path.c_str(), O_RDONLY | O_CLOEXEC ) };
    if ( !mFile.isValid() ) {
        // The old descriptor is already gone, so forgetting the index makes the next read open a
        // volume again.
        mOpenVolume = kNoVolume;
        return hresult_from_errno( errno );
    }
    mOpenVolume = volumeIndex;
    return S_OK;
}

HRESULT CMultiVolumeInStream::Read( void* data, UInt32 size, UInt32* processedSize ) noexcept {
    if ( processedSize != nullptr ) {
        *processedSize = 0;
    }
    if ( size == 0 || mPosition >= mTotalSize ) {
        return S_OK;
    }
    const std::size_t volumeIndex = volumeAt( mPosition );
    const HRESULT openResult = openVolume( volumeIndex );
    if ( openResult != S_OK ) {
        return openResult;
    }
    const Volume& volume = mVolumes[ volumeIndex ];
    const std::uint64_t offsetInVolume = mPosition - volume.offset;
    // A read stops at the end of its volume, and the caller gets the rest by reading again: at
    // position 90 of a 100-byte first volume, a request for 50 is cut to 10.
    const auto wanted = static_cast< std::size_t >( std::min< std::uint64_t >( size, volume.size - offsetInVolume ) );
    return read_file_at( mFile.get(), data, wanted, offsetInVolume, mPosition, processedSize );
}

HRESULT CMultiVolumeInStream::Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept {
    const HRESULT result = seek_stream_position( mPosition, mTotalSize, offset, seekOrigin );
    if ( result == S_OK && newPosition != nullptr ) {
        *newPosition = mPosition;
    }
    return result;
}

HRESULT CMultiVolumeInStream::GetSize( UInt64* size ) noexcept {
    if ( size == nullptr ) {
        return E_POINTER;
    }
    *size = mTotalSize;
    return S_OK;
}

} // namespace zolta
