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

void ZolArchiveItemInfo::setProperty( ZolProperty property, ZolPropVariant value ) {
    std::map< ZolProperty, ZolPropVariant > properties = itemProperties();
    properties[ property ] = std::move( value );
    mPackedProperties = self_described_block( properties );
}

} // namespace zolta
