#ifndef ZOLTA_INTERNAL_ARCHIVEOPENCALLBACK_HPP
#define ZOLTA_INTERNAL_ARCHIVEOPENCALLBACK_HPP

#include "internal/comobject.hpp"
#include "zolta/zolabstractarchivehandler.hpp"
#include "zolta/zoltatypes.hpp"

#include <exception>
#include <vector>

namespace zolta {

// Answers the engine while it opens an archive: the password, the archive's name (for a buffer
// or stream input a stand-in with the format's extension), and for a path input its further
// volumes (siblings in the same folder).
class ArchiveOpenCallback final
    : public ComObject< IArchiveOpenCallback, IArchiveOpenVolumeCallback, ICryptoGetTextPassword > {
  public:
    // archivePath is empty for buffer and stream inputs.
    ArchiveOpenCallback( const ZolAbstractArchiveHandler& handler, fs::path archivePath );

    // Whether the engine asked for a password (so a failed open means a missing or wrong one).
    bool passwordWasAsked() const noexcept;

    // The volumes the engine asked for and did not get, by the names it gave.
    const std::vector< tstring >& missingVolumes() const noexcept;

    // Whether the engine read further volumes beside the input it was given.
    bool openedFurtherVolumes() const noexcept;

    // Why no password could be given (the caller's callback threw, or its answer was refused).
    std::exception_ptr passwordError() const noexcept;

    HRESULT SetTotal( const UInt64* files, const UInt64* bytes ) noexcept override;

    HRESULT SetCompleted( const UInt64* files, const UInt64* bytes ) noexcept override;

    HRESULT GetProperty( PROPID propId, PROPVARIANT* value ) noexcept override;

    HRESULT GetStream( const wchar_t* name, IInStream** inStream ) noexcept override;

    HRESULT CryptoGetTextPassword( BSTR* password ) noexcept override;

  private:
    const ZolAbstractArchiveHandler& mHandler;
    // As they were when the opening started.
    const ZolHandlerSettings mSettings;
    fs::path mArchivePath;
    bool mPasswordWasAsked;
    std::vector< tstring > mMissingVolumes;
    unsigned mVolumesOpened;
    std::exception_ptr mPasswordError;
};

// The password to give the engine: the settings', else the caller's password callback's;
// E_ABORT when there is none, with `error` set when the callback threw or its answer was refused.
HRESULT provide_password( const ZolHandlerSettings& settings, BSTR* password, std::exception_ptr& error ) noexcept;

} // namespace zolta

#endif // ZOLTA_INTERNAL_ARCHIVEOPENCALLBACK_HPP
