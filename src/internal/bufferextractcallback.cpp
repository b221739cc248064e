#include "internal/bufferextractcallback.hpp"

#include "zolta/zolarchiveitemoffset.hpp"

#include <algorithm>
#include <iterator>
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
    : ExtractCallback{ archive }, mBuffer{ &buffer }, mBuffers{ nullptr }, mHardLinks{ archive } {}

BufferExtractCallback::BufferExtractCallback( const ZolInputArchive& archive,
                                              std::map< tstring, std::vector< byte_t > >& buffers )
    : ExtractCallback{ archive }, mBuffer{ nullptr }, mBuffers{ &buffers }, mHardLinks{ archive } {
    mStagedIndices.reserve( archive.itemsCount() );
}

ComPtr< ISequentialOutStream > BufferExtractCallback::itemStream( UInt32 index ) {
    if ( mBuffers != nullptr ) {
        return mappedItemStream( index );
    }
    prepare_buffer( mExtractedItem, ZolArchiveItemOffset{ index, &inputArchive() }.size() );
    return streamInto( mExtractedItem );
}

ComPtr< ISequentialOutStream > BufferExtractCallback::mappedItemStream( UInt32 index ) {
    ItemFacts item = read_item_facts( inputArchive(), index );
    // Folders too, so that a link cannot stand for one.
    const auto dataIndex = mHardLinks.dataItemIndex( item );
    if ( item.isDir ) {
        return {};
    }
    if ( !dataIndex ) {
        throw missing_link_target( item.path, item.linkTarget );
    }
    const bool ownData = *dataIndex == index;
    const bool followsStaged =
        mStaged.empty() || ( mStagedIndices.back() < index && mStaged.rbegin()->first < item.path );
    if ( mStaging && ownData && followsStaged ) {
        std::vector< byte_t >& data = stagedItemData( std::move( item.path ), index );
        prepare_buffer( data, item.size );
        return streamInto( data );
    }
    if ( mStaging ) {
        stopStaging();
    }
    keepPath( std::move( item.path ), *dataIndex );
    if ( !ownData ) {
        return {}; // a link holds no data of its own
    }
    std::vector< byte_t >& data = newItemData( index );
    prepare_buffer( data, item.size );
    return streamInto( data );
}

std::vector< byte_t >& BufferExtractCallback::stagedItemData( tstring path, UInt32 index ) {
    const auto node = mStaged.emplace_hint( mStaged.end(), std::move( path ), std::vector< byte_t >{} );
    mStagedIndices.push_back( index );
    return node->second;
}

void BufferExtractCallback::stopStaging() {
    mStaging = false;
    mPaths.reserve( mStaged.size() );
    mStagedData.reserve( mStaged.size() );
    auto index = mStagedIndices.begin();
    for ( auto& staged : mStaged ) {
        mPaths.emplace_back( staged.first, *index++ );
        mStagedData.push_back( &staged.second );
    }
}

void BufferExtractCallback::keepPath( tstring path, UInt32 dataIndex ) {
    // Archives mostly list their items in path order: then the list is already the map's order.
    if ( !mPaths.empty() && !( mPaths.back().first < path ) ) {
        mPathsInOrder = false;
    }
    mPaths.emplace_back( std::move( path ), dataIndex );
}

void BufferExtractCallback::sortPaths() {
    if ( mPathsInOrder ) {
        return;
    }
    // In path order, of a path held several times only its latest entry.
    std::stable_sort( mPaths.begin(), mPaths.end(),
                      []( const auto& first, const auto& second ) { return first.first < second.first; } );
    auto kept = mPaths.begin();
    for ( auto next = mPaths.begin(); next != mPaths.end(); ++next ) {
        if ( next + 1 != mPaths.end() && next->first == ( next + 1 )->first ) {
            continue;
        }
        if ( kept != next ) {
            *kept = std::move( *next );
        }
        ++kept;
    }
    mPaths.erase( kept, mPaths.end() );
    mPathsInOrder = true;
}

