/*
 * Carries an error message and code together with the files that failed, so that a catcher can
 * tell which items an operation lost.
 */
#include "zolta/zolexception.hpp"

namespace zolta {

ZolException::ZolException( const char* message, std::error_code code ) : std::system_error{ code, message } {}

ZolException::ZolException( const tstring& message, std::error_code code ) : std::system_error{ code, message } {}

// The one failed file is paired with the same code the exception itself carries.
ZolException::ZolException( const tstring& message, std::error_code code, const tstring& failedFile )
    : std::system_error{ code, message }, mFailedFiles{ { failedFile, code } } {}

ZolException::ZolException( const tstring& message, std::error_code code, FailedFiles failedFiles )
    : std::system_error{ code, message }, mFailedFiles{ std::move( failedFiles ) } {}

// The list is empty when no file was named. The reference is valid only while the exception lives.
const FailedFiles& ZolException::failedFiles() const& noexcept {
    return mFailedFiles;
}

} // namespace zolta
