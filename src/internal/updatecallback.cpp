/*
 * Feeds an archive write to the engine: for an entry index it says what changes, supplies the
 * properties and opens the input, drawing on the new item, the new path or the old archive.
 * GetStream records the index it serves, so that a bad SetOperationResult can be blamed on that
 * entry. Failed inputs gather in a list under a mutex while the write goes on; an exception from a
 * callback is stored instead, and makes SetCompleted and GetStream abort. failedFiles and
 * callerError give out the two outcomes.
 */
#include "internal/updatecallback.hpp"

#include "internal/genericinputitem.hpp"
#include "internal/stringutil.hpp"
#include "zolta/zolpropvariant.hpp"

namespace zolta {

namespace {

// Hands a value to the engine, which takes over its string.
void give_to_engine( ZolPropVariant&& variant, PROPVARIANT* value ) noexcept {
    *value = static_cast< const PROPVARIANT& >( variant );
    // Without this reset the temporary and the engine would both own the same string.
    variant.vt = VT_EMPTY;
}

} // namespace

// The entries are held by reference, so they must outlive this object. mCurrentIndex starts at a
// value past the end of the list, for which entryPath gives an empty path until GetStream sets a
// real index.
UpdateCallback::UpdateCallback( const ZolAbstractArchiveHandler& handler,
                                const std::vector< UpdateEntry >& entries,
                                IInArchive* archive )
    : mSettings{ handler_settings( handler ) },
      mEntries{ entries },
      mArchive{ archive },
      mCurrentIndex{ UpdateEntry::kNoArchiveIndex } {}

HRESULT UpdateCallback::SetTotal( UInt64 total ) noexcept {
    // The method is noexcept, so an exception leaving the callback would end the process; it is
    // stored and turned into an abort code.
    try {
        if ( mSettings.totalCallback ) {
            mSettings.totalCallback( total );
        }
    } catch ( ... ) {
        return stopWith( std::current_exception() );
    }
    return S_OK;
}

HRESULT UpdateCallback::SetCompleted( const UInt64* completeValue ) noexcept {
    // An exception stored by an earlier call stops the write here too, before the progress
    // callback runs again.
    if ( hasCallerError() ) {
        return E_ABORT;
    }
    try {
        if ( completeValue != nullptr && mSettings.progressCallback && !mSettings.progressCallback( *completeValue ) ) {
            // Nothing is stored in this case, so callerError() stays null and a plain stop can be
            // told from a callback that threw.
            return E_ABORT;  // the caller stopped the write
        }
    } catch ( ... ) {
        return stopWith( std::current_exception() );
    }
    return S_OK;
}

HRESULT UpdateCallback::GetUpdateItemInfo( UInt32 index, Int32* newData, Int32* newProps, UInt32* indexInArchive ) noexcept {
    if ( index >= mEntries.size() ) {
        return E_INVALIDARG;
    }
    const UpdateEntry& entry = mEntries[ index ];
    const bool hasNewData = entry.item != nullptr;
    // New data brings new properties with it; a new path alone changes the properties and keeps
    // the data. An entry with archiveIndex 4, no item and newPath "b.txt" answers 0, 1 and 4;
    // without the newPath it answers 0, 0 and 4.
    const bool hasNewProps = hasNewData || !entry.newPath.empty();
    if ( newData != nullptr ) {
        *newData = hasNewData ? 1 : 0;
    }
    if ( newProps != nullptr ) {
        *newProps = hasNewProps ? 1 : 0;
    }
    if ( indexInArchive != nullptr ) {
        *indexInArchive = entry.archiveIndex;
    }
    return S_OK;
}

HRESULT UpdateCallback::GetProperty( UInt32 index, PROPID propId, PROPVARIANT* value ) noexcept {
    if ( index >= mEntries.size() || value == nullptr ) {
        return E_INVALIDARG;
    }
    // The order of the cases below decides which source wins: the entry's new path, then the new
    // item, then the old archive.
    const UpdateEntry& entry = mEntries[ index ];
    try {
        if ( propId == kpidIsAnti ) {
            give_to_engine( ZolPropVariant{ false }, value );
            return S_OK;
        }
        // Comes before the item's own properties, so that newPath overrides the path the item
        // would report.
        if ( propId == kpidPath && !entry.newPath.empty() ) {
            give_to_engine( ZolPropVariant{ to_engine_string( engine_item_path( entry.newPath ) ) }, value );
            return S_OK;
        }
        if ( propId == kpidSymLink && entry.item != nullptr ) {
            // Tar stores a link as its target text (7z and Zip take the target as the data).
            give_to_engine( entry.item->isSymLink() ? ZolPropVariant{ to_engine_string( to_tstring( fs::read_symlink( entry.item->path() ) ) ) }
                                                    : ZolPropVariant{},
                            value );
            return S_OK;
        }
        if ( entry.item != nullptr ) {
            give_to_engine( entry.item->itemProperty( static_cast< ZolProperty >( propId ) ), value );
            return S_OK;
        }
        // A kept or renamed entry takes its remaining properties from the old archive, under its
        // index there, which can differ from its index in this update.
        if ( mArchive && entry.archiveIndex != UpdateEntry::kNoArchiveIndex ) {
            return mArchive->GetProperty( entry.archiveIndex, propId, value );
        }
        value->vt = VT_EMPTY;
        return S_OK;
    } catch ( const std::bad_alloc& ) {
        return E_OUTOFMEMORY;
    } catch ( ... ) {
        return E_FAIL;
    }
}

HRESULT UpdateCallback::GetStream( UInt32 index, ISequentialInStream** inStream ) noexcept {
    if ( index >= mEntries.size() || inStream == nullptr ) {
        return E_INVALIDARG;
    }
    *inStream = nullptr;
    // Set before any failure can occur, since SetOperationResult is given no index and relies on
    // this one.
    mCurrentIndex = index;
    const GenericInputItem* item = mEntries[ index ].item;
    if ( hasCallerError() ) {
        return E_ABORT;
    }
    // The entry keeps its old data, so there is no stream to hand out and the file callback is not
    // called.
    if ( item == nullptr ) {
        return S_OK;
    }
    // Kept apart from the opening below: an exception from the callback stops the whole write,
    // while an input that cannot be opened is merely skipped.
    try {
        if ( mSettings.fileCallback ) {
            mSettings.fileCallback( item->inArchivePath().generic_string() );
        }
    } catch ( ... ) {
        return stopWith( std::current_exception() );
    }
    try {
        *inStream = item->openStream().detach();
        return S_OK;
    } catch ( const ZolException& error ) {
        addFailure( item->path(), error.code() );
    } catch ( const std::system_error& error ) {
        addFailure( item->path(), error.code() );
    } catch ( const std::bad_alloc& ) {
        return E_OUTOFMEMORY;
    } catch ( ... ) {
        return E_FAIL;
    }
    // Skipped: the engine goes on with the other items, so every failing input is collected.
    return S_FALSE;
}

// A failed item is recorded and the answer is still S_OK, so this result does not end the write;
// the failure shows up in failedFiles().
HRESULT UpdateCallback::SetOperationResult( Int32 operationResult ) noexcept {
    if ( operationResult != NArchive::NUpdate::NOperationResult::kOK ) {
        try {
            addCurrentItemFailure( make_error_code( ZolError::CompressionFailed ) );
        } catch ( ... ) {
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

HRESULT UpdateCallback::GetVolumeSize( UInt32 /*index*/, UInt64* /*size*/ ) noexcept {
    return S_FALSE;  // volumes are split by the output stream
}

HRESULT UpdateCallback::GetVolumeStream( UInt32 /*index*/, ISequentialOutStream** volumeStream ) noexcept {
    if ( volumeStream != nullptr ) {
        *volumeStream = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT UpdateCallback::CryptoGetTextPassword2( Int32* passwordIsDefined, BSTR* password ) noexcept {
    if ( passwordIsDefined == nullptr || password == nullptr ) {
        return E_INVALIDARG;
    }
    *password = nullptr;
    try {
        const tstring& text = mSettings.password;
        *passwordIsDefined = text.empty() ? 0 : 1;
        // An empty password means none: the flag is 0, the string null, and the call succeeds.
        if ( text.empty() ) {
            return S_OK;
        }
        const std::wstring engineText = to_engine_string( text );
        *password = SysAllocStringLen( engineText.c_str(), static_cast< UINT >( engineText.size() ) );
    } catch ( ... ) {
        return E_OUTOFMEMORY;
    }
    // SysAllocStringLen reports a lack of memory by returning null rather than by throwing, so it
    // needs this check besides the catch.
    return *password != nullptr ? S_OK : E_OUTOFMEMORY;
}

FailedFiles UpdateCallback::failedFiles() const {
    // The copy is made under the lock, so the caller's list cannot change while worker threads add
    // failures.
    const std::lock_guard< std::mutex > lock{ mFailuresMutex };
    return mFailedFiles;
}

std::exception_ptr UpdateCallback::callerError() const {
    return mCallerError.get();
}

bool UpdateCallback::hasCallerError() const noexcept {
    return mCallerError.isSet();
}

HRESULT UpdateCallback::stopWith( std::exception_ptr error ) noexcept {
    mCallerError.store( std::move( error ) );
    return E_ABORT;
}

void UpdateCallback::addCurrentItemFailure( const std::error_code& code ) {
    addFailure( entryPath( mCurrentIndex ), code );
}

void UpdateCallback::addFailure( const tstring& path, const std::error_code& code ) {
    const std::lock_guard< std::mutex > lock{ mFailuresMutex };
    // An input that fails twice, say on opening and again in the operation result, is listed once
    // with the opening error.
    for ( const auto& failure : mFailedFiles ) {
        if ( failure.first == path ) {
            return;  // the first reason is the one that counts
        }
    }
    mFailedFiles.emplace_back( path, code );
}

tstring UpdateCallback::entryPath( UInt32 index ) const {
    // Also catches the starting value of mCurrentIndex, when no stream has been asked for yet.
    if ( index >= mEntries.size() ) {
        return {};
    }
    const UpdateEntry& entry = mEntries[ index ];
    // An input is reported by its source path, not by the name it gets in the archive.
    if ( entry.item != nullptr ) {
        return entry.item->path();
    }
    return entry.newPath;
}

} // namespace zolta
