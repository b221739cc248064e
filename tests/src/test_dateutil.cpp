/*
 * Checks the conversions between Unix time, FILETIME and the chrono clocks against known dates,
 * the current time and a real archive item. The as_unix_timestamp overloads bring time points to
 * whole seconds since 1970, so they can be compared whatever a clock's own epoch or tick. For the
 * file clock that epoch is measured from a file on disk.
 */
#include <catch2/catch.hpp>

#include "internal/dateutil.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolarchivereader.hpp>
#include <zolta/zolformat.hpp>
#include <zolta/zoltalibrary.hpp>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

using namespace zolta;
using namespace zolta::test;

struct DateConversionTest {
    const char* date;
    std::time_t dateTime;
    FILETIME fileTime;
};

namespace {

std::uint64_t as_unix_timestamp( const time_type& timePoint ) {
    // The result is unsigned, so times from 1970 onward are expected.
    return static_cast< std::uint64_t >(
        std::chrono::duration_cast< std::chrono::seconds >( timePoint.time_since_epoch() ).count() );
}

// The Unix epoch on the filesystem clock, read back from a file whose time the kernel set to it:
// the reference owes nothing to the library's own reckoning of the file clock's epoch.
fs::file_time_type unix_epoch_on_file_clock() {
    const TempTestDirectory directory{ "test_dateutil" };
    const fs::path stampFile = directory.path() / "stamp";
    std::ofstream{ stampFile }.close();
    // The two entries are the access and the modification time; last_write_time reads back the
    // second.
    const timespec unixEpoch[ 2 ] = { { 0, 0 }, { 0, 0 } };
    if ( ::utimensat( AT_FDCWD, stampFile.c_str(), unixEpoch, 0 ) != 0 ) {
        throw fs::filesystem_error( "Cannot set the file time", stampFile,
                                    std::error_code{ errno, std::system_category() } );
    }
    const fs::file_time_type epoch = fs::last_write_time( stampFile );
    // The file has to go first, because the destructor of TempTestDirectory leaves a directory
    // that is not empty on disk.
    fs::remove( stampFile );
    return epoch;
}

// The filesystem clock may count from another epoch than the Unix one; the seconds are taken
// after moving to the Unix epoch, so the truncation is the same as for the system clock.
std::uint64_t as_unix_timestamp( const fs::file_time_type& timePoint ) {
    // Static, so the stamp file is created on the first call and later calls reuse the measured
    // epoch.
    static const fs::file_time_type unixEpoch = unix_epoch_on_file_clock();
    const auto sinceUnixEpoch = timePoint - unixEpoch;
    return static_cast< std::uint64_t >( std::chrono::duration_cast< std::chrono::seconds >( sinceUnixEpoch ).count() );
}

} // namespace

TEST_CASE( "fsutil: Date conversions", "[fsutil][date functions]" ) {
    // The braces list the low half first. The 1970 row reads 0x019DB1DE * 2^32 + 0xD53E8000 =
    // 116444736000000000 steps of 100 ns, which are the 11644473600 seconds from 1601 to 1970.
    const auto testDate = GENERATE( values< DateConversionTest >( {
        { "13 February 2023, 20:54:25", 1676321665, { 0x5AF5D680, 0x01D93FED } },
        { "21 December 2012, 12:00:00", 1356091200, { 0xB3D5A000, 0x01CDDF72 } },
        { "1 January 1970, 00:00:00", 0, { 0xD53E8000, 0x019DB1DE } },
    } ) );

    DYNAMIC_SECTION( "Date: " << testDate.date ) {
        SECTION( "From std::time_t to FILETIME" ) {
            const FILETIME result = unix_time_to_filetime( testDate.dateTime );
            // Both halves are compared, as a lost carry between them could still leave one
            // correct.
            REQUIRE( result.dwHighDateTime == testDate.fileTime.dwHighDateTime );
            REQUIRE( result.dwLowDateTime == testDate.fileTime.dwLowDateTime );
        }

        SECTION( "From FILETIME to std::filesystem::file_time_type" ) {
            const auto result = filetime_to_file_time( testDate.fileTime );
            REQUIRE( as_unix_timestamp( result ) == static_cast< std::uint64_t >( testDate.dateTime ) );
        }

        SECTION( "From FILETIME to zolta::time_type" ) {
            const auto timePoint = filetime_to_system_time( testDate.fileTime );
            const auto output = static_cast< std::time_t >(
                std::chrono::duration_cast< std::chrono::seconds >( timePoint.time_since_epoch() ).count() );
            REQUIRE( output == testDate.dateTime );
        }
    }
}

TEST_CASE( "fsutil: Date conversion of current time should preserve information up to seconds",
           "[fsutil][date functions]" ) {
    // Cut to whole seconds before the conversion, so the round trip has no fraction to lose and
    // the comparison can be exact.
    const auto unixTimestamp = as_unix_timestamp( std::chrono::system_clock::now() );
    INFO( "Current time: " << unixTimestamp );

    const FILETIME currentFileTime = unix_time_to_filetime( static_cast< std::time_t >( unixTimestamp ) );

    SECTION( "Converting current FILETIME to a system_clock's time_point" ) {
        const auto asSystemTimePoint = filetime_to_system_time( currentFileTime );
        REQUIRE( unixTimestamp == as_unix_timestamp( asSystemTimePoint ) );
    }

    SECTION( "Converting current FILETIME to a file_clock's time_point" ) {
        const auto asFileTimePoint = filetime_to_file_time( currentFileTime );
        REQUIRE( unixTimestamp == as_unix_timestamp( asFileTimePoint ) );
    }
}

TEST_CASE( "fsutil: Date conversion of last write time", "[fsutil][date functions]" ) {
    // The archive is opened by its bare name, so the working directory must be its folder. Being
    // declared first, the guard restores the old directory last, after the reader is gone.
    const WorkingDirectoryGuard guard{ test_archives_dir / "extraction" / "single_file" };
    const tstring archiveName = tstring{ clouds.name } + ".7z";

    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ZolArchiveReader reader{ lib, archiveName, ZolFormat::SevenZip };

    const auto item = reader.itemAtIndex( 0 );
    const FILETIME lastWriteTime = item.propertyValue( 12 ).getFileTime();
    INFO( "Last write time FILETIME: {" << lastWriteTime.dwHighDateTime << ", " << lastWriteTime.dwLowDateTime << "}" );

    const auto result_as_timestamp = as_unix_timestamp( filetime_to_file_time( lastWriteTime ) );
    INFO( "Last write file time_point: " << result_as_timestamp );

    // The same item's time by a second route: what lastWriteTime() returns must agree, to the
    // second, with the raw property converted through the file clock.
    const auto result2_as_timestamp = as_unix_timestamp( item.lastWriteTime() );
    INFO( "Last write system time_point: " << result2_as_timestamp );

    REQUIRE( result_as_timestamp == result2_as_timestamp );
}
