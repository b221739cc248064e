/*
 * Answers item queries from a packed block of properties instead of asking an open archive. The
 * block is held through a shared pointer to const bytes, so copies of an item can share it. isDir,
 * attributes and stringProperty try a direct read of the block first and build a variant when that
 * read does not settle the answer.
 */
#include "zolta/zolarchiveiteminfo.hpp"

#include "internal/listingblocks.hpp"

#include <utility>

namespace zolta {

ZolArchiveItemInfo::ZolArchiveItemInfo( std::uint32_t itemIndex ) : ZolArchiveItem{ itemIndex } {}

ZolArchiveItemInfo::ZolArchiveItemInfo( std::uint32_t itemIndex,
                                        std::shared_ptr< const std::uint8_t > packedProperties ) noexcept
    : ZolArchiveItem{ itemIndex }, mPackedProperties{ std::move( packedProperties ) } {}

ZolPropVariant ZolArchiveItemInfo::itemProperty( ZolProperty property ) const {
    return block_property( mPackedProperties.get(), property );
}

bool ZolArchiveItemInfo::isDir() const {
    std::uint64_t bits = 0;
    switch ( block_fixed( mPackedProperties.get(), ZolProperty::IsDir, VT_BOOL, bits ) ) {
        case FixedRead::Absent:
            return false;
        case FixedRead::Read:
            return static_cast< VARIANT_BOOL >( bits ) != VARIANT_FALSE;
        // Neither absent nor readable as a plain VT_BOOL: the base version decides from the full
        // variant that itemProperty returns.
        default:
            return ZolArchiveItem::isDir();
    }
}

std::uint32_t ZolArchiveItemInfo::attributes() const {
    std::uint64_t bits = 0;
    switch ( block_fixed( mPackedProperties.get(), ZolProperty::Attrib, VT_UI4, bits ) ) {
        case FixedRead::Absent:
            return 0;
        case FixedRead::Read:
            return static_cast< std::uint32_t >( bits );
        default:
            return ZolArchiveItem::attributes();
    }
}

bool ZolArchiveItemInfo::stringProperty( ZolProperty property, tstring& text ) const {
    if ( block_text( mPackedProperties.get(), property, text ) ) {
        return true;
    }
    const ZolPropVariant value = itemProperty( property );
    if ( !value.isString() ) {
        return false;
    }
    text = value.getString();
    return true;
}

std::map< ZolProperty, ZolPropVariant > ZolArchiveItemInfo::itemProperties() const {
    return block_properties( mPackedProperties.get() );
}

// The packed bytes are never edited in place. The whole block is unpacked into a map, changed and
// packed again, so each call costs a full rebuild, and other holders of the old block keep seeing
// the old values.
void ZolArchiveItemInfo::setProperty( ZolProperty property, ZolPropVariant value ) {
    std::map< ZolProperty, ZolPropVariant > properties = itemProperties();
    properties[ property ] = std::move( value );
    mPackedProperties = self_described_block( properties );
}

} // namespace zolta
