#ifndef ZOLTA_INTERNAL_ENGINEPROPERTY_HPP
#define ZOLTA_INTERNAL_ENGINEPROPERTY_HPP

#include "zolta/zolinputarchive.hpp"
#include "zolta/zolproperty.hpp"
#include "zolta/zolpropvariant.hpp"

#include <cstdint>

namespace zolta {

// Reads an item's property straight from the engine into a reused value, for readers that go
// through many items: under the archive's lock or inside its engine callbacks, with an index
// known to be valid. A failure, and a missing path (which some formats derive from the
// archive's name), go through ZolInputArchive::itemProperty, which throws or derives it.
void read_item_property( const ZolInputArchive& archive, std::uint32_t index, ZolProperty property,
                         ZolPropVariant& value );

} // namespace zolta

#endif // ZOLTA_INTERNAL_ENGINEPROPERTY_HPP
