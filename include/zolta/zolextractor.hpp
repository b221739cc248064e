#ifndef ZOLTA_ZOLEXTRACTOR_HPP
#define ZOLTA_ZOLEXTRACTOR_HPP

#include "zolta/zolabstractarchiveopener.hpp"
#include "zolta/zolinputarchive.hpp"

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <vector>

namespace zolta {

// Extracts archives of one format, given as a path, a buffer or a stream (the Input), to a
// folder, to memory or to a stream. Each call opens the archive anew, holding the extractor's
// lock from the opening on; the library must outlive the extractor.
template< typename Input >
class ZolExtractor final : public ZolAbstractArchiveOpener {
  public:
    ZolExtractor( const ZoltaLibrary& library, const ZolInFormat& format ) : ZolAbstractArchiveOpener{ library, format } {}
    // The extractor uses the library while it lives: a temporary one would be unloaded at once.
    template< typename... Arguments >
    ZolExtractor( ZoltaLibrary&& library, Arguments&&... arguments ) = delete;

    // Every item into the folder ("" is the working directory).
    void extract( Input inArchive, const tstring& outDir = {} ) const {
        const auto lock = lockCalls();
        ZolInputArchive{ *this, inArchive }.extractTo( outDir );
    }

    // The chosen items into the folder.
    void extractItems( Input inArchive, const std::vector< std::uint32_t >& indices, const tstring& outDir = {} ) const {
        const auto lock = lockCalls();
        ZolInputArchive{ *this, inArchive }.extractTo( outDir, indices );
    }

    // One file item into the buffer.
    void extract( Input inArchive, std::vector< byte_t >& outBuffer, std::uint32_t index = 0 ) const {
        const auto lock = lockCalls();
        ZolInputArchive{ *this, inArchive }.extractTo( outBuffer, index );
    }

    // Every file item into memory, by item path.
    void extract( Input inArchive, std::map< tstring, std::vector< byte_t > >& outBuffers ) const {
        const auto lock = lockCalls();
        ZolInputArchive{ *this, inArchive }.extractTo( outBuffers );
    }

    // One file item into the stream.
    void extract( Input inArchive, std::ostream& outStream, std::uint32_t index = 0 ) const {
        const auto lock = lockCalls();
        ZolInputArchive{ *this, inArchive }.extractTo( outStream, index );
    }

    void test( Input inArchive ) const {
        const auto lock = lockCalls();
        ZolInputArchive{ *this, inArchive }.test();
    }
};

using ZolFileExtractor = ZolExtractor< const tstring& >;
using ZolMemExtractor = ZolExtractor< const std::vector< byte_t >& >;
using ZolStreamExtractor = ZolExtractor< std::istream& >;

} // namespace zolta

#endif // ZOLTA_ZOLEXTRACTOR_HPP
