/*
 * Directs extracted bytes to a std::ostream held by reference: the index is ignored, and each
 * request wraps the same stream anew.
 */
#include "internal/streamextractcallback.hpp"

#include "internal/cstdoutstream.hpp"

namespace zolta {

StreamExtractCallback::StreamExtractCallback( const ZolInputArchive& archive, std::ostream& stream )
    : ExtractCallback{ archive }, mStream{ stream } {}

ComPtr< ISequentialOutStream > StreamExtractCallback::itemStream( UInt32 /*index*/ ) {
    return ComPtr< ISequentialOutStream >{ make_com< CStdOutStream >( mStream ).get() };
}

} // namespace zolta
