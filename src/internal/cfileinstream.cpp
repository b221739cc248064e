#include "internal/cfileinstream.hpp"

#include "internal/streamread.hpp"
#include "internal/streamseek.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolta {

namespace {

// Opened without blocking, so that a FIFO with no writer cannot hold the caller up.
int open_for_reading( const fs::path& filePath, SymlinkPolicy symlinks ) noexcept {
    const int linkFlag = symlinks == SymlinkPolicy::Refuse ? O_NOFOLLOW : 0;
    return ::open( filePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | linkFlag );
}

// 0 for a file that can be read as an archive: a regular file or a block device, both of a
// fixed size. A folder is refused, and so are character devices, FIFOs and sockets, whose reads
// may never end or never come.
int refusal_of( int file ) noexcept {
    struct stat status {};
    if ( ::fstat( file, &status ) != 0 ) {
        return errno;
    }
    if ( S_ISDIR( status.st_mode ) ) {
        return EISDIR;
    }
    if ( !S_ISREG( status.st_mode ) && !S_ISBLK( status.st_mode ) ) {
        return kNotAFileError;
    }
    const int flags = ::fcntl( file, F_GETFL );
    if ( flags < 0 || ::fcntl( file, F_SETFL, flags & ~O_NONBLOCK ) != 0 ) {
        return errno;
    }
    return 0;
}

} // namespace

CFileInStream::CFileInStream( const fs::path& filePath, SymlinkPolicy symlinks ) noexcept
    : mFile{ open_for_reading( filePath, symlinks ) }, mOpenError{ mFile.isValid() ? 0 : errno }, mPosition{ 0 } {
    if ( mOpenError == ENXIO ) {
        mOpenError = kNotAFileError;  // a socket, or a device without its driver
    }
    if ( mFile.isValid() ) {
        mOpenError = refusal_of( mFile.get() );
        if ( mOpenError != 0 ) {
            mFile.close();
        }
    }
}

bool CFileInStream::isOpen() const noexcept {
    return mFile.isValid();
}

int CFileInStream::openError() const noexcept {
    return mOpenError;
}

HRESULT CFileInStream::Read( void* data, UInt32 size, UInt32* processedSize ) noexcept {
    if ( processedSize != nullptr ) {
        *processedSize = 0;
    }
    return read_file_at( mFile.get(), data, size, mPosition, mPosition, processedSize );
}

HRESULT CFileInStream::Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept {
    UInt64 size = 0;
    if ( seekOrigin == STREAM_SEEK_END ) {
        const HRESULT sizeResult = GetSize( &size );
        if ( sizeResult != S_OK ) {
            return sizeResult;
        }
    }
    const HRESULT result = seek_stream_position( mPosition, size, offset, seekOrigin );
    if ( result == S_OK && newPosition != nullptr ) {
        *newPosition = mPosition;
    }
    return result;
}

HRESULT CFileInStream::GetSize( UInt64* size ) noexcept {
    if ( size == nullptr ) {
        return E_POINTER;
    }
    struct stat status {};
    if ( ::fstat( mFile.get(), &status ) != 0 ) {
        return hresult_from_errno( errno );
    }
    if ( S_ISBLK( status.st_mode ) ) {
        // A device tells its size only through its end.
        const off_t end = ::lseek( mFile.get(), 0, SEEK_END );
        if ( end < 0 ) {
            return hresult_from_errno( errno );
        }
        *size = static_cast< UInt64 >( end );
        return S_OK;
    }
    *size = static_cast< UInt64 >( status.st_size );
    return S_OK;
}

} // namespace zolta
