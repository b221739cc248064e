/*
 * Runs the same settings checks against four compressor classes through one type list, so a setter
 * that behaves differently in one of them fails under that type's name. A typical test loads the
 * 7-zip library, builds a compressor for a chosen format, checks the starting value, then
 * alternates a setter with its getter. Checks build on one another within a test, because a
 * rejected value is expected to leave the previously accepted one in place. Format, compression
 * method, dictionary size and word size are linked: the format limits the methods, and the method
 * sets the range for the two sizes. No archive is written here; just the stored settings are
 * examined.
 */
#include <catch2/catch.hpp>

#include "test_fixtures.hpp"

#include <zolta/zolarchivewriter.hpp>
#include <zolta/zolcompressor.hpp>
#include <zolta/zolfilecompressor.hpp>
#include <zolta/zoltalibrary.hpp>

#include <cstdint>
#include <limits>
#include <tuple>

using namespace zolta;
using namespace zolta::test;

using CreatorTypes = std::tuple< ZolArchiveWriter, ZolFileCompressor, ZolMemCompressor, ZolStreamCompressor >;

// Pairs a label for the section title with a format. The format is held by reference, so copying
// this struct during generation still leads back to the original format object, which must outlive
// the test run.
struct TestOutputFormat {
    const char* name;
    const ZolInOutFormat& format;
};

// Follows one compressor through a chain of password changes, where the expected header encryption
// flag depends on the calls before it. Reordering the steps changes the expected results.
TEMPLATE_LIST_TEST_CASE( "ZolAbstractArchiveCreator: setPassword(...) / password() / cryptHeaders()",
                         "[zolabstractarchivecreator]",
                         CreatorTypes ) {
    // The library is declared before the compressor that receives it, so at the end of the scope
    // it is destroyed after the compressor. Keep this order in new tests.
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    TestType compressor( lib, ZolFormat::SevenZip );

    REQUIRE( compressor.password().empty() );
    REQUIRE( !compressor.cryptHeaders() );

    // The one-argument form on a fresh object leaves header encryption off.
    compressor.setPassword( "lupo" );
    REQUIRE( compressor.password() == "lupo" );
    REQUIRE( !compressor.cryptHeaders() );

    compressor.setPassword( "fiume", true );
    REQUIRE( compressor.password() == "fiume" );
    REQUIRE( compressor.cryptHeaders() );

    // Omitting the second argument is not the same as passing false: the flag turned on with
    // "fiume" survives the change to "grape". A caller who wants headers readable again can't rely
    // on the short form to switch the flag off.
    compressor.setPassword( "grape" );
    REQUIRE( compressor.password() == "grape" );
    REQUIRE( compressor.cryptHeaders() );

    // An empty password clears both settings, since header encryption has no meaning without a
    // password.
    compressor.setPassword( "" );
    REQUIRE( compressor.password().empty() );
    REQUIRE( !compressor.cryptHeaders() );

    // Shows that the flag was really reset by the empty password: the short form keeps the current
    // flag, and that flag is now false.
    compressor.setPassword( "ocean!" );
    REQUIRE( compressor.password() == "ocean!" );
    REQUIRE( !compressor.cryptHeaders() );

    // Goes from password and flag both set straight to cleared, with no short-form call in between
    // that could have affected the flag.
    compressor.setPassword( "qjz", true );
    compressor.setPassword( "" );
    REQUIRE( compressor.password().empty() );
    REQUIRE( !compressor.cryptHeaders() );
}

