/*
 * Checks that archive items hand back exactly the properties that were put into them or that the
 * engine reports. One group of tests opens real archives, takes the reader's listing and compares
 * it with a property-by-property query of the same reader, and also bounds the heap a large
 * listing keeps. The other group builds items by hand with setProperty, copies them or reads them
 * directly, and compares the results with the source variants. The helpers in the unnamed
 * namespace do the scanning, the archive building and the heap measuring.
 */
#include <catch2/catch.hpp>

#include "test_fixtures.hpp"
#include "variant_identity.hpp"

#include <zolta/zolarchivereader.hpp>
#include <zolta/zolarchivewriter.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zolformat.hpp>
#include <zolta/zoltalibrary.hpp>

#include <map>
#include <string>
#include <vector>

#if defined( __GLIBC__ )
#include <malloc.h>
#endif

#if defined( __SANITIZE_ADDRESS__ ) || defined( __SANITIZE_THREAD__ )
#define ZOLTA_TEST_SANITIZED_HEAP 1
#elif defined( __has_feature )
#if __has_feature( address_sanitizer ) || __has_feature( thread_sanitizer )
// The feature test sits in its own nested condition because a preprocessor without __has_feature
// could not parse the call, even behind a defined check on the same line.
#define ZOLTA_TEST_SANITIZED_HEAP 1
#endif
#endif

#if defined( ZOLTA_TEST_SANITIZED_HEAP )
// The sanitizers' allocator keeps its own heap, which mallinfo2 does not see, and counts it here.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define ZOLTA_TEST_HEAP_MEASURED 1
#elif defined( __GLIBC__ ) && __GLIBC_PREREQ( 2, 33 )
// mallinfo2 exists from glibc 2.33 on. The older mallinfo reports in int fields, which wrap on
// large heaps.
#define ZOLTA_TEST_HEAP_MEASURED 1
#endif

// Where the heap in use cannot be measured, the check that needs it is hidden rather than
// passed without a measure.
#if defined( ZOLTA_TEST_HEAP_MEASURED )
#define ZOLTA_TEST_NEEDS_HEAP_MEASURE
#else
// Catch2 leaves tests tagged [.] out of a default run. The macro is a string literal, or nothing,
// so that it joins the tag literal written just before it.
#define ZOLTA_TEST_NEEDS_HEAP_MEASURE "[.]"
#endif

using namespace zolta;
using namespace zolta::test;

namespace {

// What asking the archive for every listed id gives.
std::map< ZolProperty, ZolPropVariant > scanned_properties( const ZolArchiveReader& reader, std::uint32_t index ) {
    std::map< ZolProperty, ZolPropVariant > properties;
    // The last listed id is included in the scan. Ids above it are not asked for, so a listing
    // that held one would fail the size comparison in require_listing_matches_scan.
    for ( std::uint32_t id = 0; id <= static_cast< std::uint32_t >( kLastListedProperty ); ++id ) {
        const auto property = static_cast< ZolProperty >( id );
        ZolPropVariant value = reader.itemProperty( index, property );
        // Empty answers are dropped because the listing is expected to have no entry for them.
        // Keeping them would make the two maps differ in size.
        if ( !value.isEmpty() ) {
            properties.emplace( property, std::move( value ) );
        }
    }
    return properties;
}

void require_listing_matches_scan( const ZolArchiveReader& reader ) {
    const auto items = reader.items();
    REQUIRE( items.size() == reader.itemsCount() );
    for ( const auto& item : items ) {
        const auto listed = item.itemProperties();
        const auto scanned = scanned_properties( reader, item.index() );
        INFO( "item " << item.index() );
        // Equal sizes, together with every scanned key being found below, prove that both maps
        // have the same keys. Without this check an extra listed property would go unnoticed.
        REQUIRE( listed.size() == scanned.size() );
        for ( const auto& entry : scanned ) {
            INFO( "property " << static_cast< std::uint32_t >( entry.first ) );
            const auto found = listed.find( entry.first );
            REQUIRE( found != listed.end() );
            REQUIRE( same_variant( found->second, entry.second ) );
            // The single lookup is checked as well as the map, since the two could disagree about
            // the same stored value.
            REQUIRE( same_variant( item.propertyValue( entry.first ), entry.second ) );
        }
    }
}

// Builds a 7z archive in memory from tiny files whose content is their own number. Index 1234
// becomes folder4/item1234.txt holding the text 1234, so paths differ while only ten folders
// occur.
std::vector< byte_t > many_items_archive( const ZoltaLibrary& lib, int itemCount ) {
    std::vector< std::vector< byte_t > > contents;
    // Reserving up front means that appending never moves the buffers already passed to addFile by
    // reference. They are also declared before the writer, so they outlive it.
    contents.reserve( static_cast< std::size_t >( itemCount ) );
    ZolArchiveWriter writer{ lib, ZolFormat::SevenZip };
    for ( int index = 0; index < itemCount; ++index ) {
        const std::string text = std::to_string( index );
        contents.emplace_back( text.begin(), text.end() );
        writer.addFile( contents.back(), "folder" + std::to_string( index % 10 ) + "/item" + text + ".txt" );
    }
    std::vector< byte_t > archive;
    writer.compressTo( archive );
    return archive;
}

#if defined( ZOLTA_TEST_HEAP_MEASURED )
// Counts the whole process, not one object, so a single reading says little. Only the difference
// between two readings taken around an operation is useful.
std::size_t heap_in_use() {
#if defined( ZOLTA_TEST_SANITIZED_HEAP )
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}
#endif

} // namespace

