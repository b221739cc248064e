#ifndef ZOLTA_ZOLARCHIVEWRITER_HPP
#define ZOLTA_ZOLARCHIVEWRITER_HPP

#include "zolta/filterpolicy.hpp"
#include "zolta/indexoptions.hpp"
#include "zolta/zolabstractarchivecreator.hpp"
#include "zolta/zoloutputarchive.hpp"
#include "zolta/zoltatypes.hpp"

#include <istream>
#include <map>
#include <ostream>
#include <vector>

namespace zolta {

// Collects files, directories, buffers and streams, then writes them into one archive.
// Buffers and streams are not copied: they must outlive the writer's compressTo calls.
class ZolArchiveWriter : public ZolAbstractArchiveCreator, public ZolOutputArchive {
  public:
    ZolArchiveWriter( const ZoltaLibrary& lib, const ZolInOutFormat& format );
    // The writer uses the library while it lives: a temporary one would be unloaded at once.
    template< typename... Arguments >
    ZolArchiveWriter( ZoltaLibrary&& library, Arguments&&... arguments ) = delete;
    ~ZolArchiveWriter() override;

    // A path to read holding a zero byte is refused at once by every add function
    // (ZolError::InvalidItemPath, the path as the failed file): the file named up to that byte is
    // never read.

    // Files as they are, folders with all their content.
    void addItems( const std::vector< tstring >& paths );
    // Each path stored under its mapped in-archive name (an empty name keeps the path's own).
    void addItems( const std::map< tstring, tstring >& paths );

    // One file, stored as `name` (its own name when empty); throws for a folder.
    void addFile( const tstring& path, const tstring& name = {} );
    void addFile( const std::vector< byte_t >& buffer, const tstring& name );
    // Kept by reference until the write: a temporary buffer would be gone by then.
    void addFile( std::vector< byte_t >&& buffer, const tstring& name ) = delete;
    void addFile( std::istream& stream, const tstring& name );

    // The entries of the directory selected by the wildcard filter and the policy.
    void addFiles( const tstring& inDir,
                   const tstring& filter,
                   FilterPolicy policy = FilterPolicy::Include,
                   bool recursive = true );

    // The directory and everything below it.
    void addDirectory( const tstring& inDir );

    // Writes the archive; with an update mode an archive already at outFile is updated.
    // The file (or set of volumes) is replaced only when the new archive is complete, and the
    // folder is synced before the call returns; a symbolic link at outFile stays and the file it
    // names is replaced. A failure leaves the former file or set as it was, and the hidden
    // folder removed, or named by the error (message and last failed file) when it cannot be;
    // a write that succeeded stays a success then. A process killed while a set of volumes is
    // moved into place can leave old and new volumes mixed, the old ones then lying in
    // ".NAME.XXXXXX/NAME.former/" beside it, as ZolArchiveEditor::applyChanges tells.
    // Before anything is written, throws ZolException naming the inputs that cannot be stored: a
    // device, FIFO or socket, and an item under a name that the library's own extraction refuses
    // (ZolError::InvalidItemPath): one holding a zero byte, an absolute one, one that leads out
    // with ".." ("..", "../x", "a/../../x"), and for a file one that ends in '/', one that stands
    // for the root ("dir/..") and the empty one in a format that holds several items. Names are
    // stored in their normal form ("./a" and "dir/../a" as "a"); in UpdateMode::Update a new item
    // replaces the item of the same normal form. A file (or link) is refused the same way
    // (ZolError::InvalidItemPath) when another item would lie below it ("a" and "a/b") or a
    // folder would have its name, since extraction cannot make both; with an update mode that
    // holds for the items kept too, but a clash the archive already held is kept as it is. An
    // output path holding a zero byte is refused too (ZolError::InvalidOutputPath).
    void compressTo( const tstring& outFile ) const;
    void compressTo( std::vector< byte_t >& outBuffer ) const;
    void compressTo( std::ostream& outStream ) const;

  protected:
    IndexOptions indexOptions() const;
    std::unique_lock< std::recursive_mutex > lockItems() const override;
};

} // namespace zolta

#endif // ZOLTA_ZOLARCHIVEWRITER_HPP