// ZIP passwords are limited to printable ASCII, 0x20 to 0x7E, and a character outside that range
// makes the setter throw. Each rejected password is followed by a check that "doorbell" is still
// stored, so validation has to happen before the old value is overwritten.
TEMPLATE_LIST_TEST_CASE(
    "ZolAbstractArchiveCreator:setPassword(...) with a non-ASCII string should throw when using the ZIP format",
    "[zolabstractarchivecreator]",
    CreatorTypes ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    TestType compressor( lib, ZolFormat::Zip );

    REQUIRE( compressor.password().empty() );
    REQUIRE( !compressor.cryptHeaders() );

    REQUIRE_NOTHROW( compressor.setPassword( "doorbell" ) );
    REQUIRE( compressor.password() == "doorbell" );
    REQUIRE( !compressor.cryptHeaders() );

    // The letter ñ lies outside ASCII, so one such character is enough to refuse the whole
    // password.
    REQUIRE_THROWS( compressor.setPassword( "lumbreriña" ) );
    REQUIRE( compressor.password() == "doorbell" );
    REQUIRE( !compressor.cryptHeaders() );

    // Carriage return, 0x0D, is ASCII but a control character, so being below 0x80 is not
    // sufficient.
    REQUIRE_THROWS( compressor.setPassword( "sun\rbeam" ) );
    REQUIRE( compressor.password() == "doorbell" );
    REQUIRE( !compressor.cryptHeaders() );

    // 0x1F is the last control code before the space, which makes it the lower boundary of the
    // rejected range. The literal is split in two because a hex escape takes in as many hex digits
    // as follow it: joined up, the "de" of "delimiter" would become part of the escape.
    REQUIRE_THROWS( compressor.setPassword( "rows\x1F" "delimiter" ) );
    REQUIRE( compressor.password() == "doorbell" );
    REQUIRE( !compressor.cryptHeaders() );

    // 0x7F, the delete character, is the one control code above the printable range. It ends the
    // literal, so no split is needed here.
    REQUIRE_THROWS( compressor.setPassword( "rub\x7F" ) );
    REQUIRE( compressor.password() == "doorbell" );
    REQUIRE( !compressor.cryptHeaders() );

    // A space is 0x20, one above the rejected 0x1F, and must be accepted.
    REQUIRE_NOTHROW( compressor.setPassword( "lanterns ring bright" ) );
    REQUIRE( compressor.password() == "lanterns ring bright" );
    REQUIRE( !compressor.cryptHeaders() );

    // A tilde is 0x7E, one below the rejected 0x7F, and marks the highest accepted character.
    REQUIRE_NOTHROW( compressor.setPassword( "harvests~moon~glows" ) );
    REQUIRE( compressor.password() == "harvests~moon~glows" );
    REQUIRE( !compressor.cryptHeaders() );

    // The empty string contains no character to reject, so it passes the ZIP check and clears the
    // password as it does for 7z.
    REQUIRE_NOTHROW( compressor.setPassword( "" ) );
    REQUIRE( compressor.password().empty() );
    REQUIRE( !compressor.cryptHeaders() );
}

// Both getters must report the format given to the constructor, whichever accessor a caller uses.
TEMPLATE_LIST_TEST_CASE( "ZolAbstractArchiveCreator: format() / compressionFormat()",
                         "[zolabstractarchivecreator]",
                         CreatorTypes ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };

    // Catch2 reruns the test case from the top for each generated entry, so a new library object
    // is created per format. The as<> helper fixes the element type of the generated list.
    auto testFormat = GENERATE( as< TestOutputFormat >(),
                                TestOutputFormat{ "ZIP", ZolFormat::Zip },
                                TestOutputFormat{ "BZIP2", ZolFormat::BZip2 },
                                TestOutputFormat{ "7Z", ZolFormat::SevenZip },
                                TestOutputFormat{ "XZ", ZolFormat::Xz },
                                TestOutputFormat{ "WIM", ZolFormat::Wim },
                                TestOutputFormat{ "TAR", ZolFormat::Tar },
                                TestOutputFormat{ "GZIP", ZolFormat::GZip } );

    // The label goes into the section name so that a failure report tells which format was being
    // tested.
    DYNAMIC_SECTION( "Format: " << testFormat.name ) {
        TestType compressor( lib, testFormat.format );
        REQUIRE( compressor.compressionFormat() == testFormat.format );
        REQUIRE( compressor.format() == testFormat.format );
    }
}

