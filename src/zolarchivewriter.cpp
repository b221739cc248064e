/*
 * Collects files, buffers, streams and directories as new items and later compresses them together
 * into a file, a buffer or a stream. The add functions append to the list behind newItems, and
 * compressTo passes that list to the creator base. Each of these calls holds the call lock, so a
 * list is not changed while it is being compressed. Folder and symlink settings are read at the
 * time of each add, so they must be set before it.
 */
#include "zolta/zolarchivewriter.hpp"

#include "internal/zolitemsvector.hpp"

namespace zolta {

ZolArchiveWriter::ZolArchiveWriter( const ZoltaLibrary& lib, const ZolInOutFormat& format )
    : ZolAbstractArchiveCreator( lib, format, tstring{}, UpdateMode::None ), ZolOutputArchive() {}

ZolArchiveWriter::~ZolArchiveWriter() = default;

// Hands out the same lock that the add and compress functions take. The mutex is recursive, so a
// thread holding it can still call them.
std::unique_lock< std::recursive_mutex > ZolArchiveWriter::lockItems() const {
    return lockCalls();
}

IndexOptions ZolArchiveWriter::indexOptions() const {
    IndexOptions options;
    options.retainFolderStructure = retainFolderStructure();
    // The two settings are opposites: a link is either stored as a link or followed to its target.
    options.followSymlinks = !storeSymbolicLinks();
    return options;
}

void ZolArchiveWriter::addItems( const std::vector< tstring >& paths ) {
    const auto lock = lockCalls();
    newItems()->indexPaths( paths, indexOptions() );
}

void ZolArchiveWriter::addItems( const std::map< tstring, tstring >& paths ) {
    const auto lock = lockCalls();
    newItems()->indexPathsMap( paths, indexOptions() );
}

void ZolArchiveWriter::addFile( const tstring& path, const tstring& name ) {
    const auto lock = lockCalls();
    // With no name given and folders not retained, "docs/a.txt" is stored as "a.txt". Otherwise
    // the name is passed on as it is, even when empty.
    const tstring fileName = name.empty() && !retainFolderStructure() ? to_tstring( fs::path{ path }.filename() ) : name;
    newItems()->indexFile( path, fileName, !storeSymbolicLinks() );
}

void ZolArchiveWriter::addFile( const std::vector< byte_t >& buffer, const tstring& name ) {
    const auto lock = lockCalls();
    newItems()->indexBuffer( buffer, name );
}

void ZolArchiveWriter::addFile( std::istream& stream, const tstring& name ) {
    const auto lock = lockCalls();
    newItems()->indexStream( stream, name );
}

void ZolArchiveWriter::addFiles( const tstring& inDir, const tstring& filter, FilterPolicy policy, bool recursive ) {
    const auto lock = lockCalls();
    IndexOptions options = indexOptions();
    // The caller's choice replaces the default; addDirectory leaves that default in place.
    options.recursive = recursive;
    newItems()->indexDirectory( inDir, filter, policy, options );
}

void ZolArchiveWriter::addDirectory( const tstring& inDir ) {
    const auto lock = lockCalls();
    newItems()->indexDirectory( inDir, {}, FilterPolicy::Include, indexOptions() );
}

void ZolArchiveWriter::compressTo( const tstring& outFile ) const {
    const auto lock = lockCalls();
    compressItems( *newItems(), outFile );
}

void ZolArchiveWriter::compressTo( std::vector< byte_t >& outBuffer ) const {
    const auto lock = lockCalls();
    compressItems( *newItems(), outBuffer );
}

void ZolArchiveWriter::compressTo( std::ostream& outStream ) const {
    const auto lock = lockCalls();
    compressItems( *newItems(), outStream );
}

} // namespace zolta
