#include "internal/cfileinstream.hpp"

#include "internal/streamread.hpp"
#include "internal/streamseek.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolta {

CFileInStream::CFileInStream( const fs::path& filePath ) noexcept
    : mFile{ ::open( filePath.c_str(), O_RDONLY | O_CLOEXEC ) }, mOpenError{ mFile.isValid() ? 0 : errno }, mPosition{ 0 } {
    struct stat status {};
    if ( mFile.isValid() && ::fstat( mFile.get(), &status ) == 0 && S_ISDIR( status.st_mode ) ) {
        mFile.close();
        mOpenError = EISDIR;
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
    *size = static_cast< UInt64 >( status.st_size );
    return S_OK;
}

} // namespace zolta
