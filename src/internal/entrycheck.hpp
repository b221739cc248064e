#ifndef ZOLTA_INTERNAL_ENTRYCHECK_HPP
#define ZOLTA_INTERNAL_ENTRYCHECK_HPP

#include "internal/updatecallback.hpp"
#include "zolta/zolformat.hpp"
#include "zolta/zoltatypes.hpp"

#include <vector>

namespace zolta {

// What a name must be for an item to be stored under it: free of zero bytes (the engine would
// cut the name there), relative, not leading out of the archive with "..", and, for a file, not
// ending in "/" (handlers store that as a folder or refuse it), not standing for the archive's
// root ("dir/..") and not empty in a format that holds several items. These are the names that
// the library's own extraction refuses.

// The text as a message shows it: a zero byte, which would end the message's text, as "\\0".
tstring shown_name( const tstring& name );

// Throws ZolException (ZolError::InvalidItemPath, the path as the failed file) for the path of a
// file to read that holds a zero byte: the system would take the file named up to that byte.
void check_source_path( const tstring& path );

// Throws ZolException (ZolError::InvalidOutputPath, the path as the failed file) for a folder or
// archive path to write that holds a zero byte: the system would write to the path up to it.
void check_target_path( const tstring& path );

// Throws ZolException (ZolError::InvalidItemPath, the old path as the failed file) for a new path
// that the item at oldPath cannot have in the format.
void check_item_rename( const tstring& oldPath, const tstring& newPath, bool isFolder, const ZolInFormat& format );

// Throws ZolException, before anything is written, when a new item of the entries cannot be
// stored as it is: an input that is not a regular file, a folder or a symbolic link (which would
// be stored as an empty file, or read without end), or an item under a name it cannot have.
// The message names the first such item; the failed files list all of them.
void check_new_entries( const std::vector< UpdateEntry >& entries, const ZolInFormat& format );

// Throws ZolException (ZolError::InvalidItemPath), before anything is written, when the entries
// would store a file (or a link) under a path that another item lies below ("a" and "a/b") or
// that a folder has: the library's own extraction cannot make both. Paths are compared in their
// stored normal form. Only a clash that the write brings in is refused, one side being a new
// item, a renamed one or one whose kind changes: a clash that the archive (read through archive,
// which may be null for a new one) already held is kept as it is.
void check_path_clashes( const std::vector< UpdateEntry >& entries, IInArchive* archive );

} // namespace zolta

#endif // ZOLTA_INTERNAL_ENTRYCHECK_HPP
