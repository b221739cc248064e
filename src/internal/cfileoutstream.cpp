/*
 * Writes to a file descriptor, either opened here from a path or handed over by the caller. Write,
 * Seek and SetSize work on that one descriptor, whose position the kernel keeps, so the class has
 * none of its own. A failed open stays in openError, while failures of later writes are reported
 * or kept according to the mode.
 */
#include "internal/cfileoutstream.hpp"

#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace zolta {

namespace {

int open_for_writing( const fs::path& filePath, bool createAlways ) noexcept {
    // O_EXCL makes the open fail with EEXIST when the path exists, even as a dangling symbolic
    // link; O_TRUNC empties an existing file instead.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | ( createAlways ? O_TRUNC : O_EXCL );
    return ::open( filePath.c_str(), flags, 0666 );
}

} // namespace

// The members are initialised in declaration order, so errno is read after the open that set it.
CFileOutStream::CFileOutStream( const fs::path& filePath, bool createAlways ) noexcept
    : mFile{ open_for_writing( filePath, createAlways ) },
      mOpenError{ mFile.isValid() ? 0 : errno },
      mWriteFailures{ WriteFailures::Report },
      mWriteError{ 0 } {}

CFileOutStream::CFileOutStream( FileDescriptor file, WriteFailures failures ) noexcept
    : mFile{ std::move( file ) }, mOpenError{ mFile.isValid() ? 0 : EBADF }, mWriteFailures{ failures }, mWriteError{ 0 } {}

bool CFileOutStream::isOpen() const noexcept {
    return mFile.isValid();
}

int CFileOutStream::openError() const noexcept {
    return mOpenError;
}

int CFileOutStream::descriptor() const noexcept {
    return mFile.get();
}

int CFileOutStream::writeError() const noexcept {
    return mWriteError;
}

int CFileOutStream::close() noexcept {
    return mFile.close();
}

HRESULT CFileOutStream::Write( const void* data, UInt32 size, UInt32* processedSize ) noexcept {
    std::size_t written = 0;
    int error = mWriteError;
    // Once an error is kept, nothing more is written, so no later data lands after a gap.
    if ( error == 0 ) {
        error = write_all( mFile.get(), data, size, written );
    }
    // The full size is claimed as written so that the engine sees success and goes on. In Report
    // mode mWriteError stays 0, and the next call tries to write again.
    if ( error != 0 && mWriteFailures == WriteFailures::KeepAndDrop ) {
        mWriteError = error;
        written = size;
        error = 0;
    }
    if ( processedSize != nullptr ) {
        *processedSize = static_cast< UInt32 >( written );
    }
    return error == 0 ? S_OK : hresult_from_errno( error );
}

HRESULT CFileOutStream::Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept {
    int whence = SEEK_SET;
    switch ( seekOrigin ) {
        case STREAM_SEEK_SET:
            if ( offset < 0 ) {
                return HRESULT_WIN32_ERROR_NEGATIVE_SEEK;
            }
            break;
        case STREAM_SEEK_CUR:
            whence = SEEK_CUR;
            break;
        case STREAM_SEEK_END:
            whence = SEEK_END;
            break;
        default:
            return STG_E_INVALIDFUNCTION;
    }
    const off_t position = ::lseek( mFile.get(), static_cast< off_t >( offset ), whence );
    if ( position < 0 ) {
        // With a valid whence, lseek gives EINVAL when the resulting offset would be negative, as
        // when seeking to -10 from position 4.
        return errno == EINVAL ? HRESULT_WIN32_ERROR_NEGATIVE_SEEK : hresult_from_errno( errno );
    }
    if ( newPosition != nullptr ) {
        *newPosition = static_cast< UInt64 >( position );
    }
    return S_OK;
}

HRESULT CFileOutStream::SetSize( UInt64 newSize ) noexcept {
    // A larger value would turn negative in the cast to off_t.
    if ( newSize > static_cast< UInt64 >( std::numeric_limits< off_t >::max() ) ) {
        return E_INVALIDARG;
    }
    if ( ::ftruncate( mFile.get(), static_cast< off_t >( newSize ) ) != 0 ) {
        return hresult_from_errno( errno );
    }
    return S_OK;
}

} // namespace zolta
