#include "internal/hardlinkitem.hpp"

#include "zolta/zolerrorcode.hpp"
#include "zolta/zolexception.hpp"

#include <algorithm>

namespace zolta {

tstring hard_link_target( const ZolArchiveItem& item ) {
    const ZolPropVariant target = item.itemProperty( ZolProperty::HardLink );
    if ( !target.isString() || item.size() != 0 ) {
        return {};
    }
    return target.getString();
}

tstring normal_item_path( const tstring& path ) {
    tstring normal;
    normal.reserve( path.size() );
    if ( !path.empty() && path.front() == '/' ) {
        normal += '/';
    }
    std::size_t start = 0;
    while ( start <= path.size() ) {
        const std::size_t end = std::min( path.find( '/', start ), path.size() );
        const std::size_t length = end - start;
        const bool isDot = length == 1 && path[ start ] == '.';
        if ( length != 0 && !isDot ) {
            if ( !normal.empty() && normal.back() != '/' ) {
                normal += '/';
            }
            normal.append( path, start, length );
        }
        start = end + 1;
    }
    return normal;
}

ZolException missing_link_target( const tstring& linkPath, const tstring& targetPath ) {
    return ZolException( "Cannot extract the hard link '" + linkPath + "': its target '" + targetPath +
                             "' is not in the archive before it",
                         make_error_code( OperationResult::Unavailable ),
                         linkPath );
}

HardLinkResolver::HardLinkResolver( const ZolInputArchive& archive ) noexcept : mArchive{ archive } {}

std::optional< std::uint32_t > HardLinkResolver::dataItemIndex( const ZolArchiveItem& item ) {
    const tstring target = hard_link_target( item );
    if ( !mFollowing ) {
        if ( target.empty() ) {
            return item.index();
        }
        mFollowing = true;
        for ( std::uint32_t earlier = 0; earlier < item.index(); ++earlier ) {
            const ZolArchiveItemOffset earlierItem{ earlier, &mArchive };
            follow( earlierItem, hard_link_target( earlierItem ) );
        }
    }
    return follow( item, target );
}

std::optional< std::uint32_t > HardLinkResolver::follow( const ZolArchiveItem& item, const tstring& target ) {
    const tstring path = normal_item_path( item.path() );
    if ( item.isDir() ) {
        mLatestData.erase( path ); // no link may stand for a folder
        return item.index();
    }
    if ( target.empty() ) {
        mLatestData[ path ] = item.index();
        return item.index();
    }
    // Links only look back, so a chain of them always ends.
    const auto found = mLatestData.find( normal_item_path( target ) );
    if ( found == mLatestData.end() ) {
        mLatestData.erase( path );
        return std::nullopt;
    }
    const std::uint32_t dataIndex = found->second;
    mLatestData[ path ] = dataIndex;
    return dataIndex;
}

std::uint32_t data_item_index( const ZolInputArchive& archive, std::uint32_t index ) {
    const ZolArchiveItemOffset item = archive.itemAtIndex( index );
    const auto dataIndex = HardLinkResolver{ archive }.dataItemIndex( item );
    if ( !dataIndex ) {
        throw missing_link_target( item.path(), hard_link_target( item ) );
    }
    return *dataIndex;
}

} // namespace zolta
