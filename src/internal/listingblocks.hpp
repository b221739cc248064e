#ifndef ZOLTA_INTERNAL_LISTINGBLOCKS_HPP
#define ZOLTA_INTERNAL_LISTINGBLOCKS_HPP

#include "internal/packedproperties.hpp"
#include "zolta/zolproperty.hpp"
#include "zolta/zolpropvariant.hpp"
#include "zolta/zoltatypes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace zolta {

// The property blocks of listed items. Every item of one listing is asked the same ids, and
// most hold values of the same types with the same reserved words: such a set, a shape, is kept
// once for the listing, and an item's block holds its shape's number and its values alone, the
// fixed-width ones where the shape places them, then the numbers and strings in id order. A
// property is so found without walking the others, and a listing spends no byte per entry on
// its id or type. Blocks lie side by side in shared chunks, each of which starts with the
// listing's shapes: a chunk lives while a block in it does.
// A block made otherwise (an item's own properties, or past the shapes a listing keeps) holds
// its entries as packedproperties describes them.

constexpr std::uint32_t kListedIdCount = static_cast< std::uint32_t >( kLastListedProperty ) + 1;

// How a slot's value is kept: absent, in the fixed-width part (a boolean in one byte, any other
// value at its type's width), among the numbers and strings, or once for the listing (a value
// its items share, such as a method or a host system: the block then holds nothing of it).
enum SlotEncoding : std::uint8_t { AbsentSlot = 0, BoolByteSlot = 1, FixedSlot = 2, CountSlot = 3, StringSlot = 4, SharedSlot = 5 };

bool same_strings( BSTR first, BSTR second ) noexcept;

// How one listed id of an item is kept.
struct SlotForm {
    VARTYPE type = VT_EMPTY;
    WORD reserved1 = 0;
    WORD reserved2 = 0;
    WORD reserved3 = 0;
    std::uint16_t position = 0; // in the fixed-width part, the place among numbers and strings, or the shared value's
    std::uint8_t encoding = 0;
    std::uint8_t unused = 0; // zero: forms compare as bytes
};

// The ids a listing asks and the shapes of its items.
struct ListingLayout {
    std::vector< ZolProperty > properties; // by slot, in id order
    std::array< std::uint8_t, kListedIdCount > slots{}; // by id; kNoSlot for the unlisted
    std::vector< SlotForm > forms; // properties.size() a shape
    struct Shape {
        std::uint16_t fixedSize = 0;
        std::array< std::uint64_t, 2 > strings{}; // which numbers and strings are strings
    };
    std::vector< Shape > shapes;
    std::vector< ZolPropVariant > shared; // the values items share, each once
};

// Whether the value is exactly the shared one, whose type and reserved words it has.
inline bool is_shared_value( const ZolPropVariant& value, const ZolPropVariant& shared ) noexcept {
    return value.vt == VT_BSTR ? same_strings( value.bstrVal, shared.bstrVal ) : same_value_bytes( value, shared );
}

// Packs the items of one listing, slot by slot.
class ListingBlockWriter final {
  public:
    // The ids are in increasing order, each below kListedIdCount.
    explicit ListingBlockWriter( const std::vector< ZolProperty >& properties );

    // The item's value of properties[slot]; every slot in turn, empty values too.
    void add( std::size_t slot, const ZolPropVariant& value );

    // Ends the item: a lasting block (null when it holds no property).
    std::shared_ptr< const std::uint8_t > finish();

  private:
    // A copy of a width the compiler knows.
    template< std::size_t width >
    void addFixed( SlotForm& form, std::uint8_t encoding, const void* bytes ) noexcept {
        form.encoding = encoding;
        form.position = mShape.fixedSize;
        std::memcpy( mFixed.data() + mShape.fixedSize, bytes, width );
        mShape.fixedSize = static_cast< std::uint16_t >( mShape.fixedSize + width );
    }
    void addUnplanned( std::size_t slot, const ZolPropVariant& value );
    // A value the item shares with those before, or one the listing will keep once: true when
    // the form now says so.
    bool addShared( std::size_t slot, SlotForm& form, const ZolPropVariant& value );
    void addOtherFixed( SlotForm& form, const ZolPropVariant& value ) noexcept;
    void addVariable( SlotForm& form, const ZolPropVariant& value );
    void putString( BSTR string );
    void growVariable( std::size_t room );

    static bool is_usual_bool( const ZolPropVariant& value ) noexcept {
        return value.boolVal == VARIANT_TRUE || value.boolVal == VARIANT_FALSE;
    }

    // The value written as the plan's form has it; false when it has another form.
    bool addPlanned( const SlotForm& expected, const ZolPropVariant& value );
    // The slots before `slot` took the plan's forms; the rest of the item makes its own.
    void leavePlan( std::size_t slot ) noexcept;

