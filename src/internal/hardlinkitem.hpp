#ifndef ZOLTA_INTERNAL_HARDLINKITEM_HPP
#define ZOLTA_INTERNAL_HARDLINKITEM_HPP

#include "zolta/zolarchiveitemoffset.hpp"
#include "zolta/zolexception.hpp"
#include "zolta/zolinputarchive.hpp"
#include "zolta/zoltatypes.hpp"

#include <cstdint>

namespace zolta {

// The path of the item whose data a hard-link item stands for (a tar link holds none of its
// own); empty for any other item.
tstring hard_link_target( const ZolArchiveItem& item );

// The index of the item holding the data of the item at the index: the item itself, or the
// end of its chain of hard links. Throws ZolException when a link's target is not in the archive.
std::uint32_t data_item_index( const ZolInputArchive& archive, std::uint32_t index );

// The failure for a hard link whose target the archive does not hold.
ZolException missing_link_target( const tstring& linkPath, const tstring& targetPath );

} // namespace zolta

#endif // ZOLTA_INTERNAL_HARDLINKITEM_HPP
