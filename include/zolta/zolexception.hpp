#ifndef ZOLTA_ZOLEXCEPTION_HPP
#define ZOLTA_ZOLEXCEPTION_HPP

#include "zolta/zolerrorcode.hpp"
#include "zolta/zoltatypes.hpp"

#include <system_error>
#include <utility>
#include <vector>

namespace zolta {

using FailedFile = std::pair< tstring, std::error_code >;
using FailedFiles = std::vector< FailedFile >;

// Every failure of a public operation. what() is the message, ": " and the code's message.
class ZolException final : public std::system_error {
  public:
    ZolException( const char* message, std::error_code code );
    ZolException( const tstring& message, std::error_code code );
    ZolException( const tstring& message, std::error_code code, const tstring& failedFile );
    ZolException( const tstring& message, std::error_code code, FailedFiles failedFiles );

    // Refused on a temporary exception, which would be gone before the list is used.
    const FailedFiles& failedFiles() const& noexcept;
    const FailedFiles& failedFiles() const&& = delete;

  private:
    FailedFiles mFailedFiles;
};

} // namespace zolta

#endif // ZOLTA_ZOLEXCEPTION_HPP
