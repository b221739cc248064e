/*
 * Stores the property values of listed items in compact byte blocks and reads them back. Items
 * whose values are encoded alike share a shape in the ListingLayout, so a shaped block holds a
 * shape number, the way back to its chunk and the item's own bytes; values that repeat stay once
 * in the layout. The writer takes an item slot by slot, expects it to look like the one before
 * (the plan), and finish turns the collected bytes into a block. Once the shape numbers run out, a
 * block carries its properties itself. The block_ functions check the first byte to tell the two
 * kinds apart.
 */
#include "internal/listingblocks.hpp"

#include "internal/packedproperties.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace zolta {

namespace {

// A block's first byte: its shape's number, or the mark of a block that describes itself.
constexpr std::uint8_t kSelfDescribed = 0xFF;
// Shape numbers run from 0 to 254, as 255 is the mark of a self-described block.
constexpr std::size_t kMaxShapes = kSelfDescribed;
// Then, in a shaped block, the distance back to its chunk's start in two bytes.
constexpr std::size_t kShapedHeaderSize = 3;

// Marks a property id that the listing has no slot for.
constexpr std::uint8_t kNoSlot = 0xFF;

// A listing shares at most this many values for each of its slots, counted together: the first
// item's, and some that appear where the item before had none. Each new one makes a new shape,
// so a slot whose values come and go, each time another (links among files), soon keeps its
// values in the blocks instead.
constexpr std::size_t kSharedValuesPerSlot = 2;

static_assert( sizeof( SlotForm ) == 12, "forms compare as bytes: no padding" );

// Large enough that the allocations are few, small enough that a kept item holds little; its
// header included, so that allocators which round sizes up keep it without waste.
constexpr std::size_t kChunkSize = 32 * 1024;

// Sits at the start of a chunk and keeps the layout alive as long as a block in that chunk is
// held, even after the writer is gone.
struct ChunkHeader {
    std::shared_ptr< const ListingLayout > layout;
};

static_assert( kChunkSize <= 0xFFFF, "a block's distance to its chunk fits two bytes" );

std::shared_ptr< std::uint8_t > make_chunk( const std::shared_ptr< const ListingLayout >& layout, std::size_t size ) {
    auto* const memory = new std::uint8_t[ sizeof( ChunkHeader ) + size ];
    // The header is constructed by hand inside raw bytes, so the deleter must destroy it by hand
    // as well; delete[] alone would never release the layout.
    new ( memory ) ChunkHeader{ layout };
    return std::shared_ptr< std::uint8_t >{ memory, []( std::uint8_t* chunk ) {
                                               std::launder( reinterpret_cast< ChunkHeader* >( chunk ) )->~ChunkHeader();
                                               delete[] chunk;
                                           } };
}

// Valid for shaped blocks alone: a self-described block has no distance after its first byte. The
// distance is copied out because blocks start at arbitrary, possibly unaligned addresses.
const ListingLayout& layout_of( const std::uint8_t* block ) noexcept {
    std::uint16_t distance = 0;
    std::memcpy( &distance, block + 1, sizeof( distance ) );
    return *std::launder( reinterpret_cast< const ChunkHeader* >( block - distance ) )->layout;
}

// One bit per variable entry, in two words: place 70 is bit 6 of the second word. That limits an
// item to 128 variable entries.
bool is_string_place( const std::array< std::uint64_t, 2 >& strings, std::size_t place ) noexcept {
    return ( ( strings[ place / 64 ] >> ( place % 64 ) ) & 1U ) != 0;
}

// The number or string at `place` among those that start at `position`.
const std::uint8_t* variable_entry( const std::uint8_t* position, std::size_t place,
                                    const std::array< std::uint64_t, 2 >& strings ) noexcept {
    // Entries have no stored offsets, so reaching one means stepping over those before it, and the
    // bit mask tells whether a string or a number is to be skipped.
    for ( std::size_t index = 0; index < place; ++index ) {
        if ( is_string_place( strings, index ) ) {
            position = packed_string_end( position );
        } else {
            skip_number( position );
        }
    }
    return position;
}

// One object returned on every path, so that it is made in the caller's place.
ZolPropVariant slot_value( const ListingLayout& layout, const SlotForm& form, const std::uint8_t* fixed,
                           const std::uint8_t* variable, const std::array< std::uint64_t, 2 >& strings ) {
    ZolPropVariant value;
    switch ( form.encoding ) {
        case SharedSlot:
            // For a shared slot, position is an index into the layout's values; for the fixed
            // encodings it is a byte offset, and for numbers and strings a count of entries.
            value = layout.shared[ form.position ];
            break;
        case BoolByteSlot:
            value.vt = VT_BOOL;
            value.boolVal = fixed[ form.position ] != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case FixedSlot:
            value.vt = form.type;
            copy_value_bytes( &value.uhVal, fixed + form.position, value_width( form.type ) );
            break;
        case CountSlot: {
            const std::uint8_t* position = variable_entry( variable, form.position, strings );
            value.vt = form.type;
            value.uhVal = get_number( position );
            break;
        }
        case StringSlot:
            value = unpack_string( variable_entry( variable, form.position, strings ) );
            break;
        default:
            return value;
    }
    // The reserved words are part of the form and not of the item's bytes, so they are put back
    // here for every encoding that holds a value.
    value.wReserved1 = form.reserved1;
    value.wReserved2 = form.reserved2;
    value.wReserved3 = form.reserved3;
    return value;
}

// The form of a listed property in a shaped block; null when the block holds none.
const SlotForm* shaped_form( const ListingLayout& layout, const std::uint8_t* block, ZolProperty property ) noexcept {
    const auto id = static_cast< std::uint32_t >( property );
    if ( id >= kListedIdCount || layout.slots[ id ] == kNoSlot ) {
        return nullptr;
    }
    // forms is a flat table with one row per shape. With 10 properties, slot 3 of shape 2 is entry
    // 23.
    const SlotForm* const form = layout.forms.data() + block[ 0 ] * layout.properties.size() + layout.slots[ id ];
    return form->encoding != AbsentSlot ? form : nullptr;
}

} // namespace

