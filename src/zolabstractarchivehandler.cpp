#include "zolta/zolabstractarchivehandler.hpp"

#include "internal/passwordcheck.hpp"

#include <utility>

namespace zolta {

ZolAbstractArchiveHandler::ZolAbstractArchiveHandler( const ZoltaLibrary& library,
                                                      tstring password,
                                                      OverwriteMode overwriteMode )
    : mLibrary{ library },
      mPassword{ nul_free_password( std::move( password ) ) },
      mOverwriteMode{ overwriteMode },
      mRetainFolderStructure{ true } {}

std::unique_lock< std::recursive_mutex > ZolAbstractArchiveHandler::lockCalls() const {
    return std::unique_lock< std::recursive_mutex >{ mCallMutex };
}

const ZoltaLibrary& ZolAbstractArchiveHandler::library() const noexcept {
    return mLibrary;
}

tstring ZolAbstractArchiveHandler::password() const {
    return mPassword;
}

bool ZolAbstractArchiveHandler::isPasswordDefined() const noexcept {
    return !mPassword.empty();
}

void ZolAbstractArchiveHandler::setPassword( const tstring& password ) {
    const auto lock = lockCalls();
    mPassword = nul_free_password( password );
}

void ZolAbstractArchiveHandler::clearPassword() noexcept {
    const auto lock = lockCalls();
    mPassword.clear();
}

bool ZolAbstractArchiveHandler::retainFolderStructure() const noexcept {
    return mRetainFolderStructure;
}

void ZolAbstractArchiveHandler::setRetainFolderStructure( bool retain ) noexcept {
    const auto lock = lockCalls();
    mRetainFolderStructure = retain;
}

OverwriteMode ZolAbstractArchiveHandler::overwriteMode() const noexcept {
    return mOverwriteMode;
}

void ZolAbstractArchiveHandler::setOverwriteMode( OverwriteMode mode ) noexcept {
    const auto lock = lockCalls();
    mOverwriteMode = mode;
}

const TotalCallback& ZolAbstractArchiveHandler::totalCallback() const noexcept {
    return mTotalCallback;
}

void ZolAbstractArchiveHandler::setTotalCallback( const TotalCallback& callback ) {
    const auto lock = lockCalls();
    mTotalCallback = callback;
}

const ProgressCallback& ZolAbstractArchiveHandler::progressCallback() const noexcept {
    return mProgressCallback;
}

void ZolAbstractArchiveHandler::setProgressCallback( const ProgressCallback& callback ) {
    const auto lock = lockCalls();
    mProgressCallback = callback;
}

const FileCallback& ZolAbstractArchiveHandler::fileCallback() const noexcept {
    return mFileCallback;
}

void ZolAbstractArchiveHandler::setFileCallback( const FileCallback& callback ) {
    const auto lock = lockCalls();
    mFileCallback = callback;
}

const PasswordCallback& ZolAbstractArchiveHandler::passwordCallback() const noexcept {
    return mPasswordCallback;
}

void ZolAbstractArchiveHandler::setPasswordCallback( const PasswordCallback& callback ) {
    const auto lock = lockCalls();
    mPasswordCallback = callback;
}

} // namespace zolta
