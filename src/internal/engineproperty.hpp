#ifndef ZOLTA_INTERNAL_ENGINEPROPERTY_HPP
#define ZOLTA_INTERNAL_ENGINEPROPERTY_HPP

#include "internal/com.hpp"
#include "zolta/zolinputarchive.hpp"
#include "zolta/zolproperty.hpp"
#include "zolta/zolpropvariant.hpp"

#include <cstdint>

namespace zolta {

// What ZolPropVariant::clear() does, inline: a listing empties the value for every property of
// every item, and only a string holds memory to give back.
inline void empty_item_value( ZolPropVariant& value ) noexcept {
    if ( value.vt == VT_BSTR ) {
        SysFreeString( value.bstrVal );
    }
    value.vt = VT_EMPTY;
    value.wReserved1 = 0;
    value.wReserved2 = 0;
    value.wReserved3 = 0;
    value.uhVal = 0;
}

// Reads an item's property straight from the engine (the archive's engineArchive(), taken
// once by the caller) into a reused value, for readers that go through many items: under the
// archive's lock or inside its engine callbacks, with an index known to be valid. A failure,
// and a missing path (which some formats derive from the archive's name), go through
// ZolInputArchive::itemProperty, which throws or derives it. Inline: listings call it for
// every property of every item.
inline void read_item_property( IInArchive* engine, const ZolInputArchive& archive, std::uint32_t index,
                                ZolProperty property, ZolPropVariant& value ) {
    empty_item_value( value );
    if ( FAILED( engine->GetProperty( index, static_cast< PROPID >( property ), &value ) ) ||
         ( property == ZolProperty::Path && value.vt == VT_EMPTY ) ) {
        value = archive.itemProperty( index, property );
    }
}

} // namespace zolta

#endif // ZOLTA_INTERNAL_ENGINEPROPERTY_HPP
