#ifndef ZOLTA_UPDATECALLBACK_HPP
#define ZOLTA_UPDATECALLBACK_HPP

#include "internal/com.hpp"
#include "internal/comobject.hpp"
#include "internal/firsterror.hpp"
#include "zolta/zolabstractarchivehandler.hpp"
#include "zolta/zolexception.hpp"
#include "zolta/zoltatypes.hpp"

#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

namespace zolta {

class GenericInputItem;

// One item of the archive that an update writes.
struct UpdateEntry {
    static constexpr UInt32 kNoArchiveIndex = 0xFFFFFFFFu;

    // The item of the archive being updated that this entry keeps, renames or replaces.
    UInt32 archiveIndex = kNoArchiveIndex;
    // The new content and properties; null keeps the old item's data.
    const GenericInputItem* item = nullptr;
    // The in-archive path to store; empty keeps the item's own (or the old item's) path.
    tstring newPath;
};

// Answers the engine, item by item, during an update: what is new, the properties, the input
// streams and the password; reports progress to the handler's callbacks. Inputs that cannot be
// read are skipped and collected. An exception thrown by one of the caller's callbacks stops the
// write and is kept, to reach the caller unchanged.
class UpdateCallback final : public ComObject< IArchiveUpdateCallback2, ICryptoGetTextPassword2 > {
  public:
    UpdateCallback( const ZolAbstractArchiveHandler& handler,
                    const std::vector< UpdateEntry >& entries,
                    IInArchive* archive );

    HRESULT SetTotal( UInt64 total ) noexcept override;
    HRESULT SetCompleted( const UInt64* completeValue ) noexcept override;

    HRESULT GetUpdateItemInfo( UInt32 index, Int32* newData, Int32* newProps, UInt32* indexInArchive ) noexcept override;
    HRESULT GetProperty( UInt32 index, PROPID propId, PROPVARIANT* value ) noexcept override;
    HRESULT GetStream( UInt32 index, ISequentialInStream** inStream ) noexcept override;
    HRESULT SetOperationResult( Int32 operationResult ) noexcept override;

    HRESULT GetVolumeSize( UInt32 index, UInt64* size ) noexcept override;
    HRESULT GetVolumeStream( UInt32 index, ISequentialOutStream** volumeStream ) noexcept override;

    HRESULT CryptoGetTextPassword2( Int32* passwordIsDefined, BSTR* password ) noexcept override;

    // The inputs that failed, with why.
    FailedFiles failedFiles() const;

    // What a caller's callback threw, or null.
    std::exception_ptr callerError() const;

  private:
    // Blames the item being read for a failure that the engine reported.
    void addCurrentItemFailure( const std::error_code& code );
    void addFailure( const tstring& path, const std::error_code& code );
    tstring entryPath( UInt32 index ) const;
    // Keeps the caller's exception (the first one) and tells the engine to stop.
    HRESULT stopWith( std::exception_ptr error ) noexcept;
    bool hasCallerError() const noexcept;

    // The handler's settings and callbacks as they were when the write started.
    const ZolHandlerSettings mSettings;
    const std::vector< UpdateEntry >& mEntries;
    ComPtr< IInArchive > mArchive;
    mutable std::mutex mFailuresMutex;  // the engine may call from its worker threads
    FailedFiles mFailedFiles;
    FirstError mCallerError;
    std::atomic< UInt32 > mCurrentIndex;
};

} // namespace zolta

#endif // ZOLTA_UPDATECALLBACK_HPP
