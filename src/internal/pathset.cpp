#include "internal/pathset.hpp"

namespace zolta {

namespace {

// Where the name begins: after the last separator, or at 0 for a path without a folder.
std::size_t name_start( const tstring& path ) noexcept {
    const std::size_t slash = path.rfind( '/' );
    return slash == tstring::npos ? 0 : slash + 1;
}

tstring folder_of( const tstring& path, std::size_t nameStart ) {
    return nameStart == 0 ? tstring{} : path.substr( 0, nameStart - 1 );
}

} // namespace

void PathSet::insert( const tstring& path ) {
    const std::size_t nameStart = name_start( path );
    const auto folder = mFolders.emplace( folder_of( path, nameStart ), static_cast< std::uint32_t >( mFolders.size() ) );
    mEntries.insert( entryKey( folder.first->second, path, nameStart ) );
}

bool PathSet::contains( const tstring& path ) const {
    const std::size_t nameStart = name_start( path );
    const auto folder = mFolders.find( folder_of( path, nameStart ) );
    return folder != mFolders.end() && mEntries.count( entryKey( folder->second, path, nameStart ) ) != 0;
}

void PathSet::erase( const tstring& path ) {
    const std::size_t nameStart = name_start( path );
    const auto folder = mFolders.find( folder_of( path, nameStart ) );
    if ( folder != mFolders.end() ) {
        mEntries.erase( entryKey( folder->second, path, nameStart ) );
    }
}

tstring PathSet::entryKey( std::uint32_t folder, const tstring& path, std::size_t nameStart ) {
    // A fixed-width number: the name that follows cannot be mistaken for part of it.
    tstring key( sizeof( folder ), '\0' );
    for ( std::size_t byte = 0; byte < sizeof( folder ); ++byte ) {
        key[ byte ] = static_cast< char >( ( folder >> ( 8U * byte ) ) & 0xFFU );
    }
    key.append( path, nameStart, tstring::npos );
    return key;
}

} // namespace zolta