TEST_CASE( "ZolArchiveReader: Listed items hold what a scan of every id finds", "[zolarchivereader][items]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ZolInFormat* const formats[] = { &ZolFormat::Zip,  &ZolFormat::BZip2, &ZolFormat::Rar,  &ZolFormat::Lzh,
                                           &ZolFormat::SevenZip, &ZolFormat::Lzma, &ZolFormat::Xz, &ZolFormat::Rar5,
                                           &ZolFormat::Wim,  &ZolFormat::Iso,   &ZolFormat::Split, &ZolFormat::Tar,
                                           &ZolFormat::GZip };
    int listedArchives = 0;
    for ( const auto& entry : fs::recursive_directory_iterator{ test_archives_dir } ) {
        if ( !entry.is_regular_file() ) {
            continue;
        }
        // Each file is tried with each format, and the wrong pairings are expected to throw. A
        // failed REQUIRE throws Catch's own type, not ZolException, so the handler below does not
        // hide a mismatch.
        for ( const ZolInFormat* format : formats ) {
            try {
                // The suite's password opens the archives with encrypted headers too.
                const ZolArchiveReader reader{ lib, to_tstring( entry.path() ), *format, "quartzmilk" };
                INFO( "archive " << entry.path() << " as format " << static_cast< int >( format->id() ) );
                require_listing_matches_scan( reader );
                ++listedArchives;
            } catch ( const ZolException& ) {
                // not an archive of this format
            }
        }
    }
    // Since failures to open are ignored, the test would pass without comparing anything if no
    // archive opened. The count is of archive and format pairs, so a file that opens under two
    // formats adds two.
    REQUIRE( listedArchives > 50 );
}

TEST_CASE( "ZolArchiveReader: A listing keeps its items small",
           "[zolarchivereader][items]" ZOLTA_TEST_NEEDS_HEAP_MEASURE ) {
#if defined( ZOLTA_TEST_HEAP_MEASURED )
    // Enough items to spread the one-off costs of the listing thinly. At the limit the whole
    // listing may keep 2000 * 112 = 224000 bytes.
    constexpr int kItemCount = 2000;
    // The item and one block for all its properties, allocation headers included: about 100
    // bytes for these items.
    constexpr std::size_t kMaxBytesPerItem = 112;
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const std::vector< byte_t > archive = many_items_archive( lib, kItemCount );
    const ZolArchiveReader reader{ lib, archive, ZolFormat::SevenZip };

    // The reader is already open here, so what its construction allocated is in both readings and
    // cancels out. The items must still be alive at the second reading, or their memory would not
    // be counted.
    const std::size_t before = heap_in_use();
    const auto items = reader.items();
    const std::size_t after = heap_in_use();

    REQUIRE( items.size() == static_cast< std::size_t >( kItemCount ) );
    // The sizes are unsigned, so a heap that shrank would wrap to a huge number. It becomes zero
    // instead, which the check for a positive measure then rejects.
    const std::size_t retained = after > before ? after - before : 0;
    INFO( "bytes per item: " << retained / kItemCount );
    REQUIRE( retained > 0 ); // a measure that sees nothing proves nothing
    // The division rounds down, so 225999 bytes over 2000 items still counts as 112 and passes,
    // while 226000 gives 113 and fails.
    REQUIRE( retained / kItemCount <= kMaxBytesPerItem );
#endif
}