// Steps through the levels and reads each one back, starting from the default of Normal.
TEMPLATE_LIST_TEST_CASE( "ZolAbstractArchiveCreator: setCompressionLevel(...) / compressionLevel()",
                         "[zolabstractarchivecreator]",
                         CreatorTypes ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    TestType compressor( lib, ZolFormat::SevenZip );

    REQUIRE( compressor.compressionLevel() == ZolCompressionLevel::Normal );

    compressor.setCompressionLevel( ZolCompressionLevel::None );
    REQUIRE( compressor.compressionLevel() == ZolCompressionLevel::None );

    compressor.setCompressionLevel( ZolCompressionLevel::Fastest );
    REQUIRE( compressor.compressionLevel() == ZolCompressionLevel::Fastest );

    compressor.setCompressionLevel( ZolCompressionLevel::Fast );
    REQUIRE( compressor.compressionLevel() == ZolCompressionLevel::Fast );

    // Normal is assigned again after Fast, so it is also tested as an explicitly set value and not
    // just as the starting one.
    compressor.setCompressionLevel( ZolCompressionLevel::Normal );
    REQUIRE( compressor.compressionLevel() == ZolCompressionLevel::Normal );

    compressor.setCompressionLevel( ZolCompressionLevel::Max );
    REQUIRE( compressor.compressionLevel() == ZolCompressionLevel::Max );

    compressor.setCompressionLevel( ZolCompressionLevel::Ultra );
    REQUIRE( compressor.compressionLevel() == ZolCompressionLevel::Ultra );
}

// For each format, checks the default method, the methods it accepts and those for which the
// setter throws. Sections run in separate passes through the test case, so a method chosen in one
// never carries over to another.
TEMPLATE_LIST_TEST_CASE( "ZolAbstractArchiveCreator: setCompressionMethod(...) / compressionMethod()",
                         "[zolabstractarchivecreator]",
                         CreatorTypes ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };

    // 7z starts with Lzma2 and also takes Copy, Lzma, Ppmd and BZip2. The two Deflate variants are
    // refused when compressing, so asking for them is an error and not a silent fallback to the
    // default.
    SECTION( "7Z Compression Methods" ) {
        TestType compressor( lib, ZolFormat::SevenZip );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::Lzma2 );

        compressor.setCompressionMethod( ZolCompressionMethod::Copy );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::Copy );

        compressor.setCompressionMethod( ZolCompressionMethod::Lzma );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::Lzma );

        compressor.setCompressionMethod( ZolCompressionMethod::Lzma2 );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::Lzma2 );

        compressor.setCompressionMethod( ZolCompressionMethod::Ppmd );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::Ppmd );

        compressor.setCompressionMethod( ZolCompressionMethod::BZip2 );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::BZip2 );

        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Deflate ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Deflate64 ) );
    }

    // ZIP is close to the mirror image of 7z: Deflate is the default, Deflate64 is allowed, and
    // Lzma2 is the one method here that throws. Code that switches format therefore can't assume
    // that a method valid for one is valid for the other.
    SECTION( "ZIP Compression Methods" ) {
        TestType compressor( lib, ZolFormat::Zip );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::Deflate );

        compressor.setCompressionMethod( ZolCompressionMethod::Copy );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::Copy );

        compressor.setCompressionMethod( ZolCompressionMethod::Deflate );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::Deflate );

        compressor.setCompressionMethod( ZolCompressionMethod::Deflate64 );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::Deflate64 );

        compressor.setCompressionMethod( ZolCompressionMethod::BZip2 );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::BZip2 );

        compressor.setCompressionMethod( ZolCompressionMethod::Lzma );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::Lzma );

        compressor.setCompressionMethod( ZolCompressionMethod::Ppmd );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::Ppmd );

        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Lzma2 ) );
    }

    // A bzip2 stream has a single possible method. Setting that method explicitly must still
    // succeed, so generic code may pass the right method without treating single-method formats as
    // a special case.
    SECTION( "BZIP2 Compression Methods" ) {
        TestType compressor( lib, ZolFormat::BZip2 );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::BZip2 );

        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Copy ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Lzma ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Lzma2 ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Ppmd ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Deflate ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Deflate64 ) );
        REQUIRE_NOTHROW( compressor.setCompressionMethod( ZolCompressionMethod::BZip2 ) );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::BZip2 );
    }

    // gzip accepts plain Deflate alone. Deflate64 is a separate method despite the similar name
    // and is refused like the rest.
    SECTION( "GZIP Compression Methods" ) {
        TestType compressor( lib, ZolFormat::GZip );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::Deflate );

        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Copy ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Lzma ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Lzma2 ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Ppmd ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::BZip2 ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Deflate64 ) );
        REQUIRE_NOTHROW( compressor.setCompressionMethod( ZolCompressionMethod::Deflate ) );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::Deflate );
    }

    // Tar bundles files without compressing them, so Copy is both its default and its one accepted
    // method.
    SECTION( "TAR Compression Methods" ) {
        TestType compressor( lib, ZolFormat::Tar );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::Copy );

        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Lzma ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Lzma2 ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Ppmd ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::BZip2 ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Deflate ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Deflate64 ) );
        REQUIRE_NOTHROW( compressor.setCompressionMethod( ZolCompressionMethod::Copy ) );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::Copy );
    }

    // WIM is treated like tar for this setting: it reports Copy and refuses the compressing
    // methods.
    SECTION( "WIM Compression Methods" ) {
        TestType compressor( lib, ZolFormat::Wim );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::Copy );

        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Lzma ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Lzma2 ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Ppmd ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::BZip2 ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Deflate ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Deflate64 ) );
        REQUIRE_NOTHROW( compressor.setCompressionMethod( ZolCompressionMethod::Copy ) );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::Copy );
    }

    // xz accepts Lzma2 but not the older Lzma, so the two can't be swapped here as they can in 7z.
    SECTION( "XZ Compression Methods" ) {
        TestType compressor( lib, ZolFormat::Xz );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::Lzma2 );

        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Copy ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Lzma ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Ppmd ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::BZip2 ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Deflate ) );
        REQUIRE_THROWS( compressor.setCompressionMethod( ZolCompressionMethod::Deflate64 ) );
        REQUIRE_NOTHROW( compressor.setCompressionMethod( ZolCompressionMethod::Lzma2 ) );
        REQUIRE( compressor.compressionMethod() == ZolCompressionMethod::Lzma2 );
    }
}

