/*
 * Runs one Extract call of the engine and turns the engine's callbacks into calls of the user's
 * callbacks and of virtual hooks. GetStream notes an item's index and ask mode and marks it
 * pending; SetOperationResult relies on those notes to finish or fail the same item, so the two
 * must come in that order. Exceptions from callbacks and hooks are caught at the engine's boundary
 * and kept as a stored error, which makes later items be refused and which run() throws once the
 * engine has returned.
 */
#include "internal/extractcallback.hpp"

#include "internal/archiveopencallback.hpp"
#include "internal/callbackscope.hpp"
#include "zolta/zolerrorcode.hpp"
#include "zolta/zolexception.hpp"

#include <limits>

namespace zolta {

namespace {

// Decrypting with a wrong password yields garbage, which shows up as a data or CRC error, so these
// two get codes of their own when the item is encrypted. Any other result keeps its number:
// kCRCError of a plain item is simply cast.
std::error_code item_result_code( Int32 operationResult, bool isEncrypted ) noexcept {
    using namespace NArchive::NExtract::NOperationResult;
    if ( isEncrypted && operationResult == kDataError ) {
        return make_error_code( OperationResult::DataErrorEncrypted );
    }
    if ( isEncrypted && operationResult == kCRCError ) {
        return make_error_code( OperationResult::CRCErrorEncrypted );
    }
    return make_error_code( static_cast< OperationResult >( operationResult ) );
}

} // namespace

ExtractCallback::ExtractCallback( const ZolInputArchive& archive )
    : mInputArchive{ archive },
      mSettings{ handler_settings( archive.handler() ) },
      mRequestedIndices{ nullptr },
      mTestMode{ false },
      mAskMode{ NArchive::NExtract::NAskMode::kSkip },
      mCurrentIndex{ 0 },
      mItemPending{ false },
      mEngineResult{ S_OK } {}

// The list is only pointed to, not copied, so it must outlive the call.
void ExtractCallback::run( const std::vector< UInt32 >& indices, bool testMode ) {
    mTestMode = testMode;
    mRequestedIndices = &indices;
    const bool allItems = indices.empty();
    // The engine takes a null list with the largest UInt32 as "all items". The indices { 2, 5 }
    // are passed as a pointer and the count 2.
    const HRESULT result = mInputArchive.engineArchive()->Extract( allItems ? nullptr : indices.data(),
                                                                    allItems ? std::numeric_limits< UInt32 >::max()
                                                                             : static_cast< UInt32 >( indices.size() ),
                                                                    testMode ? 1 : 0,
                                                                    this );
    mEngineResult = result;
    try {
        finishExtraction( result == S_OK && !hasStoredError() );
    } catch ( ... ) {
        // Kept instead of let through, so that the pointer to the caller's list is still cleared
        // below.
        storeError( std::current_exception() );
    }
    mRequestedIndices = nullptr;
    // A stored failure wins even when the engine reports success: it may ignore our answers.
    if ( const std::exception_ptr storedError = mStoredError.get() ) {
        std::rethrow_exception( storedError );
    }
    // Also reached when the progress callback asked to stop and the engine passed E_ABORT on,
    // since SetCompleted stores no error for that.
    if ( result != S_OK ) {
        throw ZolException( "Could not extract the archive", make_hresult_code( result ) );
    }
}

HRESULT ExtractCallback::SetTotal( UInt64 total ) noexcept {
    const CallbackScope scope{ mInputArchive };
    try {
        if ( mSettings.totalCallback ) {
            mSettings.totalCallback( total );
        }
        return S_OK;
    } catch ( ... ) {
        return failWith( std::current_exception() );
    }
}

HRESULT ExtractCallback::SetCompleted( const UInt64* completeValue ) noexcept {
    const CallbackScope scope{ mInputArchive };
    try {
        const auto& progress = mSettings.progressCallback;
        // A false answer is a wish to stop, not a failure: nothing is stored, and run() reports
        // what the engine returns.
        if ( progress && completeValue != nullptr && !progress( *completeValue ) ) {
            return E_ABORT;
        }
        return S_OK;
    } catch ( ... ) {
        return failWith( std::current_exception() );
    }
}

HRESULT ExtractCallback::GetStream( UInt32 index, ISequentialOutStream** outStream, Int32 askExtractMode ) noexcept {
    const CallbackScope scope{ mInputArchive };
    using namespace NArchive::NExtract::NAskMode;
    if ( outStream == nullptr ) {
        return E_POINTER;
    }
    *outStream = nullptr;
    mAskMode = askExtractMode;
    mCurrentIndex = index;
    // An item that is only skipped is never pending: it gets no file callback and no stream, and
    // its result is ignored.
    mItemPending = askExtractMode == kExtract || askExtractMode == kTest;
    // The engine may go on after an E_ABORT, so each further item is refused as well.
    if ( hasStoredError() ) {
        return E_ABORT;
    }
    if ( !mItemPending ) {
        return S_OK;
    }
    try {
        beginItem( index );
        const auto& fileCallback = mSettings.fileCallback;
        if ( fileCallback ) {
            fileCallback( mInputArchive.itemAtIndex( index ).path() );
        }
        // In test mode the stream stays null. detach() gives up our reference, as the engine
        // releases the stream it receives.
        if ( askExtractMode == kExtract ) {
            *outStream = itemStream( index ).detach();
        }
        return S_OK;
    } catch ( ... ) {
        // A result that the engine still reports for this item must not reach finishItem() or
        // failItem().
        mItemPending = false;
        return failWith( std::current_exception() );
    }
}

HRESULT ExtractCallback::PrepareOperation( Int32 /*askExtractMode*/ ) noexcept {
    return S_OK;
}

HRESULT ExtractCallback::SetOperationResult( Int32 operationResult ) noexcept {
    const CallbackScope scope{ mInputArchive };
    if ( !mItemPending ) {
        return hasStoredError() ? E_ABORT : S_OK;
    }
    // Cleared first, so that a second result for the same item does nothing.
    mItemPending = false;
    const bool succeeded = operationResult == NArchive::NExtract::NOperationResult::kOK;
    try {
        // Decided by what was asked for this item, not by mTestMode, as the engine may ask for a
        // mere test during an extraction. It comes before failItem(), which may throw, so a
        // derived callback can deal with its output first.
        if ( mAskMode == NArchive::NExtract::NAskMode::kExtract ) {
            finishItem( succeeded );
        }
        if ( !succeeded ) {
            const char* message = mTestMode ? "Failed to test the archive" : "Failed to extract the archive";
            // Asked only of an item that failed: most never do.
            const std::error_code code =
                item_result_code( operationResult, mInputArchive.isItemEncrypted( mCurrentIndex ) );
            const tstring itemPath = mInputArchive.itemAtIndex( mCurrentIndex ).path();
            // If failItem() throws, the handler below stores the failure and stops the engine; if
            // an override returns, S_OK lets the engine go on to the next item.
            failItem( ZolException( message, code, FailedFiles{ { itemPath, code } } ) );
        }
        return S_OK;
    } catch ( ... ) {
        return failWith( std::current_exception() );
    }
}

HRESULT ExtractCallback::CryptoGetTextPassword( BSTR* password ) noexcept {
    const CallbackScope scope{ mInputArchive };
    std::exception_ptr error;
    const HRESULT result = provide_password( mSettings, password, error );
    // An exception handed out through error is stored as it is. E_ABORT without one is taken as
    // having no password: either the engine gets an empty one and the item fails by itself, or
    // WrongPassword is stored and the extraction ends.
    if ( error ) {
        storeError( error );
    } else if ( result == E_ABORT && failsItemsWithoutPassword() ) {
        *password = SysAllocString( L"" );
        return *password != nullptr ? S_OK : E_OUTOFMEMORY;
    } else if ( result == E_ABORT ) {
        // Building the error allocates: nothing may throw back into the engine.
        try {
            const char* message = mTestMode ? "Failed to test the archive" : "Failed to extract the archive";
            storeError( std::make_exception_ptr( ZolException( message, make_error_code( OperationResult::WrongPassword ) ) ) );
        } catch ( ... ) {
            storeError( std::current_exception() );
        }
    }
    return result;
}

void ExtractCallback::beginItem( UInt32 /*index*/ ) {}

bool ExtractCallback::failsItemsWithoutPassword() const noexcept {
    return false;
}

ComPtr< ISequentialOutStream > ExtractCallback::itemStream( UInt32 /*index*/ ) {
    return {};
}

void ExtractCallback::finishItem( bool /*succeeded*/ ) {}

void ExtractCallback::failItem( const ZolException& failure ) {
    throw failure;
}

void ExtractCallback::finishExtraction( bool /*succeeded*/ ) {}

HRESULT ExtractCallback::engineResult() const noexcept {
    return mEngineResult;
}

// Outside run() this gives an empty list, which reads the same as a request for all items.
const std::vector< UInt32 >& ExtractCallback::requestedIndices() const noexcept {
    static const std::vector< UInt32 > kAllItems;
    return mRequestedIndices != nullptr ? *mRequestedIndices : kAllItems;
}

const ZolInputArchive& ExtractCallback::inputArchive() const noexcept {
    return mInputArchive;
}

const ZolHandlerSettings& ExtractCallback::settings() const noexcept {
    return mSettings;
}

bool ExtractCallback::hasStoredError() const noexcept {
    return mStoredError.isSet();
}

void ExtractCallback::storeError( std::exception_ptr error ) noexcept {
    mStoredError.store( std::move( error ) );
}

// An HRESULT cannot carry the exception, so the engine only sees E_ABORT while the cause waits for
// run().
HRESULT ExtractCallback::failWith( std::exception_ptr error ) noexcept {
    storeError( std::move( error ) );
    return E_ABORT;
}

} // namespace zolta