// A null string equals just another null, not an empty string. Comparing by byte length includes
// any zero characters inside the text.
bool same_strings( BSTR first, BSTR second ) noexcept {
    if ( first == nullptr || second == nullptr ) {
        return first == second;
    }
    const UINT bytes = SysStringByteLen( first );
    return bytes == SysStringByteLen( second ) && std::memcmp( first, second, bytes ) == 0;
}

ListingBlockWriter::ListingBlockWriter( const std::vector< ZolProperty >& properties )
    : mLayout{ std::make_shared< ListingLayout >() }, mForms( properties.size() ),
      mFixed( properties.size() * sizeof( std::uint64_t ) ), mVariable( 256 ) {
    mLayout->properties = properties;
    mLayout->slots.fill( kNoSlot );
    for ( std::size_t slot = 0; slot < properties.size(); ++slot ) {
        mLayout->slots[ static_cast< std::uint32_t >( properties[ slot ] ) ] = static_cast< std::uint8_t >( slot );
    }
}

void ListingBlockWriter::addOtherFixed( SlotForm& form, const ZolPropVariant& value ) noexcept {
    // The narrower members of the union all start where it starts.
    const std::size_t width = value_width( value.vt );
    form.encoding = FixedSlot;
    form.position = mShape.fixedSize;
    copy_value_bytes( mFixed.data() + mShape.fixedSize, &value.uhVal, width );
    mShape.fixedSize = static_cast< std::uint16_t >( mShape.fixedSize + width );
}

