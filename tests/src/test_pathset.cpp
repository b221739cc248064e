/*
 * Checks membership in a PathSet after inserts and erases, using paths that share names and
 * folders so that confusing a whole path with its parts shows.
 */
#include <catch2/catch.hpp>

#include "internal/pathset.hpp"

#include <string>
#include <vector>

using namespace zolta;

TEST_CASE( "PathSet: Holds exactly the paths put in and not taken out", "[pathset]" ) {
    PathSet set;
    const std::vector< std::string > paths{ "name", "a/name", "a/b/name", "b/name", "a/b/other", "ab", "a/b" };
    for ( const auto& path : paths ) {
        set.insert( path );
    }
    for ( const auto& path : paths ) {
        INFO( "Path: " << path );
        REQUIRE( set.contains( path ) );
    }
    // Near misses: "a" is only a folder of stored paths, whereas "a/b" was inserted itself.
    for ( const std::string absent : { "a", "b", "other", "a/other", "b/b/name", "a/b/name/x", "", "a/" } ) {
        INFO( "Absent: " << absent );
        REQUIRE_FALSE( set.contains( absent ) );
    }

    set.erase( "a/b/name" );
    // Erasing an absent path must leave the others alone.
    set.erase( "never/there" );
    REQUIRE_FALSE( set.contains( "a/b/name" ) );
    REQUIRE( set.contains( "a/b/other" ) );
    REQUIRE( set.contains( "a/name" ) );
    set.insert( "a/b/name" );
    REQUIRE( set.contains( "a/b/name" ) );
}