// Dictionary limits depend on the compression method. The limits themselves are accepted, values
// beyond them throw, and 0 is what the getter returns before a size has been set.
TEMPLATE_LIST_TEST_CASE( "ZolAbstractArchiveCreator: setDictionarySize(...) / dictionarySize()",
                         "[zolabstractarchivecreator]",
                         CreatorTypes ) {
    constexpr auto kMaxLzmaDictionarySize = static_cast< std::int64_t >( 0x60000000 );  // 1536 MiB
    constexpr auto kMaxPpmdDictionarySize = static_cast< std::uint32_t >( 0x40000000 );  // 1 GiB
    // 900 * 1024 gives 921600 bytes, far below the limits of the other two methods, so a size that
    // suits Lzma can easily be too large here.
    constexpr auto kMaxBzip2DictionarySize = static_cast< std::int64_t >( 900 * 1024 );  // 900 KiB

    const ZoltaLibrary lib{ sevenzip_lib_path() };

    SECTION( "SevenZip format + Lzma/Lzma2 compression methods" ) {
        TestType compressor( lib, ZolFormat::SevenZip );
        REQUIRE( compressor.dictionarySize() == 0 );

        // The section is run once for Lzma and once for Lzma2, and since Catch2 restarts the test
        // case for the second value, the compressor is new and its size is 0 again.
        auto testMethod = GENERATE( ZolCompressionMethod::Lzma, ZolCompressionMethod::Lzma2 );
        // The method is chosen before the size because the size is checked against the limit of
        // the current method.
        compressor.setCompressionMethod( testMethod );

        // 1024 * 1024 * 1024 is 1073741824, which is below the Lzma limit of 1610612736 and so
        // must be stored unchanged.
        const std::uint32_t dictionarySize = 1024u * 1024u * 1024u;
        compressor.setDictionarySize( dictionarySize );
        REQUIRE( compressor.dictionarySize() == dictionarySize );

        compressor.setDictionarySize( kMaxLzmaDictionarySize );
        REQUIRE( compressor.dictionarySize() == kMaxLzmaDictionarySize );

        // The largest 32-bit value, 4294967295, is well over the limit. The throw must leave the
        // last valid size in place, which the next check confirms.
        REQUIRE_THROWS( compressor.setDictionarySize( std::numeric_limits< uint32_t >::max() ) );
        REQUIRE( compressor.dictionarySize() == kMaxLzmaDictionarySize );
    }

    SECTION( "Zip format + Ppmd compression methods" ) {
        TestType compressor( lib, ZolFormat::Zip );
        REQUIRE( compressor.dictionarySize() == 0 );

        // ZIP starts with Deflate, so Ppmd has to be selected first for its dictionary limit to
        // apply.
        compressor.setCompressionMethod( ZolCompressionMethod::Ppmd );

        const std::uint32_t dictionarySize = 1024u * 1024u * 1024u;
        compressor.setDictionarySize( dictionarySize );
        REQUIRE( compressor.dictionarySize() == dictionarySize );

        compressor.setDictionarySize( kMaxPpmdDictionarySize );
        REQUIRE( compressor.dictionarySize() == kMaxPpmdDictionarySize );

        REQUIRE_THROWS( compressor.setDictionarySize( std::numeric_limits< uint32_t >::max() ) );
        REQUIRE( compressor.dictionarySize() == kMaxPpmdDictionarySize );

        // Three values mean three passes through this section, with the Ppmd steps above repeated
        // in each. The methods listed are ones for which the dictionary size is not adjustable.
        auto testMethod =
            GENERATE( ZolCompressionMethod::Copy, ZolCompressionMethod::Deflate, ZolCompressionMethod::Deflate64 );
        compressor.setCompressionMethod( testMethod );
        // For these methods a size is ignored and not refused: passing 1048576 doesn't throw, yet
        // the getter reports 0. Neither the new size nor the 1 GiB kept from Ppmd may show up
        // afterwards, so callers must not expect to read back what they passed.
        REQUIRE_NOTHROW( compressor.setDictionarySize( 1024 * 1024 ) );
        REQUIRE( compressor.dictionarySize() == 0 );
    }

    // No method needs to be selected because the BZip2 format already starts with its single
    // method. The accepted sizes run from a small 1024 up to the 921600 limit, and the overflow
    // attempt leaves that limit stored.
    SECTION( "BZip2 format and compression methods" ) {
        TestType compressor( lib, ZolFormat::BZip2 );
        REQUIRE( compressor.dictionarySize() == 0 );

        const std::uint32_t dictionarySize = 1024u;
        compressor.setDictionarySize( dictionarySize );
        REQUIRE( compressor.dictionarySize() == dictionarySize );

        compressor.setDictionarySize( kMaxBzip2DictionarySize );
        REQUIRE( compressor.dictionarySize() == kMaxBzip2DictionarySize );

        REQUIRE_THROWS( compressor.setDictionarySize( std::numeric_limits< uint32_t >::max() ) );
        REQUIRE( compressor.dictionarySize() == kMaxBzip2DictionarySize );
    }
}

