/*
 * Acts as both an item and an iterator over an archive: incrementing moves the index, and each
 * property is fetched from the archive on demand. The archive pointer is not owned, so the archive
 * must outlive the offset.
 */
#include "zolta/zolarchiveitemoffset.hpp"

#include "zolta/zolinputarchive.hpp"

namespace zolta {

ZolArchiveItemOffset::ZolArchiveItemOffset( std::uint32_t itemIndex, const ZolInputArchive* archive ) noexcept
    : ZolArchiveItem{ itemIndex }, mArchive{ archive } {}

ZolPropVariant ZolArchiveItemOffset::itemProperty( ZolProperty property ) const {
    // Without an archive every property reads as an empty variant, which the base accessors turn
    // into their defaults.
    return mArchive != nullptr ? mArchive->itemProperty( mIndex, property ) : ZolPropVariant{};
}

ZolArchiveItemOffset& ZolArchiveItemOffset::operator++() noexcept {
    ++mIndex;
    return *this;
}

ZolArchiveItemOffset ZolArchiveItemOffset::operator++( int ) noexcept {
    ZolArchiveItemOffset previous{ *this };
    ++mIndex;
    return previous;
}

bool ZolArchiveItemOffset::operator==( const ZolArchiveItemOffset& other ) const noexcept {
    // Compares positions only; the archive pointers play no part.
    return mIndex == other.mIndex;
}

bool ZolArchiveItemOffset::operator!=( const ZolArchiveItemOffset& other ) const noexcept {
    return !( *this == other );
}

} // namespace zolta
