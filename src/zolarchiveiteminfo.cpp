#include "zolta/zolarchiveiteminfo.hpp"

#include "internal/packedproperties.hpp"

#include <algorithm>
#include <utility>

namespace zolta {

namespace {

std::unique_ptr< std::uint8_t[] > copy_block( const std::uint8_t* block, std::size_t size ) {
    if ( size == 0 ) {
        return nullptr;
    }
    std::unique_ptr< std::uint8_t[] > copy{ new std::uint8_t[ size ] };
    std::copy_n( block, size, copy.get() );
    return copy;
}

} // namespace

ZolArchiveItemInfo::ZolArchiveItemInfo( std::uint32_t itemIndex ) : ZolArchiveItem{ itemIndex } {}

ZolArchiveItemInfo::ZolArchiveItemInfo( std::uint32_t itemIndex, const std::uint8_t* packedProperties, std::size_t size )
    : ZolArchiveItem{ itemIndex }, mPackedProperties{ copy_block( packedProperties, size ) } {}

ZolArchiveItemInfo::ZolArchiveItemInfo( const ZolArchiveItemInfo& other )
    : ZolArchiveItem{ other },
      mPackedProperties{ copy_block( other.mPackedProperties.get(), packed_size( other.mPackedProperties.get() ) ) } {}

ZolArchiveItemInfo& ZolArchiveItemInfo::operator=( const ZolArchiveItemInfo& other ) {
    if ( this != &other ) {
        ZolArchiveItemInfo copy{ other };
        *this = std::move( copy );
    }
    return *this;
}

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
    mPackedProperties = copy_block( writer.data(), writer.size() );
}

} // namespace zolta
