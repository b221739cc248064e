/*
 * Adapts a standard input stream to the engine's stream calls, turning stream failures and
 * exceptions into HRESULTs. A position past the end that the stream itself refuses is kept in
 * mIsPastEnd and mPastEndPosition; while that flag is set the stream rests at its end and Read
 * gives nothing. Seek and GetSize are both built from currentPosition, streamSize and moveTo.
 * Measuring the size moves the stream, so both have to put it somewhere definite afterwards.
 */
#include "internal/cstdinstream.hpp"

#include "internal/streamexceptionsguard.hpp"
#include "internal/streamseek.hpp"

namespace zolta {

CStdInStream::CStdInStream( std::istream& stream ) noexcept
    : mStream{ stream }, mIsPastEnd{ false }, mPastEndPosition{ 0 } {}

HRESULT CStdInStream::Read( void* data, UInt32 size, UInt32* processedSize ) noexcept {
    if ( processedSize != nullptr ) {
        *processedSize = 0;
    }
    if ( mIsPastEnd || size == 0 ) {
        return S_OK;
    }
    try {
        const StreamExceptionsGuard guard{ mStream };
        mStream.read( static_cast< char* >( data ), static_cast< std::streamsize >( size ) );
        // A read that reaches the end sets eofbit and failbit too, so only badbit counts as an
        // error. With 10 bytes left and 64 asked for, the call returns S_OK and reports 10; the
        // next one extracts nothing and reports 0.
        if ( mStream.bad() ) {
            return E_FAIL;
        }
        if ( processedSize != nullptr ) {
            *processedSize = static_cast< UInt32 >( mStream.gcount() );
        }
        return S_OK;
    } catch ( ... ) {
        return E_FAIL;
    }
}

bool CStdInStream::currentPosition( std::uint64_t& position ) noexcept {
    if ( mIsPastEnd ) {
        position = mPastEndPosition;
        return true;
    }
    mStream.clear();
    const auto streamPosition = mStream.tellg();
    if ( streamPosition < 0 ) {
        return false;
    }
    position = static_cast< std::uint64_t >( streamPosition );
    return true;
}

// On success the stream is left at its end, and the caller has to move it back if the old position
// still matters.
bool CStdInStream::streamSize( std::uint64_t& size ) noexcept {
    mStream.clear();
    mStream.seekg( 0, std::ios::end );
    const auto end = mStream.tellg();
    if ( end < 0 || mStream.fail() ) {
        mStream.clear();
        return false;
    }
    size = static_cast< std::uint64_t >( end );
    return true;
}

bool CStdInStream::moveTo( std::uint64_t position ) noexcept {
    mStream.clear();
    mStream.seekg( static_cast< std::streamoff >( position ), std::ios::beg );
    if ( !mStream.fail() ) {
        // The stream's own position is valid again, so the remembered one must no longer override
        // it.
        mIsPastEnd = false;
        return true;
    }
    // Some streams refuse a position past their end (a string stream does): stay at the end,
    // where reads give nothing, as they would there.
    std::uint64_t size = 0;
    // Only a target past the end may be remembered. With a size of 100, a refused seek to 100 is a
    // failure, while one to 101 is kept as a position.
    if ( !streamSize( size ) || position <= size ) {
        return false;
    }
    mIsPastEnd = true;
    mPastEndPosition = position;
    return true;
}

HRESULT CStdInStream::Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept {
    try {
        const StreamExceptionsGuard guard{ mStream };
        std::uint64_t position = 0;
        std::uint64_t size = 0;
        // The size is measured for STREAM_SEEK_END alone, as measuring moves the stream; for the
        // other origins it stays 0.
        if ( !currentPosition( position ) || ( seekOrigin == STREAM_SEEK_END && !streamSize( size ) ) ) {
            return E_FAIL;
        }
        const std::uint64_t previous = position;
        const HRESULT result = seek_stream_position( position, size, offset, seekOrigin );
        if ( result != S_OK ) {
            if ( seekOrigin == STREAM_SEEK_END && !mIsPastEnd ) {
                moveTo( previous );  // back from where the size query left the stream
            }
            return result;
        }
        if ( !moveTo( position ) ) {
            return E_FAIL;
        }
        if ( newPosition != nullptr ) {
            *newPosition = position;
        }
        return S_OK;
    } catch ( ... ) {
        return E_FAIL;
    }
}

HRESULT CStdInStream::GetSize( UInt64* size ) noexcept {
    if ( size == nullptr ) {
        return E_POINTER;
    }
    try {
        const StreamExceptionsGuard guard{ mStream };
        std::uint64_t position = 0;
        std::uint64_t end = 0;
        if ( !currentPosition( position ) || !streamSize( end ) ) {
            return E_FAIL;
        }
        // A remembered position needs no restoring: it is held outside the stream, which belongs
        // at its end in that state.
        if ( !mIsPastEnd && !moveTo( position ) ) {
            return E_FAIL;
        }
        *size = static_cast< UInt64 >( end );
        return S_OK;
    } catch ( ... ) {
        return E_FAIL;
    }
}

} // namespace zolta
