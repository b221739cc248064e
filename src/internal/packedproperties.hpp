#ifndef ZOLTA_INTERNAL_PACKEDPROPERTIES_HPP
#define ZOLTA_INTERNAL_PACKEDPROPERTIES_HPP

#include "zolta/zolproperty.hpp"
#include "zolta/zolpropvariant.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zolta {

// Property lists of listed items, packed into one byte block each: a listing of many items
// would otherwise spend most of its memory on map nodes and wide strings. The block holds one
// entry per property (id, kind, value at its own width; strings as UTF-8 when that loses
// nothing) and ends with a zero byte. It lives in memory only, in the machine's byte order.

struct PackedEntry {
    ZolProperty property;
    const std::uint8_t* value; // where the entry's kind and value start
    const std::uint8_t* end;   // the next entry
};

// Adds the property to the block being built (without its end mark).
void pack_property( std::vector< std::uint8_t >& packed, ZolProperty property, const ZolPropVariant& value );

// Ends the block being built.
void end_packed_properties( std::vector< std::uint8_t >& packed );

// Reads the entry at `position`; false at the end mark.
bool read_packed_entry( const std::uint8_t* position, PackedEntry& entry ) noexcept;

// The value of an entry, exactly as it was packed.
ZolPropVariant unpack_value( const PackedEntry& entry );

// The bytes of a block, its end mark included; 0 for no block.
std::size_t packed_size( const std::uint8_t* packed ) noexcept;

} // namespace zolta

#endif // ZOLTA_INTERNAL_PACKEDPROPERTIES_HPP
