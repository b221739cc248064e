#ifndef ZOLTA_TESTS_VARIANT_IDENTITY_HPP
#define ZOLTA_TESTS_VARIANT_IDENTITY_HPP

#include <zolta/zolpropvariant.hpp>

namespace zolta {
namespace test {

// Equal down to the last stored bit: kind, reserved words (the engine keeps a time's precision
// there) and value, strings by their bytes (a null string only equal to another).
bool same_variant( const ZolPropVariant& first, const ZolPropVariant& second );

} // namespace test
} // namespace zolta

#endif // ZOLTA_TESTS_VARIANT_IDENTITY_HPP
