#ifndef ZOLTA_INTERNAL_CSTDINSTREAM_HPP
#define ZOLTA_INTERNAL_CSTDINSTREAM_HPP

#include "internal/comobject.hpp"

#include <cstdint>
#include <istream>

namespace zolta {

// Reads the caller's input stream, which must outlive it and be seekable. It works whatever
// exceptions the caller enabled on the stream (the mask is put back after each call), and a
// seek beyond the end succeeds as it does on a file, reads there giving nothing.
class CStdInStream final : public ComObject< IInStream, IStreamGetSize > {
  public:
    explicit CStdInStream( std::istream& stream ) noexcept;

    HRESULT Read( void* data, UInt32 size, UInt32* processedSize ) noexcept override;

    HRESULT Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept override;

    HRESULT GetSize( UInt64* size ) noexcept override;

  private:
    // The position the engine is at: the stream's own (its state cleared first, as a read to
    // the end sets eof), or the one beyond the end that the last seek asked for.
    bool currentPosition( std::uint64_t& position ) noexcept;

    bool streamSize( std::uint64_t& size ) noexcept;

    bool moveTo( std::uint64_t position ) noexcept;

    std::istream& mStream;
    bool mIsPastEnd;
    std::uint64_t mPastEndPosition;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_CSTDINSTREAM_HPP
