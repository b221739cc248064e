#include "internal/bufferextractcallback.hpp"

#include "internal/cbufferoutstream.hpp"
#include "zolta/zolarchiveitemoffset.hpp"

#include <limits>

namespace zolta {

namespace {

void prepare_buffer( std::vector< byte_t >& buffer, std::uint64_t size ) {
    buffer.clear();
    // The size is the archive's word: a hint, never trusted beyond what memory allows.
    if ( size <= static_cast< std::uint64_t >( std::numeric_limits< std::ptrdiff_t >::max() ) ) {
        try {
            buffer.reserve( static_cast< std::size_t >( size ) );
        } catch ( const std::bad_alloc& ) {
            // Grow while writing instead.
        } catch ( const std::length_error& ) {
        }
    }
}

ComPtr< ISequentialOutStream > buffer_stream( std::vector< byte_t >& buffer ) {
    return ComPtr< ISequentialOutStream >{ make_com< CBufferOutStream >( buffer ).get() };
}

} // namespace

BufferExtractCallback::BufferExtractCallback( const ZolInputArchive& archive, std::vector< byte_t >& buffer )
    : ExtractCallback{ archive }, mBuffer{ &buffer }, mBuffers{ nullptr } {}

BufferExtractCallback::BufferExtractCallback( const ZolInputArchive& archive,
                                              std::map< tstring, std::vector< byte_t > >& buffers )
    : ExtractCallback{ archive }, mBuffer{ nullptr }, mBuffers{ &buffers } {}

ComPtr< ISequentialOutStream > BufferExtractCallback::itemStream( UInt32 index ) {
    if ( mBuffers != nullptr ) {
        return mappedItemStream( index );
    }
    prepare_buffer( mExtractedItem, ZolArchiveItemOffset{ index, &inputArchive() }.size() );
    return buffer_stream( mExtractedItem );
}

ComPtr< ISequentialOutStream > BufferExtractCallback::mappedItemStream( UInt32 index ) {
    const ZolArchiveItemOffset item{ index, &inputArchive() };
    // Folders too, so that a link cannot stand for one.
    const auto dataIndex = mHardLinks.dataItemIndex( item );
    if ( item.isDir() ) {
        return {};
    }
    if ( !dataIndex ) {
        throw missing_link_target( item.path(), hard_link_target( item ) );
    }
    mDataIndices[ item.path() ] = *dataIndex;
    if ( *dataIndex != index ) {
        return {}; // a link holds no data of its own
    }
    std::vector< byte_t >& data = mItemData[ index ];
    prepare_buffer( data, item.size() );
    return buffer_stream( data );
}

void BufferExtractCallback::handBuffersOver() {
    std::map< UInt32, std::size_t > uses;
    for ( const auto& path : mDataIndices ) {
        ++uses[ path.second ];
    }
    for ( const auto& path : mDataIndices ) {
        std::vector< byte_t >& data = mItemData[ path.second ];
        if ( --uses[ path.second ] == 0 ) {
            ( *mBuffers )[ path.first ] = std::move( data ); // its last user
        } else {
            ( *mBuffers )[ path.first ] = data;
        }
    }
}

void BufferExtractCallback::finishExtraction( bool succeeded ) {
    // Nothing is handed back unless every item was extracted whole.
    if ( !succeeded ) {
        return;
    }
    if ( mBuffers == nullptr ) {
        *mBuffer = std::move( mExtractedItem );
        return;
    }
    handBuffersOver();
}

} // namespace zolta
