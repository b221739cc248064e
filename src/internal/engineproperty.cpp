/*
 * Reads an item's property from the engine into a reused value, asking the archive object instead
 * when the engine fails or gives no path.
 */
#include "internal/engineproperty.hpp"

#include "internal/com.hpp"

namespace zolta {

void read_item_property( const ZolInputArchive& archive, std::uint32_t index, ZolProperty property,
                         ZolPropVariant& value ) {
    if ( value.vt != VT_EMPTY ) {
        value.clear();
    }
    if ( FAILED( archive.engineArchive()->GetProperty( index, static_cast< PROPID >( property ), &value ) ) ||
         ( property == ZolProperty::Path && value.vt == VT_EMPTY ) ) {
        value = archive.itemProperty( index, property );
    }
}

} // namespace zolta
