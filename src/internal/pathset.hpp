#ifndef ZOLTA_INTERNAL_PATHSET_HPP
#define ZOLTA_INTERNAL_PATHSET_HPP

#include "zolta/zoltatypes.hpp"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace zolta {

// A set of relative paths ("a/b/name") that keeps each folder's text once: the many files of
// one folder cost little more than their names.
class PathSet final {
  public:
    void insert( const tstring& path );

    bool contains( const tstring& path ) const;

    void erase( const tstring& path );

  private:
    // The folder's number followed by the name: no two paths share one.
    static tstring entryKey( std::uint32_t folder, const tstring& path, std::size_t nameStart );

    std::unordered_map< tstring, std::uint32_t > mFolders;
    std::unordered_set< tstring > mEntries;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_PATHSET_HPP
