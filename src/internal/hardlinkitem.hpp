#ifndef ZOLTA_INTERNAL_HARDLINKITEM_HPP
#define ZOLTA_INTERNAL_HARDLINKITEM_HPP

#include "zolta/zolarchiveitemoffset.hpp"
#include "zolta/zolexception.hpp"
#include "zolta/zolinputarchive.hpp"
#include "zolta/zoltatypes.hpp"

#include <cstdint>
#include <map>
#include <optional>

namespace zolta {

// The path of the item whose data a hard-link item stands for (a tar link holds none of its
// own); empty for any other item.
tstring hard_link_target( const ZolArchiveItem& item );

// The form in which item paths and link targets are compared: archivers spell one path as
// "./a//b" or "a/b", so "." components and empty ones (repeated or trailing separators) are
// dropped. A leading "/" and ".." components stay: they name other places.
tstring normal_item_path( const tstring& path );

// Follows the items of an archive in index order and tells which item holds each one's data.
// A hard link stands for the latest entry of its target's path before it, as extraction into
// a folder leaves it: an entry written again later does not change what an earlier link holds.
// Until the first link it keeps nothing (most archives hold none); that link makes it read the
// items before it from the archive.
class HardLinkResolver final {
  public:
    explicit HardLinkResolver( const ZolInputArchive& archive ) noexcept;

    // Takes the next item of the archive (past every item taken before) and returns the index
    // of the item holding its data: the item itself, or for a link what its target stands for;
    // none for a link whose target has no file entry before it.
    std::optional< std::uint32_t > dataItemIndex( const ZolArchiveItem& item );

  private:
    std::optional< std::uint32_t > follow( const ZolArchiveItem& item, const tstring& target );

    const ZolInputArchive& mArchive;
    bool mFollowing = false;                        // since the first link
    std::map< tstring, std::uint32_t > mLatestData; // normal path to the data of its latest file entry
};

// The index of the item holding the data of the item at the index (the item itself unless it
// is a hard link). Throws ZolException when a link's target has no file entry before it.
std::uint32_t data_item_index( const ZolInputArchive& archive, std::uint32_t index );

// The failure for a hard link whose target the archive does not hold before it.
ZolException missing_link_target( const tstring& linkPath, const tstring& targetPath );

} // namespace zolta

#endif // ZOLTA_INTERNAL_HARDLINKITEM_HPP
