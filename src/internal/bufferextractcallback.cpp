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

} // namespace

BufferExtractCallback::BufferExtractCallback( const ZolInputArchive& archive, std::vector< byte_t >& buffer )
    : ExtractCallback{ archive }, mBuffer{ &buffer }, mBuffers{ nullptr }, mCurrentInMap{ false } {}

BufferExtractCallback::BufferExtractCallback( const ZolInputArchive& archive,
                                              std::map< tstring, std::vector< byte_t > >& buffers )
    : ExtractCallback{ archive }, mBuffer{ nullptr }, mBuffers{ &buffers }, mCurrentInMap{ false } {}

ComPtr< ISequentialOutStream > BufferExtractCallback::itemStream( UInt32 index ) {
    const ZolArchiveItemOffset item{ index, &inputArchive() };
    mCurrentInMap = false;
    std::vector< byte_t >* target = mBuffer;
    if ( mBuffers != nullptr ) {
        if ( item.isDir() ) {
            return {};
        }
        mCurrentPath = item.path();
        target = &( *mBuffers )[ mCurrentPath ];
        mCurrentInMap = true;
    }
    prepare_buffer( *target, item.size() );
    return ComPtr< ISequentialOutStream >{ make_com< CBufferOutStream >( *target ).get() };
}

void BufferExtractCallback::finishItem( bool succeeded ) {
    // Nothing is handed back that was not extracted whole.
    if ( !succeeded && mCurrentInMap ) {
        mBuffers->erase( mCurrentPath );
    } else if ( !succeeded && mBuffer != nullptr ) {
        mBuffer->clear();
    }
    mCurrentInMap = false;
}

} // namespace zolta
