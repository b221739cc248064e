/*
 * Holds the settings that archive handlers share and guards them with two mutexes. Setters take
 * the recursive call mutex first and the settings mutex second; keeping that order everywhere is
 * what prevents a deadlock. A long operation can hold the call mutex alone, which makes setters in
 * other threads wait, while isPasswordDefined needs just the settings mutex and can still answer.
 * The four callback setters share replaceCallback.
 */
#include "zolta/zolabstractarchivehandler.hpp"

#include "internal/passwordcheck.hpp"

#include <utility>

namespace zolta {

// The password goes through nul_free_password here as in setPassword, so neither way of storing
// one bypasses it. The callbacks start empty.
ZolAbstractArchiveHandler::ZolAbstractArchiveHandler( const ZoltaLibrary& library,
                                                      tstring password,
                                                      OverwriteMode overwriteMode )
    : mLibrary{ library },
      mSettings{ nul_free_password( std::move( password ) ), overwriteMode, true, {}, {}, {}, {} } {}

// Recursive, so a public method may call another one on the same thread while holding it.
std::unique_lock< std::recursive_mutex > ZolAbstractArchiveHandler::lockCalls() const {
    return std::unique_lock< std::recursive_mutex >{ mCallMutex };
}

// Not recursive: a thread that holds it must not call a method that takes it again, such as
// setPassword.
std::unique_lock< std::mutex > ZolAbstractArchiveHandler::lockSettings() const {
    return std::unique_lock< std::mutex >{ mSettingsMutex };
}

// Returns a copy, so later setter calls do not change the password or callbacks the caller is
// working with.
ZolHandlerSettings handler_settings( const ZolAbstractArchiveHandler& handler ) {
    return handler.readSetting( handler.mSettings );
}

template< typename Callback >
void ZolAbstractArchiveHandler::replaceCallback( Callback ZolHandlerSettings::*member, const Callback& callback ) {
    const auto lock = lockCalls();
    // Copied before the settings lock is taken, since copying a callback can run foreign code or
    // throw. After the swap this variable holds the old callback. Being declared before
    // settingsLock, it is destroyed after that lock is released, so a destructor that reads a
    // setting does not deadlock.
    Callback replaced = callback;
    const auto settingsLock = lockSettings();
    std::swap( mSettings.*member, replaced );
}

const ZoltaLibrary& ZolAbstractArchiveHandler::library() const noexcept {
    return mLibrary;
}

tstring ZolAbstractArchiveHandler::password() const {
    return readSetting( mSettings.password );
}

bool ZolAbstractArchiveHandler::isPasswordDefined() const noexcept {
    const auto lock = lockSettings();
    return !mSettings.password.empty();
}

void ZolAbstractArchiveHandler::setPassword( const tstring& password ) {
    const auto lock = lockCalls();
    // Done before the settings lock, so if it throws the old password remains.
    tstring checked = nul_free_password( password );
    const auto settingsLock = lockSettings();
    mSettings.password = std::move( checked );
}

void ZolAbstractArchiveHandler::clearPassword() noexcept {
    const auto lock = lockCalls();
    const auto settingsLock = lockSettings();
    mSettings.password.clear();
}

bool ZolAbstractArchiveHandler::retainFolderStructure() const noexcept {
    return readSetting( mSettings.retainFolderStructure );
}

void ZolAbstractArchiveHandler::setRetainFolderStructure( bool retain ) noexcept {
    const auto lock = lockCalls();
    const auto settingsLock = lockSettings();
    mSettings.retainFolderStructure = retain;
}

OverwriteMode ZolAbstractArchiveHandler::overwriteMode() const noexcept {
    return readSetting( mSettings.overwriteMode );
}

void ZolAbstractArchiveHandler::setOverwriteMode( OverwriteMode mode ) noexcept {
    const auto lock = lockCalls();
    const auto settingsLock = lockSettings();
    mSettings.overwriteMode = mode;
}

TotalCallback ZolAbstractArchiveHandler::totalCallback() const {
    return readSetting( mSettings.totalCallback );
}

void ZolAbstractArchiveHandler::setTotalCallback( const TotalCallback& callback ) {
    replaceCallback( &ZolHandlerSettings::totalCallback, callback );
}

ProgressCallback ZolAbstractArchiveHandler::progressCallback() const {
    return readSetting( mSettings.progressCallback );
}

void ZolAbstractArchiveHandler::setProgressCallback( const ProgressCallback& callback ) {
    replaceCallback( &ZolHandlerSettings::progressCallback, callback );
}

FileCallback ZolAbstractArchiveHandler::fileCallback() const {
    return readSetting( mSettings.fileCallback );
}

void ZolAbstractArchiveHandler::setFileCallback( const FileCallback& callback ) {
    replaceCallback( &ZolHandlerSettings::fileCallback, callback );
}

PasswordCallback ZolAbstractArchiveHandler::passwordCallback() const {
    return readSetting( mSettings.passwordCallback );
}

void ZolAbstractArchiveHandler::setPasswordCallback( const PasswordCallback& callback ) {
    replaceCallback( &ZolHandlerSettings::passwordCallback, callback );
}

} // namespace zolta
