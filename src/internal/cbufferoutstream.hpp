#ifndef ZOLTA_INTERNAL_CBUFFEROUTSTREAM_HPP
#define ZOLTA_INTERNAL_CBUFFEROUTSTREAM_HPP

#include "internal/comobject.hpp"
#include "zolta/zoltatypes.hpp"

#include <vector>

namespace zolta {

// Writes into the caller's byte buffer, which must outlive the stream (or its restart).
class CBufferOutStream final : public ComObject< IOutStream > {
  public:
    explicit CBufferOutStream( std::vector< byte_t >& buffer ) noexcept;

    // Writes from now on into another buffer, from its start.
    void restart( std::vector< byte_t >& buffer ) noexcept;

    HRESULT Write( const void* data, UInt32 size, UInt32* processedSize ) noexcept override;

    HRESULT Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept override;

    HRESULT SetSize( UInt64 newSize ) noexcept override;

  private:
    // Makes the pages up to the end of a write present ahead of it, with more of the room
    // reserved beyond it.
    void prefaultFor( std::size_t end ) noexcept;

    std::vector< byte_t >* mBuffer;
    std::uint64_t mPosition;
    std::size_t mReservedRoom;     // the buffer's capacity before the first write
    const byte_t* mPrefaultedData; // the room that mPrefaultedEnd counts in
    std::size_t mPrefaultedEnd;    // pages before this offset were made present
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_CBUFFEROUTSTREAM_HPP
