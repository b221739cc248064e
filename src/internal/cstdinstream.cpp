#include "internal/cstdinstream.hpp"

#include "internal/streamseek.hpp"

namespace zolta {

CStdInStream::CStdInStream( std::istream& stream ) noexcept : mStream{ stream } {}

HRESULT CStdInStream::Read( void* data, UInt32 size, UInt32* processedSize ) noexcept {
    if ( processedSize != nullptr ) {
        *processedSize = 0;
    }
    try {
        mStream.read( static_cast< char* >( data ), static_cast< std::streamsize >( size ) );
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
    mStream.clear();
    const auto streamPosition = mStream.tellg();
    if ( streamPosition < 0 ) {
        return false;
    }
    position = static_cast< std::uint64_t >( streamPosition );
    return true;
}

HRESULT CStdInStream::Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept {
    try {
        std::uint64_t position = 0;
        std::uint64_t size = 0;
        if ( !currentPosition( position ) || ( seekOrigin == STREAM_SEEK_END && GetSize( &size ) != S_OK ) ) {
            return E_FAIL;
        }
        const HRESULT result = seek_stream_position( position, size, offset, seekOrigin );
        if ( result != S_OK ) {
            return result;
        }
        mStream.seekg( static_cast< std::streamoff >( position ), std::ios::beg );
        if ( mStream.fail() ) {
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

HRESULT CStdInStream::GetSize( UInt64* size ) noexcept {
    if ( size == nullptr ) {
        return E_POINTER;
    }
    try {
        std::uint64_t position = 0;
        if ( !currentPosition( position ) ) {
            return E_FAIL;
        }
        mStream.seekg( 0, std::ios::end );
        const auto end = mStream.tellg();
        mStream.seekg( static_cast< std::streamoff >( position ), std::ios::beg );
        if ( end < 0 || mStream.fail() ) {
            mStream.clear();
            return E_FAIL;
        }
        *size = static_cast< UInt64 >( end );
        return S_OK;
    } catch ( ... ) {
        return E_FAIL;
    }
}

} // namespace zolta
