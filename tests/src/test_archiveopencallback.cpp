/*
 * Checks what ArchiveOpenCallback answers when it is asked for the archive's name and for further
 * volumes. Two small handlers supply nothing but a format, and the callback gets either a real
 * path in a temporary folder or an empty path, as for a buffer or stream. With a path, siblings of
 * the archive can be opened and other names are turned down. Without one, no volume is found, and
 * the name depends on the format.
 */
#include <catch2/catch.hpp>

#include "test_fixtures.hpp"

#include "internal/archiveopencallback.hpp"
#include "internal/com.hpp"

#include <zolta/zolabstractarchivehandler.hpp>
#include <zolta/zolformat.hpp>
#include <zolta/zolpropvariant.hpp>
#include <zolta/zoltalibrary.hpp>

#include <fstream>
#include <string>

using namespace zolta;
using namespace zolta::test;

namespace {

// The least a concrete handler needs: the base class takes the library, and format() is the one
// function overridden here.
class RarVolumesHandler final : public ZolAbstractArchiveHandler {
  public:
    explicit RarVolumesHandler( const ZoltaLibrary& library ) : ZolAbstractArchiveHandler{ library } {}

    const ZolInFormat& format() const& override { return ZolFormat::Rar; }
};

// Binary mode keeps the text byte for byte. The stream creates no folders, so the parent must
// exist beforehand.
void write_text_file( const fs::path& filePath, const std::string& text ) {
    std::ofstream output{ filePath, std::ios::binary };
    output << text;
}

// The first bytes of a volume stream the callback handed out (and releases).
std::string read_volume_start( IInStream* volume ) {
    // Takes over the reference that GetStream handed out, so it is released on both return paths.
    const auto owner = ComPtr< IInStream >::adopt( volume );
    char buffer[ 16 ] = {};
    UInt32 processedSize = 0;
    if ( volume->Read( buffer, sizeof( buffer ), &processedSize ) != S_OK ) {
        return {};
    }
    // The buffer has no guaranteed terminator, so the length comes from processedSize: 13 for
    // "second volume", which fits the 16 bytes.
    return std::string( buffer, processedSize );
}

// Removes what the check put into its temporary directory, also when the check fails.
struct DirectoryContentRemover {
    // A reference to the directory's path, so the remover must be declared after the directory
    // object; it then runs first and leaves an empty folder to that object's destructor.
    const fs::path& directory;

    ~DirectoryContentRemover() {
        // Passed to the calls so that a folder that cannot be opened or an entry that cannot be
        // removed is reported here instead of by an exception, which would end the program if it
        // left a destructor.
        std::error_code error;
        for ( const auto& entry : fs::directory_iterator{ directory, error } ) {
            fs::remove_all( entry.path(), error );
        }
    }
};

} // namespace

TEST_CASE( "ArchiveOpenCallback: Further volumes are only siblings of the archive", "[archiveopencallback]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const RarVolumesHandler handler{ lib };
    const TempTestDirectory tempDir{ "zolta_open_callback" };
    const DirectoryContentRemover remover{ tempDir.path() };

    const fs::path setDir = tempDir.path() / "set";
    fs::create_directories( setDir / "nested" );
    write_text_file( setDir / "archive.rar", "first volume" );
    write_text_file( setDir / "archive.r00", "second volume" );
    // This file and the one outside really exist, so a refusal of their names below cannot be
    // mistaken for a missing file.
    write_text_file( setDir / "nested" / "archive.r01", "nested file" );
    write_text_file( tempDir.path() / "archive.r01", "outside file" );

    const auto callback = make_com< ArchiveOpenCallback >( handler, setDir / "archive.rar" );

    SECTION( "The archive's name is its file name alone" ) {
        ZolPropVariant name;
        REQUIRE( callback->GetProperty( kpidName, &name ) == S_OK );
        REQUIRE( name.getString() == "archive.rar" );
    }

    SECTION( "A sibling volume is opened" ) {
        IInStream* volume = nullptr;
        REQUIRE( callback->GetStream( L"archive.r00", &volume ) == S_OK );
        REQUIRE( volume != nullptr );
        REQUIRE( read_volume_start( volume ) == "second volume" );
    }

    SECTION( "A missing volume is reported as missing" ) {
        IInStream* volume = nullptr;
        // S_FALSE counts as success for COM's SUCCEEDED macro, so callers have to compare with
        // S_OK before they use the volume.
        REQUIRE( callback->GetStream( L"archive.r02", &volume ) == S_FALSE );
        REQUIRE( volume == nullptr );
    }

    SECTION( "A name that leads out of the archive's folder is refused" ) {
        // as< std::wstring > turns the literals into one type, and the section runs once for each
        // name. They cover the parent folder, a subfolder, an absolute path, and names that
        // resolve to a folder rather than a file.
        const auto name = GENERATE( as< std::wstring >{}, L"../archive.r01", L"nested/archive.r01",
                                    L"/etc/hostname", L"..", L".", L"" );
        // A wide string cannot be written to INFO's narrow stream, but a path can.
        const fs::path namePath{ name };
        INFO( "Volume name: " << namePath );
        IInStream* volume = nullptr;
        REQUIRE( callback->GetStream( name.c_str(), &volume ) == S_FALSE );
        REQUIRE( volume == nullptr );
    }
}

TEST_CASE( "ArchiveOpenCallback: Inputs without a path have no further volumes", "[archiveopencallback]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const RarVolumesHandler handler{ lib };
    const auto callback = make_com< ArchiveOpenCallback >( handler, fs::path{} );

    ZolPropVariant name;
    REQUIRE( callback->GetProperty( kpidName, &name ) == S_OK );
    // With the Rar handler a pathless input yields an empty property, not an empty string.
    REQUIRE( name.isEmpty() );

    IInStream* volume = nullptr;
    REQUIRE( callback->GetStream( L"archive.r00", &volume ) == S_FALSE );
    REQUIRE( volume == nullptr );
}

namespace {

class FormatHandler final : public ZolAbstractArchiveHandler {
  public:
    FormatHandler( const ZoltaLibrary& library, const ZolInOutFormat& format )
        : ZolAbstractArchiveHandler{ library }, mFormat{ format } {}

    const ZolInFormat& format() const& override { return mFormat; }

  private:
    // Held by reference, so the format must outlive the handler.
    const ZolInOutFormat& mFormat;
};

} // namespace

TEST_CASE( "ArchiveOpenCallback: A buffer or stream of a writable format goes by a name with its extension",
           "[archiveopencallback]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    for ( const ZolInOutFormat* format : { &ZolFormat::SevenZip, &ZolFormat::Zip, &ZolFormat::Tar, &ZolFormat::Wim,
                                           &ZolFormat::BZip2, &ZolFormat::GZip, &ZolFormat::Xz } ) {
        INFO( "Extension: " << format->extension() );
        const FormatHandler handler{ lib, *format };
        const auto callback = make_com< ArchiveOpenCallback >( handler, fs::path{} );
        ZolPropVariant name;
        REQUIRE( callback->GetProperty( kpidName, &name ) == S_OK );
        REQUIRE( name.isString() );
        // extension() includes the dot, so format->extension() has to start with one. The name
        // also needs a stem, because a path such as ".7z" has no extension.
        REQUIRE( fs::path{ name.getString() }.extension().string() == format->extension() );
    }
}
