/*
 * Serves a byte vector as an input item; each openStream call makes a new reader, so readers do
 * not share a position.
 */
#include "bufferitem.hpp"

#include "internal/cbufferinstream.hpp"

namespace zolta {

BufferItem::BufferItem( const std::vector< byte_t >& buffer, const tstring& name )
    : NamedContentItem{ name }, mBuffer{ buffer } {}

std::uint64_t BufferItem::size() const {
    return mBuffer.size();
}

ComPtr< ISequentialInStream > BufferItem::openStream() const {
    return ComPtr< ISequentialInStream >{ make_com< CBufferInStream >( mBuffer ).get() };
}

} // namespace zolta
