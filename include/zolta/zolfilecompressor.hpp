#ifndef ZOLTA_ZOLFILECOMPRESSOR_HPP
#define ZOLTA_ZOLFILECOMPRESSOR_HPP

#include "zolta/zolcompressor.hpp"
#include "zolta/zoltatypes.hpp"

#include <vector>

namespace zolta {

// Compresses files and directories into an archive file. A path to read holding a zero byte is
// refused (ZolError::InvalidItemPath) before anything is written.
class ZolFileCompressor final : public ZolCompressor< const tstring& > {
  public:
    ZolFileCompressor( const ZoltaLibrary& lib, const ZolInOutFormat& format );
    // The compressor uses the library while it lives: a temporary one would be unloaded at once.
    template< typename... Arguments >
    ZolFileCompressor( ZoltaLibrary&& library, Arguments&&... arguments ) = delete;

    using ZolCompressor< const tstring& >::compressFile;

    // Files as they are, folders with all their content.
    void compressFiles( const std::vector< tstring >& inFiles, const tstring& outFile ) const;

    // The files of the directory whose names match the wildcard filter ("*.txt"), also those in
    // its sub-folders when recursive.
    void compressFiles( const tstring& inDir,
                        const tstring& filter,
                        const tstring& outFile,
                        bool recursive = true ) const;

    // The directory and everything below it.
    void compressDirectory( const tstring& inDir, const tstring& outFile ) const;
};

} // namespace zolta

#endif // ZOLTA_ZOLFILECOMPRESSOR_HPP
