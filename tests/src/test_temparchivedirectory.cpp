#include <catch2/catch.hpp>

#include "sevenzip_cli.hpp"

#include "internal/temparchivedirectory.hpp"
#include "zolta/zolexception.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace zolta;
using namespace zolta::test;

namespace {

// Every entry below the folder with the bytes of the files (folders map to "/").
std::map< std::string, std::string > tree_of( const fs::path& directory ) {
    std::map< std::string, std::string > tree;
    for ( const auto& entry : fs::recursive_directory_iterator( directory ) ) {
        const std::string name = entry.path().lexically_relative( directory ).string();
        if ( fs::is_symlink( entry.symlink_status() ) ) {
            tree[ name ] = "-> " + fs::read_symlink( entry.path() ).string();
        } else {
            tree[ name ] = entry.is_directory() ? "/" : read_text_file( entry.path() );
        }
    }
    return tree;
}

} // namespace

TEST_CASE( "TempArchiveDirectory: A commit that fails part way puts every former file back", "[temparchivedirectory]" ) {
    const ScratchDirectory scratch{ "test_temparchivedirectory" };
    const fs::path set = scratch.path() / "set.7z";
    fs::create_directories( scratch.path() / "real" );
    write_text_file( scratch.path() / "set.7z.001", "old 1" );
    write_text_file( scratch.path() / "real" / "two", "old 2" );
    fs::create_symlink( fs::path{ "real" } / "two", scratch.path() / "set.7z.002" );
    write_text_file( scratch.path() / "set.7z.003", "old 3" );
    const auto former = tree_of( scratch.path() );

    struct Case {
        const char* name;
        std::vector< std::string > newVolumes;
        std::vector< std::string > obsoleteVolumes;
    };
    const Case testCase = GENERATE( values< Case >( {
        { "A new volume cannot move over a folder", { "set.7z.001", "set.7z.002", "set.7z.003", "set.7z.004" }, {} },
        { "An obsolete volume cannot be removed", { "set.7z.001", "set.7z.002" }, { "set.7z.003", "set.7z.005" } },
    } ) );
    DYNAMIC_SECTION( testCase.name ) {
        fs::create_directories( scratch.path() / "set.7z.004" / "inside" );
        auto expected = former;
        expected[ "set.7z.004" ] = "/";
        expected[ "set.7z.004/inside" ] = "/";
        {
            TempArchiveDirectory directory{ set };
            std::vector< fs::path > files;
            for ( const auto& name : testCase.newVolumes ) {
                files.push_back( directory.archivePath().parent_path() / name );
                write_text_file( files.back(), "new " + name );
            }
            std::vector< fs::path > obsolete;
            for ( const auto& name : testCase.obsoleteVolumes ) {
                obsolete.push_back( scratch.path() / name );
            }
            REQUIRE_THROWS_AS( directory.commit( files, obsolete ), ZolException );
        }
        REQUIRE( tree_of( scratch.path() ) == expected );
    }
}

TEST_CASE( "TempArchiveDirectory: A commit replaces the files links name and keeps the links", "[temparchivedirectory]" ) {
    const ScratchDirectory scratch{ "test_temparchivedirectory" };
    fs::create_directories( scratch.path() / "real" );
    write_text_file( scratch.path() / "set.7z.001", "old 1" );
    write_text_file( scratch.path() / "real" / "two", "old 2" );
    fs::create_symlink( fs::path{ "real" } / "two", scratch.path() / "set.7z.002" );
    write_text_file( scratch.path() / "set.7z.003", "old 3" );
    {
        TempArchiveDirectory directory{ scratch.path() / "set.7z" };
        const fs::path folder = directory.archivePath().parent_path();
        write_text_file( folder / "set.7z.001", "new 1" );
        write_text_file( folder / "set.7z.002", "new 2" );
        directory.commit( { folder / "set.7z.001", folder / "set.7z.002" }, { scratch.path() / "set.7z.003" } );
    }
    REQUIRE( tree_of( scratch.path() ) == std::map< std::string, std::string >{ { "real", "/" },
                                                                                 { "real/two", "new 2" },
                                                                                 { "set.7z.001", "new 1" },
                                                                                 { "set.7z.002", "-> real/two" } } );
}
