/*
 * Measures what is left of a borrowed stream by seeking to its end and back, and opens reading
 * streams over that same stream.
 */
#include "stdinputitem.hpp"

#include "internal/cstdinstream.hpp"

namespace zolta {

StdInputItem::StdInputItem( std::istream& stream, const tstring& name )
    : NamedContentItem{ name }, mStream{ stream } {}

std::uint64_t StdInputItem::size() const {
    const auto state = mStream.rdstate();
    // A failbit left by earlier reads would make tellg give -1, so the saved state is cleared here
    // and put back last.
    mStream.clear();
    std::uint64_t result = 0;
    const auto position = mStream.tellg();
    if ( position != std::istream::pos_type( -1 ) ) {
        mStream.seekg( 0, std::ios::end );
        const auto end = mStream.tellg();
        if ( end != std::istream::pos_type( -1 ) && end > position ) {
            result = static_cast< std::uint64_t >( end - position );
        }
        mStream.clear();
        mStream.seekg( position );
    }
    mStream.clear( state );
    return result;
}

ComPtr< ISequentialInStream > StdInputItem::openStream() const {
    return ComPtr< ISequentialInStream >{ make_com< CStdInStream >( mStream ).get() };
}

} // namespace zolta
