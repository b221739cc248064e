/*
 * Adapts a standard output stream to the engine's IOutStream calls, with failures and exceptions
 * coming back as HRESULTs. The constructor probes the stream once, and that answer picks the path
 * for the object's whole life. On a seekable stream, Seek and SetSize ask the stream itself; on
 * any other they answer from mWritten, the count of bytes that Write has passed on.
 */
#include "internal/cstdoutstream.hpp"

#include "internal/streamexceptionsguard.hpp"
#include "internal/streamseek.hpp"

#include <cerrno>

namespace zolta {

namespace {

// tellp gives -1 for a stream that cannot tell its position and also for one already in a failed
// state, so both count as not seekable.
bool tells_position( std::ostream& stream ) noexcept {
    try {
        const StreamExceptionsGuard guard{ stream };
        return stream.tellp() >= 0;
    } catch ( ... ) {
        return false;
    }
}

} // namespace

CStdOutStream::CStdOutStream( std::ostream& stream ) noexcept
    : mStream{ stream }, mIsSeekable{ tells_position( stream ) }, mWritten{ 0 } {}

bool CStdOutStream::isSeekable() const noexcept {
    return mIsSeekable;
}

HRESULT CStdOutStream::Write( const void* data, UInt32 size, UInt32* processedSize ) noexcept {
    if ( processedSize != nullptr ) {
        *processedSize = 0;
    }
    try {
        const StreamExceptionsGuard guard{ mStream };
        mStream.write( static_cast< const char* >( data ), static_cast< std::streamsize >( size ) );
        // A failed write does not tell how many bytes got through, so the call reports 0 and
        // leaves mWritten as it was.
        if ( !mStream ) {
            return E_FAIL;
        }
    } catch ( ... ) {
        return E_FAIL;
    }
    // Counted for a seekable stream as well, although only the path without seeking reads it;
    // seeks never change it.
    mWritten += size;
    if ( processedSize != nullptr ) {
        *processedSize = size;
    }
    return S_OK;
}

// Goes to the end and back before reporting, so a Seek whose target is refused afterwards leaves
// the position unchanged.
HRESULT CStdOutStream::streamSize( std::uint64_t& size ) noexcept {
    const auto position = mStream.tellp();
    mStream.seekp( 0, std::ios::end );
    const auto end = mStream.tellp();
    mStream.seekp( position );
    if ( position < 0 || end < 0 || !mStream ) {
        mStream.clear();
        return E_FAIL;
    }
    size = static_cast< std::uint64_t >( end );
    return S_OK;
}

HRESULT CStdOutStream::seekStream( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept {
    // An earlier failed write would otherwise make tellp answer -1 here.
    mStream.clear();
    const auto current = mStream.tellp();
    if ( current < 0 ) {
        return E_FAIL;
    }
    std::uint64_t position = static_cast< std::uint64_t >( current );
    std::uint64_t size = 0;
    if ( seekOrigin == STREAM_SEEK_END && streamSize( size ) != S_OK ) {
        return E_FAIL;
    }
    const HRESULT result = seek_stream_position( position, size, offset, seekOrigin );
    if ( result != S_OK ) {
        return result;
    }
    mStream.seekp( static_cast< std::streamoff >( position ), std::ios::beg );
    if ( !mStream ) {
        mStream.clear();
        return E_FAIL;
    }
    if ( newPosition != nullptr ) {
        *newPosition = position;
    }
    return S_OK;
}

HRESULT CStdOutStream::seekWritten( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) const noexcept {
    std::uint64_t position = mWritten;
    // The bytes written serve as both the current position and the end, which are the same place
    // on a stream written front to back. After 500 bytes, a seek to 500 from the start succeeds
    // and one to 0 gives ESPIPE.
    const HRESULT result = seek_stream_position( position, mWritten, offset, seekOrigin );
    if ( result != S_OK ) {
        return result;
    }
    if ( position != mWritten ) {
        return hresult_from_errno( ESPIPE );
    }
    if ( newPosition != nullptr ) {
        *newPosition = position;
    }
    return S_OK;
}

HRESULT CStdOutStream::Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept {
    if ( !mIsSeekable ) {
        return seekWritten( offset, seekOrigin, newPosition );
    }
    try {
        const StreamExceptionsGuard guard{ mStream };
        return seekStream( offset, seekOrigin, newPosition );
    } catch ( ... ) {
        return E_FAIL;
    }
}

// The size compared is the measured end of a seekable stream, or mWritten for any other; a
// different one is refused with E_NOTIMPL or ESPIPE respectively.
HRESULT CStdOutStream::SetSize( UInt64 newSize ) noexcept {
    if ( !mIsSeekable ) {
        return newSize == mWritten ? S_OK : hresult_from_errno( ESPIPE );
    }
    try {
        const StreamExceptionsGuard guard{ mStream };
        mStream.clear();
        std::uint64_t size = 0;
        if ( streamSize( size ) != S_OK ) {
            return E_FAIL;
        }
        return newSize == size ? S_OK : E_NOTIMPL;
    } catch ( ... ) {
        return E_FAIL;
    }
}

} // namespace zolta