// Takes a value that the plan does not cover, or any value when there is no plan. It first tries
// to share the value, then picks an encoding by type. Slots have to come in ascending order,
// because positions are handed out as bytes are appended.
void ListingBlockWriter::addUnplanned( std::size_t slot, const ZolPropVariant& value ) {
    if ( mPlan != nullptr ) {
        leavePlan( slot );
    }
    // Starting from zeroed members matters: forms are compared byte by byte, so unused fields must
    // be equal too.
    SlotForm form{};
    if ( value.vt != VT_EMPTY ) {
        form.type = value.vt;
        form.reserved1 = value.wReserved1;
        form.reserved2 = value.wReserved2;
        form.reserved3 = value.wReserved3;
        if ( addShared( slot, form, value ) ) {
            mHasValues = true;
            mForms[ slot ] = form;
            return;
        }
        switch ( value.vt ) {
            case VT_BSTR:
            // 64-bit numbers go to the variable part, where their encoded length depends on the
            // value.
            case VT_UI8:
                addVariable( form, value );
                break;
            case VT_UI4:
                addFixed< sizeof( value.ulVal ) >( form, FixedSlot, &value.ulVal );
                break;
            case VT_FILETIME:
                addFixed< sizeof( value.filetime ) >( form, FixedSlot, &value.filetime );
                break;
            case VT_BOOL:
                // The one-byte form reads back as VARIANT_TRUE or VARIANT_FALSE, so any other bit
                // pattern is stored in full to come back unchanged.
                if ( is_usual_bool( value ) ) {
                    const std::uint8_t isTrue = value.boolVal == VARIANT_TRUE ? 1 : 0;
                    addFixed< 1 >( form, BoolByteSlot, &isTrue );
                    break;
                }
                addFixed< sizeof( value.boolVal ) >( form, FixedSlot, &value.boolVal );
                break;
            default:
                addOtherFixed( form, value );
                break;
        }
        mHasValues = true;
    }
    // Also reached for an empty value: mForms is not cleared between items, and the previous
    // item's form would otherwise remain in this slot.
    mForms[ slot ] = form;
}

// A slot shares while its values stay the same; one that held another value keeps each item's
// own from then on, and one that held none, or the listing's first item, starts sharing.
bool ListingBlockWriter::addShared( std::size_t slot, SlotForm& form, const ZolPropVariant& value ) {
    // The reference is the row of the last shaped item, and it stays available after the plan has
    // been left. In a listing's first item it is null, so values are shared while there is room,
    // and a fully shared item takes just the 3 header bytes.
    const SlotForm* const reference = mReference != nullptr ? mReference + slot : nullptr;
    std::vector< ZolPropVariant >& shared = mLayout->shared;
    if ( reference != nullptr && reference->encoding == SharedSlot ) {
        // Compares the members laid out before position, which this form does not have yet. A
        // differing type or reserved word ends the sharing just as a differing value does.
        if ( std::memcmp( reference, &form, offsetof( SlotForm, position ) ) != 0 ||
             !is_shared_value( value, shared[ reference->position ] ) ) {
            return false;
        }
        form.encoding = SharedSlot;
        form.position = reference->position;
        return true;
    }
    if ( reference != nullptr && reference->encoding != AbsentSlot ) {
        return false;
    }
    // The search covers the values of all slots, so two slots with equal values, such as two equal
    // times, use one place.
    std::size_t place = 0;
    while ( place < shared.size() && !( shared[ place ].vt == value.vt && shared[ place ].wReserved1 == value.wReserved1 &&
                                        shared[ place ].wReserved2 == value.wReserved2 &&
                                        shared[ place ].wReserved3 == value.wReserved3 && is_shared_value( value, shared[ place ] ) ) ) {
        ++place;
    }
    if ( place == shared.size() ) {
        // With 10 slots the layout takes 20 shared values at most; after that, new values go into
        // the blocks.
        if ( shared.size() >= kSharedValuesPerSlot * mForms.size() ) {
            return false;
        }
        // Kept as a stored value reads back: nothing past its type's width.
        shared.push_back( value );
        if ( value.vt != VT_BSTR ) {
            std::uint64_t bits = 0;
            copy_value_bytes( &bits, &value.uhVal, value_width( value.vt ) );
            shared.back().uhVal = bits;
        }
    }
    form.encoding = SharedSlot;
    form.position = static_cast< std::uint16_t >( place );
    return true;
}

