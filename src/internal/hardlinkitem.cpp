/*
 * Finds the item whose data a hard link stands for. read_item_facts gathers an item's properties,
 * and HardLinkResolver keeps a map from normalised path to the index of the data that path
 * currently has. Items must reach one resolver in ascending index order, since a link sees just
 * the entries before it. data_item_index serves a single lookup with a resolver of its own and
 * turns a missing target into an exception.
 */
#include "internal/hardlinkitem.hpp"

#include "internal/engineproperty.hpp"

#include "zolta/zolerrorcode.hpp"
#include "zolta/zolexception.hpp"

#include <algorithm>

namespace zolta {

ItemFacts read_item_facts( const ZolInputArchive& archive, std::uint32_t index ) {
    IInArchive* const engine = archive.engineArchive();
    ItemFacts facts;
    facts.index = index;
    ZolPropVariant value;
    read_item_property( engine, archive, index, ZolProperty::IsDir, value );
    facts.isDir = !value.isEmpty() && value.getBool();
    read_item_property( engine, archive, index, ZolProperty::Size, value );
    facts.size = value.isEmpty() ? 0 : value.getUInt64();
    read_item_property( engine, archive, index, ZolProperty::Path, value );
    // Some items have no path string; their name then takes its place.
    if ( !value.isString() ) {
        read_item_property( engine, archive, index, ZolProperty::Name, value );
    }
    if ( value.isString() ) {
        facts.path = value.getString();
    }
    read_item_property( engine, archive, index, ZolProperty::HardLink, value );
    // Size has to be read before this point: an item with data of its own is treated as an
    // ordinary file even if it names a link target.
    if ( value.isString() && facts.size == 0 ) {
        facts.linkTarget = value.getString();
    }
    return facts;
}

tstring normal_item_path( const tstring& path ) {
    tstring normal;
    normal.reserve( path.size() );
    if ( !path.empty() && path.front() == '/' ) {
        normal += '/';
    }
    std::size_t start = 0;
    // The bound includes path.size(), so that the last component, which has no "/" after it, is
    // handled too. "./a//b/" passes through ".", "a", "", "b", "" and gives "a/b".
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

std::optional< std::uint32_t > HardLinkResolver::dataItemIndex( const ItemFacts& item ) {
    if ( !mFollowing ) {
        if ( item.linkTarget.empty() ) {
            return item.index;
        }
        mFollowing = true;
        // Nothing was recorded up to this first link, so the earlier items are replayed to fill
        // the map. Later calls add to it one item at a time.
        for ( std::uint32_t earlier = 0; earlier < item.index; ++earlier ) {
            follow( read_item_facts( mArchive, earlier ) );
        }
    }
    return follow( item );
}

std::optional< std::uint32_t > HardLinkResolver::follow( const ItemFacts& item ) {
    const tstring path = normal_item_path( item.path );
    if ( item.isDir ) {
        mLatestData.erase( path ); // no link may stand for a folder
        return item.index;
    }
    if ( item.linkTarget.empty() ) {
        mLatestData[ path ] = item.index;
        return item.index;
    }
    // Links only look back, so a chain of them always ends.
    const auto found = mLatestData.find( normal_item_path( item.linkTarget ) );
    if ( found == mLatestData.end() ) {
        // The unresolved link replaces whatever had this path before, so a later link to the path
        // must fail too and not reach the older data.
        mLatestData.erase( path );
        return std::nullopt;
    }
    const std::uint32_t dataIndex = found->second;
    // The data's index is stored, not the link's. With file "a" at 0, link "b" to "a" at 1, a new
    // "a" at 2 and link "c" to "b" at 3, "c" resolves to 0.
    mLatestData[ path ] = dataIndex;
    return dataIndex;
}

std::uint32_t data_item_index( const ZolInputArchive& archive, std::uint32_t index ) {
    const ItemFacts item = read_item_facts( archive, index );
    const auto dataIndex = HardLinkResolver{ archive }.dataItemIndex( item );
    if ( !dataIndex ) {
        throw missing_link_target( item.path, item.linkTarget );
    }
    return *dataIndex;
}

} // namespace zolta
