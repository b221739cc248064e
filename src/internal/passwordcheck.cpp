/*
 * Hands the password back unchanged, or throws before returning when a NUL sits anywhere in it,
 * even at its end.
 */
#include "internal/passwordcheck.hpp"

#include "zolta/zolexception.hpp"

#include <system_error>

namespace zolta {

tstring nul_free_password( tstring password ) {
    if ( password.find( '\0' ) != tstring::npos ) {
        throw ZolException( "Invalid password: it contains a NUL character",
                            std::make_error_code( std::errc::invalid_argument ) );
    }
    return password;
}

} // namespace zolta
