#include "internal/cbufferoutstream.hpp"

#include "internal/streamseek.hpp"

#include <algorithm>
#include <cstring>

namespace zolta {

CBufferOutStream::CBufferOutStream( std::vector< byte_t >& buffer ) noexcept : mBuffer{ buffer }, mPosition{ 0 } {}

HRESULT CBufferOutStream::Write( const void* data, UInt32 size, UInt32* processedSize ) noexcept {
    if ( processedSize != nullptr ) {
        *processedSize = 0;
    }
    if ( size == 0 ) {
        return S_OK;
    }
    if ( mPosition > mBuffer.max_size() - size ) {
        return E_OUTOFMEMORY;
    }
    try {
        const auto* bytes = static_cast< const byte_t* >( data );
        const auto position = static_cast< std::size_t >( mPosition );
        if ( position > mBuffer.size() ) {
            mBuffer.resize( position );
        }
        const std::size_t overwritten = std::min< std::size_t >( size, mBuffer.size() - position );
        if ( overwritten > 0 ) {
            std::memcpy( mBuffer.data() + position, bytes, overwritten );
        }
        mBuffer.insert( mBuffer.end(), bytes + overwritten, bytes + size );
    } catch ( ... ) {
        return E_OUTOFMEMORY;
    }
    mPosition += size;
    if ( processedSize != nullptr ) {
        *processedSize = size;
    }
    return S_OK;
}

HRESULT CBufferOutStream::Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept {
    const HRESULT result = seek_stream_position( mPosition, mBuffer.size(), offset, seekOrigin );
    if ( result == S_OK && newPosition != nullptr ) {
        *newPosition = mPosition;
    }
    return result;
}

HRESULT CBufferOutStream::SetSize( UInt64 newSize ) noexcept {
    if ( newSize > mBuffer.max_size() ) {
        return E_OUTOFMEMORY;
    }
    try {
        mBuffer.resize( static_cast< std::size_t >( newSize ) );
    } catch ( ... ) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace zolta
