#include "zolta/zolarchiveiteminfo.hpp"

#include "internal/packedproperties.hpp"

#include <utility>

namespace zolta {

ZolArchiveItemInfo::ZolArchiveItemInfo( std::uint32_t itemIndex ) : ZolArchiveItem{ itemIndex } {}

ZolArchiveItemInfo::ZolArchiveItemInfo( std::uint32_t itemIndex,
                                        std::shared_ptr< const std::uint8_t > packedProperties ) noexcept
    : ZolArchiveItem{ itemIndex }, mPackedProperties{ std::move( packedProperties ) } {}

ZolPropVariant ZolArchiveItemInfo::itemProperty( ZolProperty property ) const {
    PackedEntry entry{};
    PackedPropertiesReader reader{ mPackedProperties.get() };
    return reader.find( property, entry ) ? unpack_value( entry ) : ZolPropVariant{};
}

bool ZolArchiveItemInfo::stringProperty( ZolProperty property, tstring& text ) const {
    PackedEntry entry{};
    PackedPropertiesReader reader{ mPackedProperties.get() };
    if ( !reader.find( property, entry ) ) {
        return false;
    }
    if ( unpack_text( entry, text ) ) {
        return true;
    }
    const ZolPropVariant value = unpack_value( entry );
    if ( !value.isString() ) {
        return false;
    }
    text = value.getString();
    return true;
}

std::map< ZolProperty, ZolPropVariant > ZolArchiveItemInfo::itemProperties() const {
    std::map< ZolProperty, ZolPropVariant > properties;
    PackedEntry entry{};
    PackedPropertiesReader reader{ mPackedProperties.get() };
    while ( reader.next( entry ) ) {
        properties.emplace_hint( properties.end(), entry.property, unpack_value( entry ) );
    }
    return properties;
}

// Entries count their ids from the one before: the block is packed anew, in id order.
void ZolArchiveItemInfo::setProperty( ZolProperty property, ZolPropVariant value ) {
    std::map< ZolProperty, ZolPropVariant > properties = itemProperties();
    properties[ property ] = std::move( value );
    PackedPropertiesWriter writer;
    for ( const auto& [ id, stored ] : properties ) {
        writer.add( id, stored );
    }
    writer.finish();
    mPackedProperties = block_copy( writer.data(), writer.size() );
}

} // namespace zolta