void ListingBlockWriter::addVariable( SlotForm& form, const ZolPropVariant& value ) {
    form.encoding = value.vt == VT_BSTR ? StringSlot : CountSlot;
    form.position = static_cast< std::uint16_t >( mVariableCount );
    if ( value.vt == VT_BSTR ) {
        // The bit must be set for strings, or variable_entry would step over this entry as a
        // number.
        mShape.strings[ mVariableCount / 64 ] |= std::uint64_t{ 1 } << ( mVariableCount % 64 );
        putString( value.bstrVal );
    } else {
        // Room is made for the longest encoding, since the actual length is known only after
        // writing.
        if ( mVariable.size() - mVariableSize < kMaxNumberSize ) {
            growVariable( kMaxNumberSize );
        }
        mVariableSize = static_cast< std::size_t >( put_number( mVariable.data() + mVariableSize, value.uhVal ) - mVariable.data() );
    }
    ++mVariableCount;
}

void ListingBlockWriter::putString( BSTR string ) {
    const std::size_t room = kMaxNumberSize + ( string != nullptr ? SysStringByteLen( string ) : 0 );
    if ( mVariable.size() - mVariableSize < room ) {
        // Growing may move the buffer, so the output pointer is taken after it.
        growVariable( room );
    }
    std::uint8_t* const out = mVariable.data() + mVariableSize;
    mVariableSize += static_cast< std::size_t >( put_packed_string( out, string ) - out );
}

void ListingBlockWriter::growVariable( std::size_t room ) {
    // Doubling keeps repeated growth cheap, and the second term covers one large string: with 256
    // bytes, 250 of them used, and 600 needed, the new size is 850.
    mVariable.resize( std::max( mVariable.size() * 2, mVariableSize + room ) );
}

// Rebuilds what the plan made unnecessary to track. Slots before this one matched, and their bytes
// are already in the buffers, but their forms, the fixed size, the entry count and the string bits
// were not recorded. These are derived from the planned row, so the current slot can append where
// the planned ones ended.
void ListingBlockWriter::leavePlan( std::size_t slot ) noexcept {
    for ( std::size_t done = 0; done < slot; ++done ) {
        const SlotForm& form = mPlan[ done ];
        mForms[ done ] = form;
        switch ( form.encoding ) {
            case AbsentSlot:
                continue;
            case SharedSlot:
                break;
            case BoolByteSlot:
                // Positions rise with the slots, so the last fixed slot sets the size: a byte at
                // position 4 after a 4-byte value gives 5.
                mShape.fixedSize = static_cast< std::uint16_t >( form.position + 1 );
                break;
            case FixedSlot:
                mShape.fixedSize = static_cast< std::uint16_t >( form.position + value_width( form.type ) );
                break;
            default:
                if ( form.encoding == StringSlot ) {
                    mShape.strings[ mVariableCount / 64 ] |= std::uint64_t{ 1 } << ( mVariableCount % 64 );
                }
                ++mVariableCount;
                break;
        }
        mHasValues = true;
    }
    mPlan = nullptr;
}

