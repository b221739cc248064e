#ifndef ZOLTA_INTERNAL_BUFFEREXTRACTCALLBACK_HPP
#define ZOLTA_INTERNAL_BUFFEREXTRACTCALLBACK_HPP

#include "internal/extractcallback.hpp"

#include <map>
#include <vector>

namespace zolta {

// Extracts into memory: one item into the caller's buffer, or every file item into a map of
// buffers by item path. Buffers are sized to the items beforehand, so nothing grows twice.
class BufferExtractCallback final : public ExtractCallback {
  public:
    BufferExtractCallback( const ZolInputArchive& archive, std::vector< byte_t >& buffer );

    BufferExtractCallback( const ZolInputArchive& archive, std::map< tstring, std::vector< byte_t > >& buffers );

  protected:
    ComPtr< ISequentialOutStream > itemStream( UInt32 index ) override;

    void finishItem( bool succeeded ) override;

  private:
    std::vector< byte_t >* mBuffer;
    std::map< tstring, std::vector< byte_t > >* mBuffers;
    tstring mCurrentPath;
    bool mCurrentInMap;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_BUFFEREXTRACTCALLBACK_HPP
