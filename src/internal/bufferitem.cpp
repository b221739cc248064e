#include "bufferitem.hpp"

#include "internal/cbufferinstream.hpp"

#include <sys/stat.h>

namespace zolta {

BufferItem::BufferItem( const std::vector< byte_t >& buffer, const tstring& name )
    : mBuffer{ buffer }, mName{ name }, mTime{ current_filetime() } {}

bool BufferItem::isDir() const {
    return false;
}

bool BufferItem::isSymLink() const {
    return false;
}

std::uint64_t BufferItem::size() const {
    return mBuffer.size();
}

tstring BufferItem::path() const {
    return mName;
}

std::uint32_t BufferItem::attributes() const {
    return posix_mode_to_attributes( S_IFREG | 0644 );
}

fs::path BufferItem::inArchivePath() const {
    return mName;
}

FILETIME BufferItem::creationTime() const {
    return mTime;
}

FILETIME BufferItem::lastAccessTime() const {
    return mTime;
}

FILETIME BufferItem::lastWriteTime() const {
    return mTime;
}

ComPtr< ISequentialInStream > BufferItem::openStream() const {
    return ComPtr< ISequentialInStream >{ make_com< CBufferInStream >( mBuffer ).get() };
}

} // namespace zolta