TEST_CASE( "ZolArchiveItemInfo: Stored properties read back exactly", "[zolarchiveiteminfo][setProperty]" ) {
    ZolPropVariant time{ FILETIME{ 0x89ABCDEF, 0x01D2C3B4 } };
    time.wReserved1 = 23; // a time's precision, as the engine marks it
    // The type says string but no string is assigned, which is a separate case from the empty
    // string literal in the list below.
    ZolPropVariant nullString;
    nullString.vt = VT_BSTR;
    ZolPropVariant oddBytes;
    oddBytes.vt = VT_BSTR;
    // Three bytes are not a whole number of wide characters, so a store that counts a string's
    // length in characters would lose or add bytes.
    oddBytes.bstrVal = SysAllocStringByteLen( "abc", 3 );
    ZolPropVariant foreignKind;
    foreignKind.vt = 0x2011; // a kind the library never makes
    foreignKind.uhVal = 0x1122334455667788ULL;

    const std::vector< ZolPropVariant > values = { ZolPropVariant{ true },
                                                   ZolPropVariant{ std::uint8_t{ 0xAB } },
                                                   ZolPropVariant{ std::int16_t{ -2 } },
                                                   ZolPropVariant{ std::uint32_t{ 0xA1ED8000 } },
                                                   ZolPropVariant{ std::uint64_t{ 0xFEDCBA9876543210ULL } },
                                                   time,
                                                   ZolPropVariant{ L"" },
                                                   ZolPropVariant{ L"dir/\u00e9\u4e16\U0001F600.txt" },
                                                   ZolPropVariant{ std::wstring{ L"nul\0inside", 10 } },
                                                   ZolPropVariant{ std::wstring{ L"lone\xD800surrogate" } },
                                                   nullString,
                                                   oddBytes,
                                                   foreignKind };
    ZolArchiveItemInfo item{ 7 };
    std::uint32_t id = 0;
    for ( const auto& value : values ) {
        // The 13 values get the ids 0, 37, 74 and so on up to 444, so the ids are sparse and start
        // at zero.
        item.setProperty( static_cast< ZolProperty >( id * 37 ), value );
        ++id;
    }
    // Id 0 already holds this value from the loop, so the size check on the copy fails if setting
    // it again adds a second entry.
    item.setProperty( ZolProperty::NoProperty, values.front() ); // replaces, never duplicates

    // Reading back through a copy tests the copy constructor along with the storage.
    const ZolArchiveItemInfo copy{ item };
    REQUIRE( copy.itemProperties().size() == values.size() );
    for ( id = 0; id < values.size(); ++id ) {
        INFO( "value " << id );
        REQUIRE( same_variant( copy.itemProperty( static_cast< ZolProperty >( id * 37 ) ), values[ id ] ) );
    }
    REQUIRE( copy.itemProperty( ZolProperty::Path ).isEmpty() );
}

TEST_CASE( "ZolArchiveItemInfo: Names and paths read the same as their strings", "[zolarchiveiteminfo][path]" ) {
    // The strings with an embedded null pass their length explicitly, here 14, because a
    // constructor taking only a pointer would stop at the null. The pair D83D DE00 encodes U+1F600
    // in UTF-16, but where wchar_t has 32 bits it is two separate units, unlike the \U0001F600
    // above it.
    const std::vector< std::wstring > names = {
        L"plain/name.txt",
        L"dir/caf\u00e9 \u4e16\U0001F600.txt",
        std::wstring{ L"latin1/caf" } + wchar_t{ 0xEFE9 } + L".txt", // the engine's escape of byte 0xE9
        std::wstring{ L"mixed/" } + wchar_t{ 0xEF80 } + L"\u00e9" + wchar_t{ 0xEFFF },
        std::wstring{ L"pair/" } + wchar_t{ 0xD83D } + wchar_t{ 0xDE00 } + L".txt",
        std::wstring{ L"lone/" } + wchar_t{ 0xD800 } + L".txt",
        std::wstring{ L"nul\0inside.bin", 14 },
        L"" };
    for ( const auto& name : names ) {
        // The variant's own getString supplies the expected text, so the test demands agreement
        // with that conversion and does not spell out the converted bytes.
        const ZolPropVariant value{ name };
        INFO( "expected " << value.getString() );
        ZolArchiveItemInfo byPath{ 1 };
        byPath.setProperty( ZolProperty::Path, value );
        REQUIRE( byPath.path() == value.getString() );
        // With only a path stored, the name is its last component: plain/name.txt gives name.txt.
        REQUIRE( byPath.name() == fs::path{ value.getString() }.filename().string() );

        ZolArchiveItemInfo byName{ 2 };
        byName.setProperty( ZolProperty::Name, value );
        byName.setProperty( ZolProperty::Extension, value );
        REQUIRE( byName.name() == value.getString() );
        // With no path stored, path() falls back to the name. The stored name and extension come
        // back whole, so plain/name.txt is not cut down to name.txt here.
        REQUIRE( byName.path() == value.getString() );
        REQUIRE( byName.extension() == value.getString() );
    }
}

