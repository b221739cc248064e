#include "stdinputitem.hpp"

#include "internal/cstdinstream.hpp"

#include <sys/stat.h>

namespace zolta {

StdInputItem::StdInputItem( std::istream& stream, const tstring& name )
    : mStream{ stream }, mName{ name }, mTime{ current_filetime() } {}

bool StdInputItem::isDir() const {
    return false;
}

bool StdInputItem::isSymLink() const {
    return false;
}

std::uint64_t StdInputItem::size() const {
    const auto state = mStream.rdstate();
    mStream.clear();
    std::uint64_t result = 0;
    const auto position = mStream.tellg();
    if ( position != std::istream::pos_type( -1 ) ) {
        mStream.seekg( 0, std::ios::end );
        const auto end = mStream.tellg();
        if ( end != std::istream::pos_type( -1 ) && end > position ) {
            result = static_cast< std::uint64_t >( end - position );
        }
        mStream.clear();
        mStream.seekg( position );
    }
    mStream.clear( state );
    return result;
}

tstring StdInputItem::path() const {
    return mName;
}

std::uint32_t StdInputItem::attributes() const {
    return posix_mode_to_attributes( S_IFREG | 0644 );
}

fs::path StdInputItem::inArchivePath() const {
    return mName;
}

FILETIME StdInputItem::creationTime() const {
    return mTime;
}

FILETIME StdInputItem::lastAccessTime() const {
    return mTime;
}

FILETIME StdInputItem::lastWriteTime() const {
    return mTime;
}

ComPtr< ISequentialInStream > StdInputItem::openStream() const {
    return ComPtr< ISequentialInStream >{ make_com< CStdInStream >( mStream ).get() };
}

} // namespace zolta
