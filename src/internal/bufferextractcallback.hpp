#ifndef ZOLTA_INTERNAL_BUFFEREXTRACTCALLBACK_HPP
#define ZOLTA_INTERNAL_BUFFEREXTRACTCALLBACK_HPP

#include "internal/extractcallback.hpp"

#include <map>
#include <vector>

namespace zolta {

// Extracts into memory: one item into the caller's buffer, or every file item into a map of
// buffers by item path. The data is gathered apart and reaches the caller's buffer or map only
// when the whole extraction succeeds; hard links in the map get their target's bytes.
class BufferExtractCallback final : public ExtractCallback {
  public:
    BufferExtractCallback( const ZolInputArchive& archive, std::vector< byte_t >& buffer );

    BufferExtractCallback( const ZolInputArchive& archive, std::map< tstring, std::vector< byte_t > >& buffers );

  protected:
    ComPtr< ISequentialOutStream > itemStream( UInt32 index ) override;

    void finishExtraction( bool succeeded ) override;

  private:
    void fillHardLinks();

    std::vector< byte_t >* mBuffer;
    std::map< tstring, std::vector< byte_t > >* mBuffers;
    std::vector< byte_t > mExtractedItem;
    std::map< tstring, std::vector< byte_t > > mExtractedItems;
    std::map< tstring, tstring > mHardLinks; // link path to target path
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_BUFFEREXTRACTCALLBACK_HPP
