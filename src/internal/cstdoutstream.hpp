#ifndef ZOLTA_INTERNAL_CSTDOUTSTREAM_HPP
#define ZOLTA_INTERNAL_CSTDOUTSTREAM_HPP

#include "internal/comobject.hpp"

#include <cstdint>
#include <ostream>

namespace zolta {

// Writes into the caller's output stream, which must outlive it. A stream that cannot seek (a
// pipe) is written front to back: position queries are answered from the bytes written, and any
// move elsewhere fails.
class CStdOutStream final : public ComObject< IOutStream > {
  public:
    explicit CStdOutStream( std::ostream& stream ) noexcept;

    // Whether the stream told its position when the adapter was made.
    bool isSeekable() const noexcept;

    HRESULT Write( const void* data, UInt32 size, UInt32* processedSize ) noexcept override;

    HRESULT Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept override;

    // A standard stream cannot be cut; only its current size is accepted.
    HRESULT SetSize( UInt64 newSize ) noexcept override;

  private:
    HRESULT streamSize( std::uint64_t& size ) noexcept;
    HRESULT seekStream( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept;
    HRESULT seekWritten( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) const noexcept;

    std::ostream& mStream;
    bool mIsSeekable;
    std::uint64_t mWritten;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_CSTDOUTSTREAM_HPP