std::shared_ptr< const std::uint8_t > ListingBlockWriter::finish() {
    std::shared_ptr< const std::uint8_t > block;
    // A plan that still stands means that the whole item matched the last shape, so no search is
    // needed; just the fixed size has to be fetched, as it was not counted along the way. An item
    // without any value gets a null block.
    if ( mPlan != nullptr ) {
        mShape.fixedSize = mLayout->shapes[ mLastShape ].fixedSize;
        block = keepShaped( mLastShape );
    } else if ( mHasValues ) {
        std::size_t shape = 0;
        block = findShape( shape ) ? keepShaped( shape ) : keepSelfDescribed();
    }
    // The next item is expected in the shape of the last one kept.
    if ( block != nullptr && block.get()[ 0 ] != kSelfDescribed ) {
        // The pointer is taken anew each time, because adding a shape may have moved the forms.
        // After a self-described or null block no shape was added, so the old pointer remains
        // valid.
        mReference = mLayout->forms.data() + mLastShape * mForms.size();
    }
    mPlan = mReference;
    mShape = ListingLayout::Shape{};
    mVariableSize = 0;
    mVariableCount = 0;
    mHasValues = false;
    return block;
}

// Consecutive items mostly share a shape: the last one found is tried first.
bool ListingBlockWriter::findShape( std::size_t& shape ) {
    const std::size_t slotCount = mForms.size();
    const std::size_t shapeCount = mLayout->shapes.size();
    const auto matches = [ this, slotCount ]( std::size_t candidate ) {
        // Comparing forms is enough: the fixed size and string bits of a shape follow from its
        // encodings, types and positions.
        return std::memcmp( mLayout->forms.data() + candidate * slotCount, mForms.data(), slotCount * sizeof( SlotForm ) ) == 0;
    };
    if ( mLastShape < shapeCount && matches( mLastShape ) ) {
        shape = mLastShape;
        return true;
    }
    for ( std::size_t candidate = 0; candidate < shapeCount; ++candidate ) {
        if ( matches( candidate ) ) {
            shape = mLastShape = candidate;
            return true;
        }
    }
    if ( shapeCount >= kMaxShapes ) {
        return false;
    }
    // A row of forms and its Shape are added together, as both are looked up by the same number.
    mLayout->forms.insert( mLayout->forms.end(), mForms.begin(), mForms.end() );
    mLayout->shapes.push_back( mShape );
    shape = mLastShape = shapeCount;
    return true;
}

std::shared_ptr< const std::uint8_t > ListingBlockWriter::keepShaped( std::size_t shape ) {
    // The block is header, fixed part, variable part without gaps. With 12 fixed and 20 variable
    // bytes it takes 35, and the variable part starts at byte 15.
    const std::size_t size = kShapedHeaderSize + mShape.fixedSize + mVariableSize;
    std::shared_ptr< std::uint8_t > owner;
    std::size_t offset = 0;
    std::uint8_t* const block = reserve( size, owner, offset );
    block[ 0 ] = static_cast< std::uint8_t >( shape );
    const auto distance = static_cast< std::uint16_t >( offset );
    std::memcpy( block + 1, &distance, sizeof( distance ) );
    std::memcpy( block + kShapedHeaderSize, mFixed.data(), mShape.fixedSize );
    std::memcpy( block + kShapedHeaderSize + mShape.fixedSize, mVariable.data(), mVariableSize );
    // Shares ownership of the chunk while pointing at the block, so one held block keeps its whole
    // chunk in memory.
    return std::shared_ptr< const std::uint8_t >{ std::move( owner ), block };
}

// An item of a shape the listing has no room for keeps its entries as they come.
std::shared_ptr< const std::uint8_t > ListingBlockWriter::keepSelfDescribed() {
    PackedPropertiesWriter writer;
    for ( std::size_t slot = 0; slot < mForms.size(); ++slot ) {
        if ( mForms[ slot ].encoding != AbsentSlot ) {
            // The original values are gone by now, so they are decoded from the writer's buffers,
            // which are laid out like a shaped block's two parts.
            writer.add( mLayout->properties[ slot ],
                        slot_value( *mLayout, mForms[ slot ], mFixed.data(), mVariable.data(), mShape.strings ) );
        }
    }
    writer.finish();
    std::shared_ptr< std::uint8_t > owner;
    std::size_t offset = 0;
    std::uint8_t* const block = reserve( 1 + writer.size(), owner, offset );
    block[ 0 ] = kSelfDescribed;
    std::memcpy( block + 1, writer.data(), writer.size() );
    return std::shared_ptr< const std::uint8_t >{ std::move( owner ), block };
}