// Solid mode is off by default and must be switchable in both directions on the same object.
TEMPLATE_LIST_TEST_CASE( "ZolAbstractArchiveCreator: setSolidMode(...) / solidMode()",
                         "[zolabstractarchivecreator]",
                         CreatorTypes ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    TestType compressor( lib, ZolFormat::SevenZip );

    REQUIRE( !compressor.solidMode() );

    compressor.setSolidMode( true );
    REQUIRE( compressor.solidMode() );

    compressor.setSolidMode( false );
    REQUIRE( !compressor.solidMode() );
}

// Storing symbolic links is its own choice: it leaves solid mode as it was.
TEMPLATE_LIST_TEST_CASE( "ZolAbstractArchiveCreator: setStoreSymbolicLinks(...) / storeSymbolicLinks()",
                         "[zolabstractarchivecreator]",
                         CreatorTypes ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    TestType compressor( lib, ZolFormat::SevenZip );

    REQUIRE_FALSE( compressor.storeSymbolicLinks() );

    // Solid mode is still at its default here, so this covers turning links on while solid mode is
    // off.
    compressor.setStoreSymbolicLinks( true );
    REQUIRE( compressor.storeSymbolicLinks() );
    REQUIRE_FALSE( compressor.solidMode() );

    // Solid mode is turned on first so that the opposite case is covered too: switching links off
    // must not switch solid mode off with it.
    compressor.setSolidMode( true );
    compressor.setStoreSymbolicLinks( false );
    REQUIRE_FALSE( compressor.storeSymbolicLinks() );
    REQUIRE( compressor.solidMode() );
}

