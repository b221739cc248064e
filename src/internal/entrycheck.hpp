#ifndef ZOLTA_INTERNAL_ENTRYCHECK_HPP
#define ZOLTA_INTERNAL_ENTRYCHECK_HPP

#include "internal/updatecallback.hpp"
#include "zolta/zolformat.hpp"
#include "zolta/zoltatypes.hpp"

#include <vector>

namespace zolta {

// Throws ZolException (ZolError::InvalidItemPath, the old path as the failed file) for a new path
// that the file at oldPath cannot have in the format: one that ends in "/", which handlers store
// as a folder or refuse, and the empty path in a format that holds several items.
void check_file_rename( const tstring& oldPath, const tstring& newPath, const ZolInFormat& format );

// Throws ZolException, before anything is written, when a new item of the entries cannot be
// stored as it is: an input that is not a regular file, a folder or a symbolic link (which would
// be stored as an empty file, or read without end), or a file item whose name the format cannot
// hold. The message names the first such item; the failed files list all of them.
void check_new_entries( const std::vector< UpdateEntry >& entries, const ZolInFormat& format );

} // namespace zolta

#endif // ZOLTA_INTERNAL_ENTRYCHECK_HPP
