#ifndef ZOLTA_INTERNAL_ZOLITEMSVECTOR_HPP
#define ZOLTA_INTERNAL_ZOLITEMSVECTOR_HPP

#include "genericinputitem.hpp"

#include "zolta/filterpolicy.hpp"
#include "zolta/indexoptions.hpp"
#include "zolta/zoltatypes.hpp"

#include <cstddef>
#include <istream>
#include <map>
#include <memory>
#include <vector>

namespace zolta {

// The input items of a write, in the order in which they were indexed. Indexing only appends;
// a call that throws appends nothing for the input it failed on.
class ZolItemsVector final {
    using container = std::vector< std::unique_ptr< GenericInputItem > >;

  public:
    using iterator = container::iterator;
    using const_iterator = container::const_iterator;

    ZolItemsVector() = default;
    ZolItemsVector( const ZolItemsVector& ) = delete;
    ZolItemsVector& operator=( const ZolItemsVector& ) = delete;
    ZolItemsVector( ZolItemsVector&& ) noexcept = default;
    ZolItemsVector& operator=( ZolItemsVector&& ) noexcept = default;
    ~ZolItemsVector() = default;

    // One file (or, not following, a symbolic link). Throws ZolException "Input path points to
    // a directory, not a file" (EINVAL) for a folder, and "Cannot read file entry" when the path
    // cannot be read.
    void indexFile( const tstring& path, const tstring& name = {}, bool followSymlinks = true );

    // The folder itself (with an empty filter) and the entries below it that the filter and the
    // policy select. Throws "Cannot read file entry" for a missing path and "Invalid path"
    // (ENOTDIR) for a path that is no folder, in both cases before appending anything.
    void indexDirectory( const fs::path& directory,
                         const tstring& filter = {},
                         FilterPolicy policy = FilterPolicy::Include,
                         IndexOptions options = {} );

    // Each path in turn: files as they are, folders (only when recursive) with all their content.
    void indexPaths( const std::vector< tstring >& paths, IndexOptions options = {} );

    // Like indexPaths, each path under the mapped in-archive name (an empty name keeps the
    // path's own); paths are taken in key order.
    void indexPathsMap( const std::map< tstring, tstring >& paths, IndexOptions options = {} );

    // The caller's buffer or stream under `name`; neither is copied, so each must outlive every
    // use of the items vector.
    void indexBuffer( const std::vector< byte_t >& buffer, const tstring& name );
    void indexBuffer( std::vector< byte_t >&& buffer, const tstring& name ) = delete;
    void indexStream( std::istream& stream, const tstring& name );

    std::size_t size() const noexcept;

    // The index must be below size().
    const GenericInputItem& operator[]( std::size_t index ) const noexcept;

    iterator begin() noexcept;
    iterator end() noexcept;
    const_iterator begin() const noexcept;
    const_iterator end() const noexcept;
    const_iterator cbegin() const noexcept;
    const_iterator cend() const noexcept;

  private:
    struct WalkRules;

    void indexPath( const tstring& path, const tstring& inArchiveName, IndexOptions options );
    void collectFolderContent( const fs::path& directory,
                               const fs::path& prefix,
                               const WalkRules& rules,
                               container& found ) const;

    container mItems;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_ZOLITEMSVECTOR_HPP
