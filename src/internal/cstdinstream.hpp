#ifndef ZOLTA_INTERNAL_CSTDINSTREAM_HPP
#define ZOLTA_INTERNAL_CSTDINSTREAM_HPP

#include "internal/comobject.hpp"

#include <istream>

namespace zolta {

// Reads the caller's input stream, which must outlive it and be seekable.
class CStdInStream final : public ComObject< IInStream, IStreamGetSize > {
  public:
    explicit CStdInStream( std::istream& stream ) noexcept;

    HRESULT Read( void* data, UInt32 size, UInt32* processedSize ) noexcept override;

    HRESULT Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept override;

    HRESULT GetSize( UInt64* size ) noexcept override;

  private:
    // The stream's current position, its state cleared first (a read to the end sets eof).
    bool currentPosition( std::uint64_t& position ) noexcept;

    std::istream& mStream;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_CSTDINSTREAM_HPP