    // The shape of the item just added; false when the listing keeps no more shapes.
    bool findShape( std::size_t& shape );

    std::shared_ptr< const std::uint8_t > keepShaped( std::size_t shape );
    std::shared_ptr< const std::uint8_t > keepSelfDescribed();
    std::uint8_t* reserve( std::size_t size, std::shared_ptr< std::uint8_t >& owner, std::size_t& offset );

    std::shared_ptr< ListingLayout > mLayout;
    std::vector< SlotForm > mForms; // of the item being added
    ListingLayout::Shape mShape;
    std::vector< std::uint8_t > mFixed;
    std::vector< std::uint8_t > mVariable;
    std::size_t mVariableSize = 0;
    std::size_t mVariableCount = 0;
    bool mHasValues = false;
    std::size_t mLastShape = 0;
    const SlotForm* mPlan = nullptr; // the forms of the last shape, while the item follows them
    const SlotForm* mReference = nullptr; // the forms of the last shape, for the whole item
    std::shared_ptr< std::uint8_t > mChunk;
    std::size_t mChunkUsed = 0;
    std::size_t mChunkCapacity = 0;
};

// Inline: a listing adds every listed id of every item. Most values have the form the slot
// had in the item before: they are written where that form places them, with no form made or
// compared.
inline void ListingBlockWriter::add( std::size_t slot, const ZolPropVariant& value ) {
    if ( mPlan == nullptr || !addPlanned( mPlan[ slot ], value ) ) {
        addUnplanned( slot, value );
    }
}

inline bool ListingBlockWriter::addPlanned( const SlotForm& expected, const ZolPropVariant& value ) {
    // The type and the reserved words lead both structures, in the same order.
    static_assert( offsetof( SlotForm, type ) == 0 && offsetof( SlotForm, reserved3 ) == 6, "form leads with the value's words" );
    static_assert( offsetof( PROPVARIANT, vt ) == 0 && offsetof( PROPVARIANT, wReserved3 ) == 6, "value leads with its words" );
    std::uint64_t expectedWords = 0;
    std::uint64_t valueWords = 0;
    std::memcpy( &expectedWords, &expected, sizeof( expectedWords ) );
    std::memcpy( &valueWords, &value, sizeof( valueWords ) );
    if ( expectedWords != valueWords ) {
        return false;
    }
    switch ( expected.encoding ) {
        case AbsentSlot:
            return true; // an empty value with no reserved words, as the form's
        case BoolByteSlot:
            if ( !is_usual_bool( value ) ) {
                return false;
            }
            mFixed[ expected.position ] = value.boolVal == VARIANT_TRUE ? 1 : 0;
            return true;
        case FixedSlot:
            if ( value.vt == VT_BOOL && is_usual_bool( value ) ) {
                return false;
            }
            // The narrower members of the union all start where it starts; the part has room
            // for eight bytes at any place, and what passes the width is overwritten or left out.
            std::memcpy( mFixed.data() + expected.position, &value.uhVal, sizeof( value.uhVal ) );
            return true;
        case SharedSlot:
            return is_shared_value( value, mLayout->shared[ expected.position ] );
        case CountSlot:
            if ( mVariable.size() - mVariableSize < kMaxNumberSize ) {
                growVariable( kMaxNumberSize );
            }
            mVariableSize = static_cast< std::size_t >( put_number( mVariable.data() + mVariableSize, value.uhVal ) - mVariable.data() );
            return true;
        default:
            putString( value.bstrVal );
            return true;
    }
}

// A lasting block of the properties given; null when there are none.
std::shared_ptr< const std::uint8_t > self_described_block( const std::map< ZolProperty, ZolPropVariant >& properties );

// Reading a block of either kind (null: no property).
ZolPropVariant block_property( const std::uint8_t* block, ZolProperty property );

// What getString() gives for the property, read without making the value; false when the
// block holds no such string kept as UTF-8.
bool block_text( const std::uint8_t* block, ZolProperty property, tstring& text );

std::map< ZolProperty, ZolPropVariant > block_properties( const std::uint8_t* block );

// A fixed-width value of a listed property read in place, for the accessors that ask a type.
enum struct FixedRead { Absent, Read, Other };

// Absent when the block holds no such property, Read with the value's bytes in `bits` when it
// holds one of `type` at the place the shape gives, Other for anything else (another type, or a
// block that describes itself), which the value itself then answers.
FixedRead block_fixed( const std::uint8_t* block, ZolProperty property, VARTYPE type, std::uint64_t& bits ) noexcept;

} // namespace zolta

#endif // ZOLTA_INTERNAL_LISTINGBLOCKS_HPP
