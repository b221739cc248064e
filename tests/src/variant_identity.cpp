/*
 * Compares two variants as stored, without converting between kinds, so equal numbers of different
 * kinds differ.
 */
#include "variant_identity.hpp"

#include <cstring>

namespace zolta {
namespace test {

bool same_variant( const ZolPropVariant& first, const ZolPropVariant& second ) {
    if ( first.vt != second.vt || first.wReserved1 != second.wReserved1 || first.wReserved2 != second.wReserved2 ||
         first.wReserved3 != second.wReserved3 ) {
        return false;
    }
    if ( first.vt != VT_BSTR ) {
        // Compares all 64 bits of the value, even for narrower kinds.
        return first.uhVal == second.uhVal;
    }
    if ( first.bstrVal == nullptr || second.bstrVal == nullptr ) {
        return first.bstrVal == second.bstrVal;
    }
    // Counting bytes keeps embedded NULs and odd lengths in the comparison.
    const UINT size = SysStringByteLen( first.bstrVal );
    return size == SysStringByteLen( second.bstrVal ) && std::memcmp( first.bstrVal, second.bstrVal, size ) == 0;
}

} // namespace test
} // namespace zolta