std::uint8_t* ListingBlockWriter::reserve( std::size_t size, std::shared_ptr< std::uint8_t >& owner, std::size_t& offset ) {
    offset = sizeof( ChunkHeader );
    // A block over 8192 bytes gets a chunk of its own, so it neither wastes the rest of the
    // current chunk nor has to fit into one. It starts right after the header, which keeps its
    // distance within two bytes however large it is.
    if ( size > kChunkSize / 4 ) {
        owner = make_chunk( mLayout, size );
        return owner.get() + offset;
    }
    if ( mChunkCapacity - mChunkUsed < size ) {
        // The writer lets go of the full chunk here; blocks handed out from it keep it alive.
        mChunk = make_chunk( mLayout, kChunkSize - sizeof( ChunkHeader ) );
        mChunkUsed = sizeof( ChunkHeader );
        mChunkCapacity = kChunkSize;
    }
    // The offset is counted from the chunk's start, header included, as layout_of goes back by
    // exactly this distance.
    offset = mChunkUsed;
    mChunkUsed += size;
    owner = mChunk;
    return owner.get() + offset;
}

std::shared_ptr< const std::uint8_t > self_described_block( const std::map< ZolProperty, ZolPropVariant >& properties ) {
    PackedPropertiesWriter writer;
    for ( const auto& [ id, value ] : properties ) {
        writer.add( id, value );
    }
    writer.finish();
    if ( writer.size() == 0 ) {
        return nullptr;
    }
    // This block lives outside any chunk, which works because readers of a self-described block
    // never look for a layout. The array deleter is needed as the pointer's element type is a
    // single byte.
    std::shared_ptr< std::uint8_t > block{ new std::uint8_t[ 1 + writer.size() ], std::default_delete< std::uint8_t[] >{} };
    block.get()[ 0 ] = kSelfDescribed;
    std::memcpy( block.get() + 1, writer.data(), writer.size() );
    return block;
}

// A null block, a property the listing has no slot for and one that the item lacks all give an
// empty variant.
ZolPropVariant block_property( const std::uint8_t* block, ZolProperty property ) {
    if ( block == nullptr ) {
        return {};
    }
    if ( block[ 0 ] == kSelfDescribed ) {
        PackedEntry entry{};
        PackedPropertiesReader reader{ block + 1 };
        return reader.find( property, entry ) ? unpack_value( entry ) : ZolPropVariant{};
    }
    const ListingLayout& layout = layout_of( block );
    const SlotForm* const form = shaped_form( layout, block, property );
    if ( form == nullptr ) {
        return {};
    }
    const std::uint8_t* const fixed = block + kShapedHeaderSize;
    const ListingLayout::Shape& shape = layout.shapes[ block[ 0 ] ];
    // The variable part has no stored start; it follows the fixed part, whose size the shape
    // knows.
    return slot_value( layout, *form, fixed, fixed + shape.fixedSize, shape.strings );
}

bool block_text( const std::uint8_t* block, ZolProperty property, tstring& text ) {
    if ( block == nullptr ) {
        return false;
    }
    if ( block[ 0 ] == kSelfDescribed ) {
        PackedEntry entry{};
        PackedPropertiesReader reader{ block + 1 };
        return reader.find( property, entry ) && unpack_text( entry, text );
    }
    const ListingLayout& layout = layout_of( block );
    const SlotForm* const form = shaped_form( layout, block, property );
    // A shared string is not in the block at all, so it has to be looked for before the encoding
    // is tested for StringSlot.
    if ( form != nullptr && form->encoding == SharedSlot && layout.shared[ form->position ].isString() ) {
        text = layout.shared[ form->position ].getString();
        return true;
    }
    if ( form == nullptr || form->encoding != StringSlot ) {
        return false;
    }
    const ListingLayout::Shape& shape = layout.shapes[ block[ 0 ] ];
    const std::uint8_t* const variable = block + kShapedHeaderSize + shape.fixedSize;
    return unpack_string_text( variable_entry( variable, form->position, shape.strings ), text );
}

