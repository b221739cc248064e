/*
 * Turns paths on disk into an item list and compresses that list into one output file. Each method
 * takes the lock, copies the compressor's settings into index options, indexes the input and
 * passes the items to compressItems.
 */
#include "zolta/zolfilecompressor.hpp"

#include "internal/zolitemsvector.hpp"

namespace zolta {

ZolFileCompressor::ZolFileCompressor( const ZoltaLibrary& lib, const ZolInOutFormat& format )
    : ZolCompressor< const tstring& >( lib, format ) {}

void ZolFileCompressor::compressFiles( const std::vector< tstring >& inFiles, const tstring& outFile ) const {
    // Held until compressItems returns, so indexing and compression run under one lock.
    const auto lock = lockCalls();
    IndexOptions options;
    options.retainFolderStructure = retainFolderStructure();
    // A symbolic link is either stored as a link or followed to its target, so one setting is the
    // inverse of the other.
    options.followSymlinks = !storeSymbolicLinks();
    ZolItemsVector items;
    items.indexPaths( inFiles, options );
    compressItems( items, outFile );
}

void ZolFileCompressor::compressFiles( const tstring& inDir,
                                       const tstring& filter,
                                       const tstring& outFile,
                                       bool recursive ) const {
    const auto lock = lockCalls();
    IndexOptions options;
    options.recursive = recursive;
    options.retainFolderStructure = retainFolderStructure();
    options.onlyFiles = true;
    options.followSymlinks = !storeSymbolicLinks();
    ZolItemsVector items;
    items.indexDirectory( inDir, filter, FilterPolicy::Include, options );
    compressItems( items, outFile );
}

void ZolFileCompressor::compressDirectory( const tstring& inDir, const tstring& outFile ) const {
    const auto lock = lockCalls();
    // The recursive option is left at its default here, unlike in the filtered overload.
    IndexOptions options;
    options.retainFolderStructure = retainFolderStructure();
    options.followSymlinks = !storeSymbolicLinks();
    ZolItemsVector items;
    items.indexDirectory( inDir, {}, FilterPolicy::Include, options );
    compressItems( items, outFile );
}

} // namespace zolta
