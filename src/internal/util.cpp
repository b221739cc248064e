/*
 * Applies a signed offset to an unsigned position, testing the range before changing anything:
 * from 10, -4 gives 6 and -11 is refused.
 */
#include "util.hpp"

namespace zolta {

HRESULT seek_to_offset( std::uint64_t& position, std::int64_t offset ) noexcept {
    if ( offset == 0 ) {
        return S_OK;
    }
    if ( offset > 0 ) {
        const auto forward = static_cast< std::uint64_t >( offset );
        // Compared by subtraction, because the sum itself could wrap round.
        if ( forward > std::numeric_limits< std::uint64_t >::max() - position ) {
            return E_INVALIDARG;
        }
        position += forward;
        return S_OK;
    }
    // Negating this value would overflow int64_t.
    if ( offset == std::numeric_limits< std::int64_t >::min() ) {
        return HRESULT_WIN32_ERROR_NEGATIVE_SEEK;
    }
    const auto backward = static_cast< std::uint64_t >( -offset );
    if ( backward > position ) {
        return HRESULT_WIN32_ERROR_NEGATIVE_SEEK;
    }
    position -= backward;
    return S_OK;
}

} // namespace zolta
