/*
 * Reads a byte vector through a position that Read advances and Seek moves, taking the vector's
 * size afresh on each call.
 */
#include "internal/cbufferinstream.hpp"

#include "internal/streamseek.hpp"

#include <algorithm>
#include <cstring>

namespace zolta {

CBufferInStream::CBufferInStream( const std::vector< byte_t >& buffer ) noexcept : mBuffer{ buffer }, mPosition{ 0 } {}

HRESULT CBufferInStream::Read( void* data, UInt32 size, UInt32* processedSize ) noexcept {
    // A position at or past the end gives 0 here, where the plain unsigned subtraction would wrap.
    // With 10 bytes and position 8, a request for 5 copies 2.
    const std::uint64_t available = mPosition < mBuffer.size() ? mBuffer.size() - mPosition : 0;
    const auto count = static_cast< UInt32 >( std::min< std::uint64_t >( size, available ) );
    if ( count > 0 ) {
        std::memcpy( data, mBuffer.data() + mPosition, count );
        mPosition += count;
    }
    if ( processedSize != nullptr ) {
        *processedSize = count;
    }
    // The end of the data is no error: the caller learns of it from a count of 0.
    return S_OK;
}

HRESULT CBufferInStream::Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept {
    const HRESULT result = seek_stream_position( mPosition, mBuffer.size(), offset, seekOrigin );
    if ( result == S_OK && newPosition != nullptr ) {
        *newPosition = mPosition;
    }
    return result;
}

HRESULT CBufferInStream::GetSize( UInt64* size ) noexcept {
    if ( size == nullptr ) {
        return E_POINTER;
    }
    *size = mBuffer.size();
    return S_OK;
}

} // namespace zolta
