#ifndef ZOLTA_ARCHIVEUPDATE_HPP
#define ZOLTA_ARCHIVEUPDATE_HPP

#include "internal/com.hpp"
#include "internal/fileidentity.hpp"
#include "internal/updatecallback.hpp"
#include "zolta/zolabstractarchivecreator.hpp"
#include "zolta/zoltatypes.hpp"

#include <cstdint>
#include <vector>

namespace zolta {

class ZolInputArchive;
class ZolItemsVector;

// The archive an update reads from, as it was when it was opened.
struct OpenedArchive {
    fs::path path;
    // The archive's file, or each volume of the set that a first volume ("name.7z.001") opens.
    std::vector< FileIdentity > files;
};

// The archive at the path as it is now; taken before the archive is read, so that a change made
// meanwhile shows.
OpenedArchive opened_archive( const fs::path& path );

// One entry per new item.
std::vector< UpdateEntry > new_item_entries( const ZolItemsVector& items );

// The entries of the archive's items that a write keeps (paths[ i ] being the path that entry i
// will have), followed by the new items; with UpdateMode::Update a new item whose path is that
// of a kept entry takes its place instead.
std::vector< UpdateEntry > merge_new_items( std::vector< UpdateEntry > entries,
                                            const std::vector< tstring >& paths,
                                            const ZolItemsVector& items,
                                            UpdateMode mode );

// The engine's output handler for a new version of an opened archive.
ComPtr< IOutArchive > updating_handler( const ZolInputArchive& archive );

// Writes the entries into outStream through the engine's output handler, which already has its
// settings. New items that cannot be stored are refused first, before anything is written (see
// check_new_entries and check_path_clashes). Throws ZolException "Error while compressing files" with the failed inputs
// when any input failed, also when the engine itself finished; an exception of the handler's
// callbacks comes back as it was thrown.
void update_archive( const ZolAbstractArchiveHandler& handler,
                     IOutArchive* outArchive,
                     ISequentialOutStream* outStream,
                     const std::vector< UpdateEntry >& entries,
                     IInArchive* archive );

// The same into the file outFile (split into volumes when volumeSize is not 0), written in a
// temporary directory beside it and moved into place only when complete. Volumes of an older,
// longer set of the same name are removed then, so that only the new set remains; a failure
// undoes the replacements done, so the former files are as they were (what a kill can leave is
// told at TempArchiveDirectory::commit). A failure after which the temporary directory cannot be
// removed is thrown again with that directory added to its message and, last, to its failed
// files; after a commit, such a directory fails nothing. With opened,
// the write fails (ZolError::CannotUpdateArchive) and changes nothing when that archive is no
// longer the one it was when it was opened: any of its volumes replaced or changed, one more or
// one fewer.
void update_archive_file( const ZolAbstractArchiveHandler& handler,
                          IOutArchive* outArchive,
                          const fs::path& outFile,
                          std::uint64_t volumeSize,
                          const std::vector< UpdateEntry >& entries,
                          IInArchive* archive,
                          const OpenedArchive* opened = nullptr );

// The same over the opened archive, in the form it has: one file, or, for the first of several
// volumes ("name.7z.001"), volumes of the size of that first one.
void update_archive_in_place( const ZolAbstractArchiveHandler& handler,
                              IOutArchive* outArchive,
                              const OpenedArchive& opened,
                              const std::vector< UpdateEntry >& entries,
                              IInArchive* archive );

} // namespace zolta

#endif // ZOLTA_ARCHIVEUPDATE_HPP
