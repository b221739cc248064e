#ifndef ZOLTA_INTERNAL_CBUFFERINSTREAM_HPP
#define ZOLTA_INTERNAL_CBUFFERINSTREAM_HPP

#include "internal/comobject.hpp"
#include "zolta/zoltatypes.hpp"

#include <vector>

namespace zolta {

// Reads the caller's byte buffer in place; the buffer must outlive the stream.
class CBufferInStream final : public ComObject< IInStream, IStreamGetSize > {
  public:
    explicit CBufferInStream( const std::vector< byte_t >& buffer ) noexcept;

    HRESULT Read( void* data, UInt32 size, UInt32* processedSize ) noexcept override;

    HRESULT Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept override;

    HRESULT GetSize( UInt64* size ) noexcept override;

  private:
    const std::vector< byte_t >& mBuffer;
    std::uint64_t mPosition;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_CBUFFERINSTREAM_HPP
