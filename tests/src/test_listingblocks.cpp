/*
 * Writes the property values of 300 items through one ListingBlockWriter and checks that the
 * blocks give them back unchanged. Values are added slot by slot, in the order of kListed, and
 * finish() then yields the item's block. Reading starts once all blocks are made, so an early
 * block must not be disturbed by items added later. The expected values are built again by
 * item_values() and compared through the single-property, whole-map, fixed-size and text readers.
 */
#include <catch2/catch.hpp>

#include "internal/listingblocks.hpp"
#include "variant_identity.hpp"

#include <map>
#include <string>
#include <vector>

using namespace zolta;
using namespace zolta::test;

namespace {

ZolPropVariant with_reserved( ZolPropVariant value, WORD reserved ) {
    value.wReserved2 = reserved;
    return value;
}

ZolPropVariant odd_bool() {
    ZolPropVariant value{ true };
    value.boolVal = 1; // neither VARIANT_TRUE nor VARIANT_FALSE
    return value;
}

ZolPropVariant null_string() {
    ZolPropVariant value;
    value.vt = VT_BSTR;
    return value;
}

// The position here is the slot number, so item_values() has to build its vector in the same
// order.
const std::vector< ZolProperty > kListed = { ZolProperty::Path,   ZolProperty::IsDir, ZolProperty::Size,
                                             ZolProperty::Attrib, ZolProperty::MTime, ZolProperty::Method };

// The values of item `index`: runs of items alike but for their path and size, then items that
// change one slot each (a shared value that stops being shared, an odd boolean, reserved words,
// a missing value, a null and a wide string), then more shapes than a listing keeps.
std::vector< ZolPropVariant > item_values( int index ) {
    // Path, size and the low half of the time move with the index: item 3 has dir/file3, 3000 and
    // 0x89ABCDF2.
    std::vector< ZolPropVariant > values = { ZolPropVariant{ L"dir/file" + std::to_wstring( index ) },
                                             ZolPropVariant{ false },
                                             ZolPropVariant{ std::uint64_t( index ) * 1000 },
                                             ZolPropVariant{ std::uint32_t{ 0x81A48020 } },
                                             ZolPropVariant{ FILETIME{ 0x89ABCDEFU + static_cast< DWORD >( index ), 0x01D2C3B4 } },
                                             ZolPropVariant{ L"Deflate" } };
    switch ( index ) {
        case 10:
            values[ 5 ] = ZolPropVariant{ L"Store" };
            break;
        case 11:
            values[ 1 ] = odd_bool();
            break;
        case 12:
            values[ 3 ] = with_reserved( values[ 3 ], 7 );
            break;
        case 13:
            values[ 2 ] = ZolPropVariant{};
            values[ 1 ] = ZolPropVariant{ true };
            break;
        case 14:
            values[ 5 ] = null_string();
            values[ 0 ] = ZolPropVariant{ L"dir/caf\u00e9 \u4e16\U0001F600" };
            break;
        default:
            if ( index >= 20 ) {
                // Items 20 to 299 carry 280 different reserved words in this slot, with the
                // attribute value itself unchanged.
                values[ 3 ] = with_reserved( values[ 3 ], static_cast< WORD >( index ) );
            }
            break;
    }
    return values;
}

} // namespace

TEST_CASE( "ListingBlockWriter: Blocks read back every value as it was added", "[listingblocks][items]" ) {
    constexpr int kItemCount = 300; // past the shapes one listing keeps
    ListingBlockWriter writer{ kListed };
    std::vector< std::shared_ptr< const std::uint8_t > > blocks;
    for ( int index = 0; index < kItemCount; ++index ) {
        const std::vector< ZolPropVariant > values = item_values( index );
        for ( std::size_t slot = 0; slot < kListed.size(); ++slot ) {
            writer.add( slot, values[ slot ] );
        }
        blocks.push_back( writer.finish() );
    }
    for ( int index = 0; index < kItemCount; ++index ) {
        INFO( "item " << index );
        const std::vector< ZolPropVariant > values = item_values( index );
        const std::uint8_t* const block = blocks[ static_cast< std::size_t >( index ) ].get();
        const std::map< ZolProperty, ZolPropVariant > all = block_properties( block );
        std::size_t present = 0;
        for ( std::size_t slot = 0; slot < kListed.size(); ++slot ) {
            INFO( "property " << static_cast< int >( kListed[ slot ] ) );
            const ZolPropVariant read = block_property( block, kListed[ slot ] );
            REQUIRE( same_variant( read, values[ slot ] ) );
            if ( !values[ slot ].isEmpty() ) {
                ++present;
                REQUIRE( same_variant( all.at( kListed[ slot ] ), values[ slot ] ) );
            }
            std::uint64_t bits = 0;
            const FixedRead fixed = block_fixed( block, kListed[ slot ], values[ slot ].vt, bits );
            // Strings must not be answered as raw bits; this also means the copy below never has a
            // string pointer overwritten.
            REQUIRE( ( fixed != FixedRead::Read || values[ slot ].vt != VT_BSTR ) );
            if ( fixed == FixedRead::Read ) {
                ZolPropVariant fromBits = values[ slot ];
                fromBits.uhVal = bits;
                // Booleans are compared by truth, since item 11 holds 1 rather than VARIANT_TRUE
                // and only zero or nonzero matters.
                REQUIRE( ( values[ slot ].vt == VT_BOOL ? ( bits != 0 ) == values[ slot ].getBool()
                                                        : same_variant( fromBits, values[ slot ] ) ) );
            }
            tstring text;
            // Having no text to offer is acceptable here; text that is given must match.
            if ( block_text( block, kListed[ slot ], text ) ) {
                REQUIRE( text == values[ slot ].getString() );
            }
        }
        // Item 13 has no size, so its map must hold five entries, not six.
        REQUIRE( all.size() == present );
        // Comment is not in kListed, so asking for it has to give an empty value.
        REQUIRE( block_property( block, ZolProperty::Comment ).isEmpty() );
    }
}
