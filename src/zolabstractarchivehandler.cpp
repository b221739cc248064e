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
    mPassword = nul_free_password( password );
}

void ZolAbstractArchiveHandler::clearPassword() noexcept {
    mPassword.clear();
}

bool ZolAbstractArchiveHandler::retainFolderStructure() const noexcept {
    return mRetainFolderStructure;
}

void ZolAbstractArchiveHandler::setRetainFolderStructure( bool retain ) noexcept {
    mRetainFolderStructure = retain;
}

OverwriteMode ZolAbstractArchiveHandler::overwriteMode() const noexcept {
    return mOverwriteMode;
}

void ZolAbstractArchiveHandler::setOverwriteMode( OverwriteMode mode ) noexcept {
    mOverwriteMode = mode;
}

const TotalCallback& ZolAbstractArchiveHandler::totalCallback() const noexcept {
    return mTotalCallback;
}

void ZolAbstractArchiveHandler::setTotalCallback( const TotalCallback& callback ) {
    mTotalCallback = callback;
}

const ProgressCallback& ZolAbstractArchiveHandler::progressCallback() const noexcept {
    return mProgressCallback;
}

void ZolAbstractArchiveHandler::setProgressCallback( const ProgressCallback& callback ) {
    mProgressCallback = callback;
}

const FileCallback& ZolAbstractArchiveHandler::fileCallback() const noexcept {
    return mFileCallback;
}

void ZolAbstractArchiveHandler::setFileCallback( const FileCallback& callback ) {
    mFileCallback = callback;
}

const PasswordCallback& ZolAbstractArchiveHandler::passwordCallback() const noexcept {
    return mPasswordCallback;
}

void ZolAbstractArchiveHandler::setPasswordCallback( const PasswordCallback& callback ) {
    mPasswordCallback = callback;
}

} // namespace zolta