// Reads a plain value without building a variant. Other means that a value may exist but cannot be
// read this way: the block is self-described, the type differs, or the value is a string or a
// variable-length number. The caller then needs the general path, such as block_property.
FixedRead block_fixed( const std::uint8_t* block, ZolProperty property, VARTYPE type, std::uint64_t& bits ) noexcept {
    if ( block == nullptr ) {
        return FixedRead::Absent;
    }
    if ( block[ 0 ] == kSelfDescribed ) {
        return FixedRead::Other;
    }
    const SlotForm* const form = shaped_form( layout_of( block ), block, property );
    if ( form == nullptr ) {
        return FixedRead::Absent;
    }
    // A shared 64-bit number can be read here although one in the block's variable part cannot.
    // Strings are left out, since their bits would be a pointer.
    const bool sharedFixed = form->encoding == SharedSlot && type != VT_BSTR;
    if ( form->type != type || ( form->encoding != BoolByteSlot && form->encoding != FixedSlot && !sharedFixed ) ) {
        return FixedRead::Other;
    }
    // Meaningful for the two encodings inside the block; for a shared slot, position is an index
    // and this pointer is not read.
    const std::uint8_t* const place = block + kShapedHeaderSize + form->position;
    // Narrower values fill just part of the 64 bits, so the rest must be zero.
    bits = 0;
    if ( form->encoding == SharedSlot ) {
        copy_value_bytes( &bits, &layout_of( block ).shared[ form->position ].uhVal, value_width( type ) );
    } else if ( form->encoding == BoolByteSlot ) {
        // Widened through 16 unsigned bits, so that true gives 0xFFFF without sign extension into
        // the upper bits.
        bits = *place != 0 ? static_cast< std::uint16_t >( VARIANT_TRUE ) : static_cast< std::uint16_t >( VARIANT_FALSE );
    } else {
        copy_value_bytes( &bits, place, value_width( type ) );
    }
    return FixedRead::Read;
}

std::map< ZolProperty, ZolPropVariant > block_properties( const std::uint8_t* block ) {
    std::map< ZolProperty, ZolPropVariant > properties;
    if ( block == nullptr ) {
        return properties;
    }
    if ( block[ 0 ] == kSelfDescribed ) {
        PackedEntry entry{};
        PackedPropertiesReader reader{ block + 1 };
        while ( reader.next( entry ) ) {
            // The end hint makes insertion cheap when ids arrive in ascending order; in another
            // order the map is still correct, just slower to fill.
            properties.emplace_hint( properties.end(), entry.property, unpack_value( entry ) );
        }
        return properties;
    }
    const ListingLayout& layout = layout_of( block );
    const std::size_t shapeNumber = block[ 0 ];
    const ListingLayout::Shape& shape = layout.shapes[ shapeNumber ];
    const SlotForm* const forms = layout.forms.data() + shapeNumber * layout.properties.size();
    const std::uint8_t* const fixed = block + kShapedHeaderSize;
    // Visits the slots of the block's shape in listing order and leaves out the absent ones, so
    // the map holds just what the item has.
    for ( std::size_t slot = 0; slot < layout.properties.size(); ++slot ) {
        if ( forms[ slot ].encoding != AbsentSlot ) {
            properties.emplace_hint( properties.end(), layout.properties[ slot ],
                                     slot_value( layout, forms[ slot ], fixed, fixed + shape.fixedSize, shape.strings ) );
        }
    }
    return properties;
}

} // namespace zolta
