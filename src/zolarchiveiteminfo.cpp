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

ZolArchiveItemInfo::ZolArchiveItemInfo( std::uint32_t itemIndex, const std::vector< std::uint8_t >& packedProperties )
    : ZolArchiveItem{ itemIndex }, mPackedProperties{ copy_block( packedProperties.data(), packedProperties.size() ) } {}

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
    if ( mPackedProperties == nullptr ) {
        return {};
    }
    PackedEntry entry{};
    for ( const std::uint8_t* position = mPackedProperties.get(); read_packed_entry( position, entry );
          position = entry.end ) {
        if ( entry.property == property ) {
            return unpack_value( entry );
        }
    }
    return {};
}

std::map< ZolProperty, ZolPropVariant > ZolArchiveItemInfo::itemProperties() const {
    std::map< ZolProperty, ZolPropVariant > properties;
    if ( mPackedProperties == nullptr ) {
        return properties;
    }
    PackedEntry entry{};
    for ( const std::uint8_t* position = mPackedProperties.get(); read_packed_entry( position, entry );
          position = entry.end ) {
        properties.emplace( entry.property, unpack_value( entry ) );
    }
    return properties;
}

void ZolArchiveItemInfo::setProperty( ZolProperty property, ZolPropVariant value ) {
    std::vector< std::uint8_t > packed;
    if ( mPackedProperties != nullptr ) {
        PackedEntry entry{};
        for ( const std::uint8_t* position = mPackedProperties.get(); read_packed_entry( position, entry );
              position = entry.end ) {
            if ( entry.property != property ) {
                packed.insert( packed.end(), position, entry.end );
            }
        }
    }
    pack_property( packed, property, value );
    end_packed_properties( packed );
    mPackedProperties = copy_block( packed.data(), packed.size() );
}

} // namespace zolta
