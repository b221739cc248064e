#ifndef ZOLTA_INTERNAL_HARDLINKITEM_HPP
#define ZOLTA_INTERNAL_HARDLINKITEM_HPP

#include "zolta/zolexception.hpp"
#include "zolta/zolinputarchive.hpp"
#include "zolta/zoltatypes.hpp"

#include <cstdint>
#include <map>
#include <optional>

namespace zolta {

// What link resolution and extraction into memory need of an item.
struct ItemFacts {
    std::uint32_t index = 0;
    bool isDir = false;
    std::uint64_t size = 0;
    tstring path;       // as ZolArchiveItem::path() gives it
    tstring linkTarget; // the path of the item whose data a hard link stands for (a tar link
                        // holds none of its own); empty for any other item
};

// Each property read once, straight from the engine (see read_item_property): under the
// archive's lock or inside its engine callbacks, with an index known to be valid.
ItemFacts read_item_facts( const ZolInputArchive& archive, std::uint32_t index );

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
    std::optional< std::uint32_t > dataItemIndex( const ItemFacts& item );

  private:
    std::optional< std::uint32_t > follow( const ItemFacts& item );

    const ZolInputArchive& mArchive;
    bool mFollowing = false;                        // since the first link
    std::map< tstring, std::uint32_t > mLatestData; // normal path to the data of its latest file entry
};

// The index of the item holding the data of the item at the index (the item itself unless it
// is a hard link), under the archive's lock with a valid index. Throws ZolException when a
// link's target has no file entry before it.
std::uint32_t data_item_index( const ZolInputArchive& archive, std::uint32_t index );

// The failure for a hard link whose target the archive does not hold before it.
ZolException missing_link_target( const tstring& linkPath, const tstring& targetPath );

} // namespace zolta

#endif // ZOLTA_INTERNAL_HARDLINKITEM_HPP
