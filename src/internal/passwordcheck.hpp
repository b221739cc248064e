#ifndef ZOLTA_INTERNAL_PASSWORDCHECK_HPP
#define ZOLTA_INTERNAL_PASSWORDCHECK_HPP

#include "zolta/zoltatypes.hpp"

namespace zolta {

// The engine reads a password up to its first NUL, so such a password would open or encrypt
// with its prefix: it is refused (ZolException, invalid argument) wherever it enters.
tstring nul_free_password( tstring password );

} // namespace zolta

#endif // ZOLTA_INTERNAL_PASSWORDCHECK_HPP
