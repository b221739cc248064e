#ifndef ZOLTA_INTERNAL_CSTDOUTSTREAM_HPP
#define ZOLTA_INTERNAL_CSTDOUTSTREAM_HPP

#include "internal/comobject.hpp"

#include <ostream>

namespace zolta {

// Writes into the caller's output stream, which must outlive it.
class CStdOutStream final : public ComObject< IOutStream > {
  public:
    explicit CStdOutStream( std::ostream& stream ) noexcept;

    HRESULT Write( const void* data, UInt32 size, UInt32* processedSize ) noexcept override;

    HRESULT Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept override;

    // A standard stream cannot be cut; only its current size is accepted.
    HRESULT SetSize( UInt64 newSize ) noexcept override;

  private:
    HRESULT streamSize( std::uint64_t& size ) noexcept;

    std::ostream& mStream;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_CSTDOUTSTREAM_HPP
