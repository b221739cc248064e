/*
 * Compresses a single input, which may be a file path, a buffer or a stream, into a file, a buffer
 * or a stream. Each compressFile call takes the call lock, indexes the input into a list of its
 * own and compresses that list, so nothing is carried from one call to the next. The input type
 * selects an index_input specialization at compile time.
 */
#include "zolta/zolcompressor.hpp"

#include "internal/zolitemsvector.hpp"

namespace zolta {

namespace {

// A buffer or stream written to a file is named after it: "notes.txt.gz" holds "notes.txt".
tstring name_for_output( const tstring& inArchiveName, const tstring& outFile ) {
    // stem removes just the last extension, so "backup.tar.gz" yields "backup.tar". A name
    // supplied by the caller takes precedence.
    return inArchiveName.empty() ? to_tstring( fs::path{ outFile }.stem() ) : inArchiveName;
}

// Declared without a body, so only the input types specialized below can be used. Callers must
// spell out the template argument, because deduction would drop the reference and pick a different
// type.
template< typename Input >
void index_input( ZolItemsVector& items, Input input, const tstring& name, const ZolAbstractArchiveCreator& creator );

template<>
void index_input< const tstring& >( ZolItemsVector& items,
                                    const tstring& input,
                                    const tstring& name,
                                    const ZolAbstractArchiveCreator& creator ) {
    // A file without a given name takes its own last path component, unless folders are retained;
    // then the empty name goes on to indexFile.
    const tstring fileName =
        name.empty() && !creator.retainFolderStructure() ? to_tstring( fs::path{ input }.filename() ) : name;
    items.indexFile( input, fileName, !creator.storeSymbolicLinks() );
}

template<>
void index_input< const std::vector< byte_t >& >( ZolItemsVector& items,
                                                  const std::vector< byte_t >& input,
                                                  const tstring& name,
                                                  const ZolAbstractArchiveCreator& /*creator*/ ) {
    items.indexBuffer( input, name );
}

template<>
void index_input< std::istream& >( ZolItemsVector& items,
                                   std::istream& input,
                                   const tstring& name,
                                   const ZolAbstractArchiveCreator& /*creator*/ ) {
    items.indexStream( input, name );
}

template< typename Input >
constexpr bool is_file_input = std::is_same< Input, const tstring& >::value;

} // namespace

template< typename Input >
void ZolCompressor< Input >::compressFile( Input input, const tstring& outFile, const tstring& inArchiveName ) const {
    const auto lock = lockCalls();
    ZolItemsVector items;
    // A file input already has a name to offer, so the name goes through unchanged. A buffer or
    // stream has none and borrows one from the output file.
    index_input< Input >( items, input, is_file_input< Input > ? inArchiveName : name_for_output( inArchiveName, outFile ), *this );
    compressItems( items, outFile );
}

template< typename Input >
void ZolCompressor< Input >::compressFile( Input input,
                                           std::vector< byte_t >& outBuffer,
                                           const tstring& inArchiveName ) const {
    const auto lock = lockCalls();
    ZolItemsVector items;
    // There is no output file to take a name from here, so an empty name stays empty for buffers
    // and streams.
    index_input< Input >( items, input, inArchiveName, *this );
    compressItems( items, outBuffer );
}

template< typename Input >
void ZolCompressor< Input >::compressFile( Input input, std::ostream& outStream, const tstring& inArchiveName ) const {
    const auto lock = lockCalls();
    ZolItemsVector items;
    index_input< Input >( items, input, inArchiveName, *this );
    compressItems( items, outStream );
}

// The member bodies are in this source file, so code elsewhere can link only against the
// instantiations requested here. A new input type needs its own line as well as an index_input
// specialization.
template class ZolCompressor< const tstring& >;
template class ZolCompressor< const std::vector< byte_t >& >;
template class ZolCompressor< std::istream& >;

} // namespace zolta
