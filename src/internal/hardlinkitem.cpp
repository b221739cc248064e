#include "internal/hardlinkitem.hpp"

#include "zolta/zolerrorcode.hpp"
#include "zolta/zolexception.hpp"

namespace zolta {

tstring hard_link_target( const ZolArchiveItem& item ) {
    const ZolPropVariant target = item.itemProperty( ZolProperty::HardLink );
    if ( !target.isString() || item.size() != 0 ) {
        return {};
    }
    return target.getString();
}

ZolException missing_link_target( const tstring& linkPath, const tstring& targetPath ) {
    return ZolException( "Cannot extract the hard link '" + linkPath + "': its target '" + targetPath +
                             "' is not in the archive",
                         make_error_code( OperationResult::Unavailable ),
                         linkPath );
}

std::uint32_t data_item_index( const ZolInputArchive& archive, std::uint32_t index ) {
    const std::uint32_t itemsCount = archive.itemsCount();
    const ZolArchiveItemOffset link = archive.itemAtIndex( index );
    ZolArchiveItemOffset item = link;
    // A chain longer than the archive loops.
    for ( std::uint32_t hops = 0; hops <= itemsCount; ++hops ) {
        const tstring target = hard_link_target( item );
        if ( target.empty() ) {
            return item.index();
        }
        const auto found = archive.find( target );
        if ( found == archive.cend() ) {
            throw missing_link_target( item.path(), target );
        }
        item = *found;
    }
    throw missing_link_target( link.path(), hard_link_target( link ) );
}

} // namespace zolta