// The count reads 0 until a caller sets one, and an explicit count is returned as given.
TEMPLATE_LIST_TEST_CASE( "ZolAbstractArchiveCreator: setThreadCount(...) / threadCount()",
                         "[zolabstractarchivecreator]",
                         CreatorTypes ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    TestType compressor( lib, ZolFormat::SevenZip );

    REQUIRE( compressor.threadsCount() == 0u );

    compressor.setThreadsCount( 8 );
    REQUIRE( compressor.threadsCount() == 8u );
}

// The setter accepts a bool as well as an UpdateMode, and both forms write the same setting.
TEMPLATE_LIST_TEST_CASE( "ZolAbstractArchiveCreator: setUpdateMode(...) / updateMode()",
                         "[zolabstractarchivecreator]",
                         CreatorTypes ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    TestType compressor( lib, ZolFormat::SevenZip );

    REQUIRE( compressor.updateMode() == UpdateMode::None );

    // True maps to Append and false to None. With just two bool values, Update can't be reached
    // this way and needs the enum form used further down.
    compressor.setUpdateMode( true );
    REQUIRE( compressor.updateMode() == UpdateMode::Append );

    compressor.setUpdateMode( false );
    REQUIRE( compressor.updateMode() == UpdateMode::None );

    compressor.setUpdateMode( UpdateMode::Append );
    REQUIRE( compressor.updateMode() == UpdateMode::Append );

    // Moves directly from Append to Update, showing that one mode replaces the other without going
    // through None first.
    compressor.setUpdateMode( UpdateMode::Update );
    REQUIRE( compressor.updateMode() == UpdateMode::Update );

    compressor.setUpdateMode( UpdateMode::None );
    REQUIRE( compressor.updateMode() == UpdateMode::None );
}

// The volume size is 0 until set, and a set value is returned unchanged.
TEMPLATE_LIST_TEST_CASE( "ZolAbstractArchiveCreator: setVolumeSize(...) / volumeSize()",
                         "[zolabstractarchivecreator]",
                         CreatorTypes ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    TestType compressor( lib, ZolFormat::SevenZip );

    REQUIRE( compressor.volumeSize() == 0u );

    compressor.setVolumeSize( 1024 );
    REQUIRE( compressor.volumeSize() == 1024u );
}

