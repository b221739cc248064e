#ifndef ZOLTA_INTERNAL_BUFFEREXTRACTCALLBACK_HPP
#define ZOLTA_INTERNAL_BUFFEREXTRACTCALLBACK_HPP

#include "internal/cbufferoutstream.hpp"
#include "internal/extractcallback.hpp"
#include "internal/hardlinkitem.hpp"

#include <deque>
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
    using Buffers = std::map< tstring, std::vector< byte_t > >;

    ComPtr< ISequentialOutStream > mappedItemStream( UInt32 index );

    // The buffer of a file item that holds its own data and comes after every staged path.
    std::vector< byte_t >& stagedItemData( tstring path, UInt32 index );

    // Leaves staging: the staged items join the paths and buffers kept by index, their buffers
    // staying where they are.
    void stopStaging();

    // Keeps the path of a file item, in index order, with the index of the item holding its data.
    void keepPath( tstring path, UInt32 dataIndex );

    // Puts the kept paths in the caller's map order, each once.
    void sortPaths();

    void handStagedOver();

    void handBuffersOver();

    // A stream writing into the buffer.
    ComPtr< ISequentialOutStream > streamInto( std::vector< byte_t >& buffer );

    // The buffer of the item at the index, made empty when new.
    std::vector< byte_t >& newItemData( UInt32 index );

    // The buffer made for the item at the index (an empty one if none was).
    std::vector< byte_t >& itemData( UInt32 index );

    std::vector< byte_t >* mBuffer;
    Buffers* mBuffers;
    std::vector< byte_t > mExtractedItem;
    HardLinkResolver mHardLinks;
    // While every file item holds its own data and comes after the one before in path order, as
    // in most archives, each one's buffer is made in a node of a map like the caller's, which is
    // handed over whole.
    bool mStaging = true;
    Buffers mStaged;
    std::vector< UInt32 > mStagedIndices;             // of the staged items, in order
    std::vector< std::vector< byte_t >* > mStagedData; // their buffers, once staging stopped
    // Past staging, the buffers by the index of the item holding them. The engine asks for the
    // items in index order: each new buffer goes at the end of the deque, which keeps the others
    // in place; a buffer asked out of that order goes to the map.
    std::deque< std::pair< UInt32, std::vector< byte_t > > > mItemData;
    std::map< UInt32, std::vector< byte_t > > mOtherItemData;
    std::vector< std::pair< tstring, UInt32 > > mPaths; // item path, index holding its data
    bool mPathsInOrder = true;                           // strictly ascending: no path twice
    ComPtr< CBufferOutStream > mStream; // the latest item's
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_BUFFEREXTRACTCALLBACK_HPP
