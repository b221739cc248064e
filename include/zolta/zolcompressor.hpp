#ifndef ZOLTA_ZOLCOMPRESSOR_HPP
#define ZOLTA_ZOLCOMPRESSOR_HPP

#include "zolta/zolabstractarchivecreator.hpp"
#include "zolta/zoltatypes.hpp"

#include <istream>
#include <ostream>
#include <vector>

namespace zolta {

// Compresses one input of a kind (a file path, a byte buffer or an input stream) into an archive
// written to a file, a byte buffer or an output stream.
template< typename Input >
class ZolCompressor : public ZolAbstractArchiveCreator {
  public:
    ZolCompressor( const ZoltaLibrary& lib, const ZolInOutFormat& format )
        : ZolAbstractArchiveCreator( lib, format, tstring{}, UpdateMode::None ) {}
    // The compressor uses the library while it lives: a temporary one would be unloaded at once.
    template< typename... Arguments >
    ZolCompressor( ZoltaLibrary&& library, Arguments&&... arguments ) = delete;

    // The input is stored as `inArchiveName`; when that is empty, a file keeps its own name
    // (its path as given, with retainFolderStructure) and a buffer or a stream takes the name
    // of the output file without its last extension. A file path holding a zero byte is
    // refused (ZolError::InvalidItemPath) before anything is written.
    void compressFile( Input input, const tstring& outFile, const tstring& inArchiveName = {} ) const;
    void compressFile( Input input, std::vector< byte_t >& outBuffer, const tstring& inArchiveName = {} ) const;
    void compressFile( Input input, std::ostream& outStream, const tstring& inArchiveName = {} ) const;
};

using ZolMemCompressor = ZolCompressor< const std::vector< byte_t >& >;
using ZolStreamCompressor = ZolCompressor< std::istream& >;

extern template class ZolCompressor< const tstring& >;
extern template class ZolCompressor< const std::vector< byte_t >& >;
extern template class ZolCompressor< std::istream& >;

} // namespace zolta

#endif // ZOLTA_ZOLCOMPRESSOR_HPP