// Word size ranges depend on the method and, for Ppmd, on the format as well. Sections probe just
// below the minimum, at both ends of the range and just above the maximum. Zero sits outside the
// ranges but is accepted as a reset to the unset state.
TEMPLATE_LIST_TEST_CASE( "ZolAbstractArchiveCreator: setWordSize(...) / wordSize()",
                         "[zolabstractarchivecreator]",
                         CreatorTypes ) {
    constexpr std::uint32_t kMinLzmaWordSize = 5;
    constexpr std::uint32_t kMaxLzmaWordSize = 273;
    constexpr std::uint32_t kMinPpmdWordSize = 2;
    // Ppmd has two upper limits because 7z and ZIP differ: 32 for the first and 16 for the second.
    // The minimum of 2 is shared.
    constexpr std::uint32_t kMax7zPpmdWordSize = 32;
    constexpr std::uint32_t kMaxZipPpmdWordSize = 16;
    constexpr std::uint32_t kMinDeflateWordSize = 3;
    constexpr std::uint32_t kMaxDeflateWordSize = 258;
    // One less than the Deflate maximum, so a word size of 258 is valid for Deflate and too large
    // for Deflate64.
    constexpr std::uint32_t kMaxDeflate64WordSize = 257;

    const ZoltaLibrary lib{ sevenzip_lib_path() };

    SECTION( "SevenZip format + Lzma/Lzma2 compression methods" ) {
        TestType compressor( lib, ZolFormat::SevenZip );

        // No method is set because 7z starts with Lzma2. A value of 4 is one below the minimum of
        // 5, and since nothing was accepted before it, the getter still gives 0.
        REQUIRE_THROWS( compressor.setWordSize( 4u ) );
        REQUIRE( compressor.wordSize() == 0 );
        REQUIRE_NOTHROW( compressor.setWordSize( kMinLzmaWordSize ) );
        REQUIRE( compressor.wordSize() == kMinLzmaWordSize );
        REQUIRE_NOTHROW( compressor.setWordSize( 128u ) );
        REQUIRE( compressor.wordSize() == 128u );
        REQUIRE_NOTHROW( compressor.setWordSize( kMaxLzmaWordSize ) );
        REQUIRE( compressor.wordSize() == kMaxLzmaWordSize );
        // 273 + 1 is 274, the first value over the range. The getter must still return 273
        // afterwards.
        REQUIRE_THROWS( compressor.setWordSize( kMaxLzmaWordSize + 1 ) );
        REQUIRE( compressor.wordSize() == kMaxLzmaWordSize );
        REQUIRE_THROWS( compressor.setWordSize( 512u ) );
        REQUIRE( compressor.wordSize() == kMaxLzmaWordSize );
        // Zero is below the minimum of 5 but doesn't throw, unlike 4. It removes the stored size.
        REQUIRE_NOTHROW( compressor.setWordSize( 0 ) );
        REQUIRE( compressor.wordSize() == 0 );

        // Copy has no word size, so 64 is ignored without an error and the getter stays at 0.
        // BZip2 behaves the same way below. Generic code may therefore set a word size for these
        // methods, but it has no effect.
        REQUIRE_NOTHROW( compressor.setCompressionMethod( ZolCompressionMethod::Copy ) );
        REQUIRE_NOTHROW( compressor.setWordSize( 64u ) );
        REQUIRE( compressor.wordSize() == 0 );

        REQUIRE_NOTHROW( compressor.setCompressionMethod( ZolCompressionMethod::BZip2 ) );
        REQUIRE_NOTHROW( compressor.setWordSize( 64u ) );
        REQUIRE( compressor.wordSize() == 0 );
    }

    SECTION( "SevenZip format + Ppmd compression method" ) {
        TestType compressor( lib, ZolFormat::SevenZip );
        // Selected before any size is set, because under the default Lzma2 the values 2 and 1
        // would be measured against a minimum of 5.
        compressor.setCompressionMethod( ZolCompressionMethod::Ppmd );

        REQUIRE_THROWS( compressor.setWordSize( 1u ) );
        REQUIRE( compressor.wordSize() == 0 );
        REQUIRE_NOTHROW( compressor.setWordSize( kMinPpmdWordSize ) );
        REQUIRE( compressor.wordSize() == kMinPpmdWordSize );
        REQUIRE_NOTHROW( compressor.setWordSize( 16u ) );
        REQUIRE( compressor.wordSize() == 16u );
        REQUIRE_NOTHROW( compressor.setWordSize( kMax7zPpmdWordSize ) );
        REQUIRE( compressor.wordSize() == kMax7zPpmdWordSize );
        // 33 is the first value refused for 7z Ppmd, and 32 remains stored.
        REQUIRE_THROWS( compressor.setWordSize( kMax7zPpmdWordSize + 1 ) );
        REQUIRE( compressor.wordSize() == kMax7zPpmdWordSize );
        REQUIRE_THROWS( compressor.setWordSize( 64u ) );
        REQUIRE( compressor.wordSize() == kMax7zPpmdWordSize );
        REQUIRE_NOTHROW( compressor.setWordSize( 0 ) );
        REQUIRE( compressor.wordSize() == 0 );
    }

    // Same method as in the previous section but within ZIP, which shows that the range can't be
    // derived from the method alone.
    SECTION( "Zip format + Ppmd compression method" ) {
        TestType compressor( lib, ZolFormat::Zip );
        compressor.setCompressionMethod( ZolCompressionMethod::Ppmd );

        REQUIRE_THROWS( compressor.setWordSize( 1u ) );
        REQUIRE( compressor.wordSize() == 0 );
        REQUIRE_NOTHROW( compressor.setWordSize( kMinPpmdWordSize ) );
        REQUIRE( compressor.wordSize() == kMinPpmdWordSize );
        REQUIRE_NOTHROW( compressor.setWordSize( 16u ) );
        REQUIRE( compressor.wordSize() == 16u );
        REQUIRE_NOTHROW( compressor.setWordSize( kMaxZipPpmdWordSize ) );
        REQUIRE( compressor.wordSize() == kMaxZipPpmdWordSize );
        REQUIRE_THROWS( compressor.setWordSize( kMaxZipPpmdWordSize + 1 ) );
        REQUIRE( compressor.wordSize() == kMaxZipPpmdWordSize );
        // 32 is the maximum for Ppmd in 7z, yet it must throw here, where the range ends at 16.
        REQUIRE_THROWS( compressor.setWordSize( 32u ) );
        REQUIRE( compressor.wordSize() == kMaxZipPpmdWordSize );
        REQUIRE_NOTHROW( compressor.setWordSize( 0 ) );
        REQUIRE( compressor.wordSize() == 0 );
    }

    SECTION( "Zip format + Deflate/Deflate64 compression method" ) {
        TestType compressor( lib, ZolFormat::Zip );
        // Deflate is already the ZIP default; naming it keeps the section independent of that
        // default.
        compressor.setCompressionMethod( ZolCompressionMethod::Deflate );

        REQUIRE_THROWS( compressor.setWordSize( 2u ) );
        REQUIRE( compressor.wordSize() == 0 );
        REQUIRE_NOTHROW( compressor.setWordSize( kMinDeflateWordSize ) );
        REQUIRE( compressor.wordSize() == kMinDeflateWordSize );
        REQUIRE_NOTHROW( compressor.setWordSize( 64u ) );
        REQUIRE( compressor.wordSize() == 64u );
        REQUIRE_NOTHROW( compressor.setWordSize( kMaxDeflateWordSize ) );
        REQUIRE( compressor.wordSize() == kMaxDeflateWordSize );
        // 258 + 1 is 259 and must be refused, leaving 258 stored for the method change that
        // follows.
        REQUIRE_THROWS( compressor.setWordSize( kMaxDeflateWordSize + 1 ) );
        REQUIRE( compressor.wordSize() == kMaxDeflateWordSize );

        // Changing the method discards the stored word size. Without the reset, the 258 accepted
        // for Deflate would remain in force under Deflate64, whose maximum is 257.
        compressor.setCompressionMethod( ZolCompressionMethod::Deflate64 );
        REQUIRE( compressor.wordSize() == 0 );

        REQUIRE_THROWS( compressor.setWordSize( 1u ) );
        REQUIRE( compressor.wordSize() == 0 );
        REQUIRE_NOTHROW( compressor.setWordSize( kMinDeflateWordSize ) );
        REQUIRE( compressor.wordSize() == kMinDeflateWordSize );
        REQUIRE_NOTHROW( compressor.setWordSize( 64u ) );
        REQUIRE( compressor.wordSize() == 64u );
        REQUIRE_NOTHROW( compressor.setWordSize( kMaxDeflate64WordSize ) );
        REQUIRE( compressor.wordSize() == kMaxDeflate64WordSize );
        // 257 + 1 is 258, the very value that Deflate accepted above, so this confirms that the
        // limit follows the new method.
        REQUIRE_THROWS( compressor.setWordSize( kMaxDeflate64WordSize + 1 ) );
        REQUIRE( compressor.wordSize() == kMaxDeflate64WordSize );
        REQUIRE_NOTHROW( compressor.setWordSize( 0 ) );
        REQUIRE( compressor.wordSize() == 0 );
    }
}