TEST_CASE( "ZolArchiveItemInfo: Values of every stored form read back exactly, set in any order",
           "[zolarchiveiteminfo][setProperty]" ) {
    ZolPropVariant oddBool{ true };
    oddBool.boolVal = 1; // neither VARIANT_TRUE nor VARIANT_FALSE
    ZolPropVariant markedWord{ std::uint32_t{ 5 } };
    markedWord.wReserved3 = 0xFFFF;
    ZolPropVariant markedTime{ FILETIME{ 0xFFFFFFFF, 0xFFFFFFFF } };
    markedTime.wReserved1 = 0xFFFF;
    markedTime.wReserved2 = 1;
    markedTime.wReserved3 = 0x8000;
    ZolPropVariant markedEmpty;
    markedEmpty.wReserved2 = 9;
    // The numbers sit on both sides of size limits: 127 is the last to fit 7 bits and 0x1FFFFF the
    // last to fit 21. The largest unsigned value and the signed -1 share the same 64 bits, so only
    // the type tells them apart.
    const std::vector< ZolPropVariant > values = { ZolPropVariant{ false },
                                                   ZolPropVariant{ true },
                                                   oddBool,
                                                   ZolPropVariant{ std::uint32_t{ 0 } },
                                                   ZolPropVariant{ std::uint32_t{ 0x1FFFFF } },
                                                   ZolPropVariant{ std::uint32_t{ 0x200000 } },
                                                   ZolPropVariant{ std::uint32_t{ 0xFFFFFFFF } },
                                                   ZolPropVariant{ std::uint64_t{ 0 } },
                                                   ZolPropVariant{ std::uint64_t{ 127 } },
                                                   ZolPropVariant{ std::uint64_t{ 128 } },
                                                   ZolPropVariant{ std::uint64_t{ 0xFFFFFFFFFFFFFFFFULL } },
                                                   ZolPropVariant{ std::int64_t{ -1 } },
                                                   markedWord,
                                                   markedTime,
                                                   markedEmpty,
                                                   ZolPropVariant{ L"name" } };
    // Neighbouring ids, spaced ones and ids far beyond the engine's.
    const std::vector< std::uint32_t > spacings = { 1, 6, 7, 8, 37, 0x10000 };
    for ( const std::uint32_t spacing : spacings ) {
        INFO( "spacing " << spacing );
        // Ids start at 1, which leaves id 0 free for the final check. With spacing 7 the 16 values
        // take the ids 1, 8, 15 and so on up to 106.
        const auto idOf = [ spacing ]( std::size_t position ) {
            return static_cast< ZolProperty >( 1 + position * spacing );
        };
        ZolArchiveItemInfo item{ 3 };
        // The test compares before it decrements, so the body runs from 15 down to 0 and the
        // unsigned counter never wraps inside it.
        for ( std::size_t position = values.size(); position-- > 0; ) { // last id first
            // Each id first gets its neighbour's value: position 0 gets values[ 1 ] and position
            // 15 wraps round to values[ 0 ]. The later passes must therefore really replace
            // something, often with a value of another kind or size.
            item.setProperty( idOf( position ), values[ ( position + 1 ) % values.size() ] );
        }
        // Even positions are corrected while the odd ones between them still hold the wrong
        // values, so a replacement that damages its neighbours can show. The next loop then
        // corrects the odd ones.
        for ( std::size_t position = 0; position < values.size(); position += 2 ) { // every other one again
            item.setProperty( idOf( position ), values[ position ] );
        }
        for ( std::size_t position = 1; position < values.size(); position += 2 ) {
            item.setProperty( idOf( position ), values[ position ] );
        }

        const ZolArchiveItemInfo copy{ item };
        const auto all = copy.itemProperties();
        // The marked empty variant counts too: an empty type with a reserved word set must still
        // be kept as an entry.
        REQUIRE( all.size() == values.size() );
        for ( std::size_t position = 0; position < values.size(); ++position ) {
            INFO( "value " << position );
            REQUIRE( same_variant( copy.itemProperty( idOf( position ) ), values[ position ] ) );
            REQUIRE( same_variant( all.at( idOf( position ) ), values[ position ] ) );
            // With spacing 1 the next id belongs to the next value. With wider spacing it falls in
            // a gap, or past the last id, and must read as a fresh variant and not as a
            // neighbour's value.
            if ( spacing > 1 ) {
                const auto between = static_cast< ZolProperty >( static_cast< std::uint32_t >( idOf( position ) ) + 1 );
                REQUIRE( same_variant( copy.itemProperty( between ), ZolPropVariant{} ) );
            }
        }
        REQUIRE( copy.itemProperty( ZolProperty::NoProperty ).isEmpty() );
    }
}
