#include "internal/bufferextractcallback.hpp"

#include "internal/cbufferoutstream.hpp"
#include "internal/hardlinkitem.hpp"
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
    const ZolArchiveItemOffset item{ index, &inputArchive() };
    if ( mBuffers == nullptr ) {
        prepare_buffer( mExtractedItem, item.size() );
        return buffer_stream( mExtractedItem );
    }
    if ( item.isDir() ) {
        return {};
    }
    const tstring path = item.path();
    const tstring linkTarget = hard_link_target( item );
    if ( linkTarget.empty() ) {
        mHardLinks.erase( path ); // a later entry of the same path wins
    } else {
        mHardLinks[ path ] = linkTarget;
    }
    std::vector< byte_t >& target = mExtractedItems[ path ];
    prepare_buffer( target, item.size() );
    return buffer_stream( target );
}

void BufferExtractCallback::fillHardLinks() {
    for ( const auto& link : mHardLinks ) {
        tstring targetPath = link.second;
        // A chain longer than the links themselves loops.
        for ( std::size_t hops = 0; hops < mHardLinks.size(); ++hops ) {
            const auto next = mHardLinks.find( targetPath );
            if ( next == mHardLinks.end() ) {
                break;
            }
            targetPath = next->second;
        }
        const auto target = mExtractedItems.find( targetPath );
        if ( mHardLinks.count( targetPath ) != 0 || target == mExtractedItems.end() ) {
            throw missing_link_target( link.first, link.second );
        }
        mExtractedItems[ link.first ] = target->second;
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
    fillHardLinks();
    for ( auto& item : mExtractedItems ) {
        ( *mBuffers )[ item.first ] = std::move( item.second );
    }
}

} // namespace zolta
