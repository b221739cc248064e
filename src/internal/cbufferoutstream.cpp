#include "internal/cbufferoutstream.hpp"

#include "internal/streamseek.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace zolta {

namespace {

// Below this a trap per page costs less than the call that spares them.
constexpr std::size_t kPrefaultMinimum = 64 * 1024;

// How far past a write the room reserved before the first write (the archive's word for the
// item's size) is made present too: engines write in pieces smaller than the minimum above,
// and a lying archive could make that room huge. Room that growing made is never made present
// beyond the write: most of it may stay unused.
constexpr std::size_t kPrefaultAhead = 1024 * 1024;

// Makes the whole pages of a large region about to be written present in one call, instead of
// one fault per page while copying: memory extraction writes every item into fresh memory. A
// hint only; it never changes the bytes.
void prefault_pages( byte_t* destination, std::size_t size ) noexcept {
#ifdef MADV_POPULATE_WRITE
    static const auto kPageSize = static_cast< std::uintptr_t >( ::sysconf( _SC_PAGESIZE ) );
    if ( size < kPrefaultMinimum || kPageSize == 0 || ( kPageSize & ( kPageSize - 1 ) ) != 0 ) {
        return;
    }
    const auto start = reinterpret_cast< std::uintptr_t >( destination );
    const std::uintptr_t first = ( start + kPageSize - 1 ) & ~( kPageSize - 1 );
    const std::uintptr_t last = ( start + size ) & ~( kPageSize - 1 );
    if ( last > first ) {
        ::madvise( reinterpret_cast< void* >( first ), last - first, MADV_POPULATE_WRITE );
    }
#else
    static_cast< void >( destination );
    static_cast< void >( size );
#endif
}

} // namespace

CBufferOutStream::CBufferOutStream( std::vector< byte_t >& buffer ) noexcept
    : mBuffer{ &buffer },
      mPosition{ 0 },
      mReservedRoom{ buffer.capacity() },
      mPrefaultedData{ nullptr },
      mPrefaultedEnd{ 0 } {}

void CBufferOutStream::restart( std::vector< byte_t >& buffer ) noexcept {
    mBuffer = &buffer;
    mPosition = 0;
    mReservedRoom = buffer.capacity();
    mPrefaultedData = nullptr;
    mPrefaultedEnd = 0;
}

void CBufferOutStream::prefaultFor( std::size_t end ) noexcept {
    if ( mBuffer->capacity() < kPrefaultMinimum ) {
        return;
    }
    if ( mPrefaultedData != mBuffer->data() ) { // new room: nothing of it made present yet
        mPrefaultedData = mBuffer->data();
        mPrefaultedEnd = 0;
    }
    if ( end <= mPrefaultedEnd ) {
        return;
    }
    const std::size_t start = std::max( mBuffer->size(), mPrefaultedEnd );
    const std::size_t reserved = std::min( mReservedRoom, mBuffer->capacity() );
    const std::size_t prefaultEnd = std::max( end, std::min( reserved, start + kPrefaultAhead ) );
    if ( prefaultEnd - start >= kPrefaultMinimum ) {
        prefault_pages( mBuffer->data() + start, prefaultEnd - start );
        mPrefaultedEnd = prefaultEnd;
    }
}

HRESULT CBufferOutStream::Write( const void* data, UInt32 size, UInt32* processedSize ) noexcept {
    if ( processedSize != nullptr ) {
        *processedSize = 0;
    }
    if ( size == 0 ) {
        return S_OK;
    }
    if ( mPosition > mBuffer->max_size() - size ) {
        return E_OUTOFMEMORY;
    }
    try {
        const auto* bytes = static_cast< const byte_t* >( data );
        const auto position = static_cast< std::size_t >( mPosition );
        const std::size_t end = position + size;
        if ( end > mBuffer->capacity() ) {
            mBuffer->reserve( std::max( end, std::min( mBuffer->max_size(), mBuffer->capacity() * 2 ) ) );
        }
        if ( position > mBuffer->size() ) {
            mBuffer->resize( position );
        }
        const std::size_t overwritten = std::min< std::size_t >( size, mBuffer->size() - position );
        if ( overwritten > 0 ) {
            std::memcpy( mBuffer->data() + position, bytes, overwritten );
        }
        if ( overwritten < size ) {
            prefaultFor( end );
            mBuffer->insert( mBuffer->end(), bytes + overwritten, bytes + size );
        }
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
    const HRESULT result = seek_stream_position( mPosition, mBuffer->size(), offset, seekOrigin );
    if ( result == S_OK && newPosition != nullptr ) {
        *newPosition = mPosition;
    }
    return result;
}

HRESULT CBufferOutStream::SetSize( UInt64 newSize ) noexcept {
    if ( newSize > mBuffer->max_size() ) {
        return E_OUTOFMEMORY;
    }
    try {
        mBuffer->resize( static_cast< std::size_t >( newSize ) );
    } catch ( ... ) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace zolta
