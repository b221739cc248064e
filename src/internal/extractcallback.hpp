#ifndef ZOLTA_INTERNAL_EXTRACTCALLBACK_HPP
#define ZOLTA_INTERNAL_EXTRACTCALLBACK_HPP

#include "internal/comobject.hpp"
#include "internal/firsterror.hpp"
#include "zolta/zolexception.hpp"
#include "zolta/zolinputarchive.hpp"

#include <exception>
#include <vector>

namespace zolta {

// Answers the engine item by item while it extracts or tests an archive. A failure inside a
// callback never crosses into the engine: it is stored, the engine is told to stop, and run()
// rethrows it, whatever the engine's own call returned. An item that the engine cannot give
// whole goes to failItem(), which stops the same way unless a derived callback goes on past
// it. This base extracts nothing (the engine's test mode); the derived callbacks give the
// engine somewhere to write.
class ExtractCallback : public ComObject< IArchiveExtractCallback, ICryptoGetTextPassword > {
  public:
    explicit ExtractCallback( const ZolInputArchive& archive );

    // Extracts (or tests) the items (all when empty; sorted and unique) and throws the first
    // failure as a ZolException.
    void run( const std::vector< UInt32 >& indices, bool testMode );

    HRESULT SetTotal( UInt64 total ) noexcept override;

    HRESULT SetCompleted( const UInt64* completeValue ) noexcept override;

    HRESULT GetStream( UInt32 index, ISequentialOutStream** outStream, Int32 askExtractMode ) noexcept override;

    HRESULT PrepareOperation( Int32 askExtractMode ) noexcept override;

    HRESULT SetOperationResult( Int32 operationResult ) noexcept override;

    HRESULT CryptoGetTextPassword( BSTR* password ) noexcept override;

  protected:
    // Before anything else of the item that the engine turns to, whatever it asks of it.
    virtual void beginItem( UInt32 index );

    // The stream for an item to extract; null to let the engine skip writing it.
    virtual ComPtr< ISequentialOutStream > itemStream( UInt32 index );

    // Whether an encrypted item without a password fails alone, as with a wrong password
    // (the engine is given an empty one), instead of ending the extraction.
    virtual bool failsItemsWithoutPassword() const noexcept;

    // After the engine's result for the current item; succeeded is false when it failed.
    virtual void finishItem( bool succeeded );

    // An item whose data the engine could not give whole (its failed file names the item);
    // throws it, which ends the extraction.
    virtual void failItem( const ZolException& failure );

    // After the engine's extract call, also when it failed.
    virtual void finishExtraction( bool succeeded );

    // What the engine's extract call returned; set before finishExtraction().
    HRESULT engineResult() const noexcept;

    // The items that run() was asked for (all when empty), while it runs.
    const std::vector< UInt32 >& requestedIndices() const noexcept;

    const ZolInputArchive& inputArchive() const noexcept;

    // The handler's settings and callbacks as they were when the extraction started.
    const ZolHandlerSettings& settings() const noexcept;

    bool hasStoredError() const noexcept;

    void storeError( std::exception_ptr error ) noexcept;

  private:
    HRESULT failWith( std::exception_ptr error ) noexcept;

    const ZolInputArchive& mInputArchive;
    const ZolHandlerSettings mSettings;
    const std::vector< UInt32 >* mRequestedIndices;
    FirstError mStoredError;
    bool mTestMode;
    Int32 mAskMode;
    UInt32 mCurrentIndex;
    bool mItemPending;
    HRESULT mEngineResult;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_EXTRACTCALLBACK_HPP