void BufferExtractCallback::handStagedOver() {
    if ( mBuffers->empty() ) {
        mBuffers->swap( mStaged );
        return;
    }
    // The nodes themselves move; a path the caller's map holds already gets the new bytes.
    while ( !mStaged.empty() ) {
        auto result = mBuffers->insert( mStaged.extract( mStaged.begin() ) );
        if ( !result.inserted ) {
            result.position->second = std::move( result.node.mapped() );
        }
    }
}

void BufferExtractCallback::handBuffersOver() {
    sortPaths();
    // How many paths use each item's data, by item index.
    UInt32 largestIndex = 0;
    for ( const auto& path : mPaths ) {
        largestIndex = std::max( largestIndex, path.second );
    }
    std::vector< std::size_t > uses( static_cast< std::size_t >( largestIndex ) + 1 );
    for ( const auto& path : mPaths ) {
        ++uses[ path.second ];
    }
    // Each item's buffer by its index, found once for all the paths that use it.
    std::vector< std::vector< byte_t >* > dataOfIndex( uses.size(), nullptr );
    for ( std::size_t staged = 0; staged < mStagedData.size(); ++staged ) {
        dataOfIndex[ mStagedIndices[ staged ] ] = mStagedData[ staged ];
    }
    for ( auto& data : mItemData ) {
        if ( data.first < dataOfIndex.size() ) {
            dataOfIndex[ data.first ] = &data.second;
        }
    }
    // The paths come in order: each one goes next to the one before in the caller's map, at its
    // end when they all come after what the map held (always for an empty map).
    const bool appending =
        mBuffers->empty() || ( !mPaths.empty() && mBuffers->rbegin()->first < mPaths.front().first );
    auto hint = appending ? mBuffers->end() : mBuffers->begin();
    for ( auto& path : mPaths ) {
        std::vector< byte_t >& data =
            dataOfIndex[ path.second ] != nullptr ? *dataOfIndex[ path.second ] : itemData( path.second );
        const bool lastUser = --uses[ path.second ] == 0;
        const auto placed = lastUser ? mBuffers->insert_or_assign( hint, std::move( path.first ), std::move( data ) )
                                     : mBuffers->insert_or_assign( hint, std::move( path.first ), data );
        if ( !appending ) {
            hint = std::next( placed );
        }
    }
}

std::vector< byte_t >& BufferExtractCallback::newItemData( UInt32 index ) {
    if ( mItemData.empty() || mItemData.back().first < index ) {
        return mItemData.emplace_back( index, std::vector< byte_t >{} ).second;
    }
    return itemData( index );
}

std::vector< byte_t >& BufferExtractCallback::itemData( UInt32 index ) {
    const auto staged = std::lower_bound( mStagedIndices.begin(), mStagedIndices.end(), index );
    if ( staged != mStagedIndices.end() && *staged == index && !mStagedData.empty() ) {
        return *mStagedData[ static_cast< std::size_t >( staged - mStagedIndices.begin() ) ];
    }
    const auto found = std::lower_bound( mItemData.begin(), mItemData.end(), index,
                                         []( const auto& data, UInt32 wanted ) { return data.first < wanted; } );
    if ( found != mItemData.end() && found->first == index ) {
        return found->second;
    }
    return mOtherItemData[ index ];
}

ComPtr< ISequentialOutStream > BufferExtractCallback::streamInto( std::vector< byte_t >& buffer ) {
    // The engine lets go of an item's stream before it turns to the next: one object serves all.
    if ( mStream && mStream->isSoleReference() ) {
        mStream->restart( buffer );
    } else {
        mStream = make_com< CBufferOutStream >( buffer );
    }
    return ComPtr< ISequentialOutStream >{ mStream.get() };
}

void BufferExtractCallback::finishExtraction( bool succeeded ) {
    // Nothing is handed back unless every item was extracted whole.
    if ( !succeeded ) {
        return;
    }
    if ( mBuffers == nullptr ) {
        *mBuffer = std::move( mExtractedItem );
    } else if ( mStaging ) {
        handStagedOver();
    } else {
        handBuffersOver();
    }
}

} // namespace zolta
