#include "internal/cstdoutstream.hpp"

#include "internal/streamseek.hpp"

namespace zolta {

CStdOutStream::CStdOutStream( std::ostream& stream ) noexcept : mStream{ stream } {}

HRESULT CStdOutStream::Write( const void* data, UInt32 size, UInt32* processedSize ) noexcept {
    if ( processedSize != nullptr ) {
        *processedSize = 0;
    }
    try {
        mStream.write( static_cast< const char* >( data ), static_cast< std::streamsize >( size ) );
        if ( !mStream ) {
            return E_FAIL;
        }
    } catch ( ... ) {
        return E_FAIL;
    }
    if ( processedSize != nullptr ) {
        *processedSize = size;
    }
    return S_OK;
}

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

HRESULT CStdOutStream::Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept {
    try {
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
    } catch ( ... ) {
        return E_FAIL;
    }
}

HRESULT CStdOutStream::SetSize( UInt64 newSize ) noexcept {
    try {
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
