#ifndef ZOLTA_INTERNAL_BUFFEREXTRACTCALLBACK_HPP
#define ZOLTA_INTERNAL_BUFFEREXTRACTCALLBACK_HPP

#include "internal/extractcallback.hpp"
#include "internal/hardlinkitem.hpp"

#include <map>
#include <vector>

namespace zolta {

// Extracts into memory: one item into the caller's buffer, or every file item into a map of
// buffers by item path. The data is gathered apart and reaches the caller's buffer or map only
// when the whole extraction succeeds; hard links in the map get the bytes of the entry they
// stand for, and of a path held several times the latest entry wins.
class BufferExtractCallback final : public ExtractCallback {
  public:
    BufferExtractCallback( const ZolInputArchive& archive, std::vector< byte_t >& buffer );

    BufferExtractCallback( const ZolInputArchive& archive, std::map< tstring, std::vector< byte_t > >& buffers );

  protected:
    ComPtr< ISequentialOutStream > itemStream( UInt32 index ) override;

    void finishExtraction( bool succeeded ) override;

  private:
    ComPtr< ISequentialOutStream > mappedItemStream( UInt32 index );

    void handBuffersOver();

    std::vector< byte_t >* mBuffer;
    std::map< tstring, std::vector< byte_t > >* mBuffers;
    std::vector< byte_t > mExtractedItem;
    HardLinkResolver mHardLinks;
    std::map< UInt32, std::vector< byte_t > > mItemData;  // by the index of the item holding it
    std::map< tstring, UInt32 > mDataIndices;              // item path to the index holding its data
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_BUFFEREXTRACTCALLBACK_HPP
