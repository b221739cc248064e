#ifndef ZOLTA_INTERNAL_STREAMEXTRACTCALLBACK_HPP
#define ZOLTA_INTERNAL_STREAMEXTRACTCALLBACK_HPP

#include "internal/extractcallback.hpp"

#include <ostream>

namespace zolta {

// Extracts one item into the caller's output stream.
class StreamExtractCallback final : public ExtractCallback {
  public:
    StreamExtractCallback( const ZolInputArchive& archive, std::ostream& stream );

  protected:
    ComPtr< ISequentialOutStream > itemStream( UInt32 index ) override;

  private:
    std::ostream& mStream;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_STREAMEXTRACTCALLBACK_HPP
