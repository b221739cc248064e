/*
 * Serves the engine's requests during an opening and records what came of them. Property requests
 * yield a name and, for a path input, a size; volume requests open a sibling file or note its name
 * as missing; password requests go through provide_password, which needs only a settings object.
 * Failures go back to the engine as result codes, and the accessors give the details afterwards.
 */
#include "internal/archiveopencallback.hpp"

#include "internal/cfileinstream.hpp"
#include "internal/passwordcheck.hpp"
#include "internal/stringutil.hpp"
#include "internal/writableformat.hpp"

#include <system_error>
#include <utility>

namespace zolta {

namespace {

// The type is set only once the string exists, so after a failure the value is not marked as
// holding a string to be freed. On success the BSTR belongs to whoever receives the value.
HRESULT set_string_property( const tstring& text, PROPVARIANT* value ) noexcept {
    try {
        const std::wstring wideText = to_engine_string( text );
        value->bstrVal = SysAllocStringLen( wideText.c_str(), static_cast< UINT >( wideText.size() ) );
    } catch ( ... ) {
        value->bstrVal = nullptr;
    }
    if ( value->bstrVal == nullptr ) {
        return E_OUTOFMEMORY;
    }
    value->vt = VT_BSTR;
    return S_OK;
}

// The name the engine goes by: the archive file's own, or, for a buffer or a stream, a stand-in
// with the format's extension (the Tar handler takes an empty archive only under a ".tar" name).
tstring archive_name( const fs::path& archivePath, const ZolInFormat& format ) {
    if ( !archivePath.empty() ) {
        return archivePath.filename().string();
    }
    const ZolInOutFormat* writable = writable_format( format );
    return writable != nullptr ? tstring{ "archive" } + writable->extension() : tstring{};
}

HRESULT set_name_property( const fs::path& archivePath, const ZolInFormat& format, PROPVARIANT* value ) noexcept {
    try {
        const tstring name = archive_name( archivePath, format );
        // Without a name the value stays VT_EMPTY and the call still succeeds: the engine learns
        // that there is no name, not that something failed.
        return name.empty() ? S_OK : set_string_property( name, value );
    } catch ( ... ) {
        return E_OUTOFMEMORY;
    }
}

// A further volume must be a plain file name: nothing may lead out of the archive's folder.
bool is_plain_file_name( const tstring& name ) {
    return !name.empty() && name != "." && name != ".." && name.find( '/' ) == tstring::npos &&
           name.find( '\0' ) == tstring::npos;
}

} // namespace

HRESULT provide_password( const ZolHandlerSettings& settings, BSTR* password, std::exception_ptr& error ) noexcept {
    if ( password == nullptr ) {
        return E_POINTER;
    }
    *password = nullptr;
    try {
        tstring text = settings.password;
        // The callback is consulted only when the settings hold no password; an empty answer from
        // it counts as none.
        if ( text.empty() && settings.passwordCallback ) {
            text = nul_free_password( settings.passwordCallback() );
        }
        if ( text.empty() ) {
            return E_ABORT;
        }
        const std::wstring wideText = to_engine_string( text );
        *password = SysAllocStringLen( wideText.c_str(), static_cast< UINT >( wideText.size() ) );
        return *password != nullptr ? S_OK : E_OUTOFMEMORY;
    } catch ( ... ) {
        // Kept for the caller, since only a result code goes back through the engine. E_ABORT with
        // error left unset means that there simply was no password.
        error = std::current_exception();
        return E_ABORT;
    }
}

// The handler is held by reference and must outlive this object: GetProperty asks it for its
// format.
ArchiveOpenCallback::ArchiveOpenCallback( const ZolAbstractArchiveHandler& handler, fs::path archivePath )
    : mHandler{ handler },
      mSettings{ handler_settings( handler ) },
      mArchivePath{ std::move( archivePath ) },
      mPasswordWasAsked{ false },
      mVolumesOpened{ 0 } {}

bool ArchiveOpenCallback::passwordWasAsked() const noexcept {
    return mPasswordWasAsked;
}

const std::vector< tstring >& ArchiveOpenCallback::missingVolumes() const noexcept {
    return mMissingVolumes;
}

bool ArchiveOpenCallback::openedFurtherVolumes() const noexcept {
    return mVolumesOpened > 0;
}

HRESULT ArchiveOpenCallback::SetTotal( const UInt64* /*files*/, const UInt64* /*bytes*/ ) noexcept {
    return S_OK;
}

HRESULT ArchiveOpenCallback::SetCompleted( const UInt64* /*files*/, const UInt64* /*bytes*/ ) noexcept {
    return S_OK;
}

HRESULT ArchiveOpenCallback::GetProperty( PROPID propId, PROPVARIANT* value ) noexcept {
    if ( value == nullptr ) {
        return E_POINTER;
    }
    value->vt = VT_EMPTY;
    if ( propId == kpidName ) {
        return set_name_property( mArchivePath, mHandler.format(), value );
    }
    if ( mArchivePath.empty() ) {
        return S_OK;
    }
    switch ( propId ) {
        case kpidIsDir:
            value->vt = VT_BOOL;
            value->boolVal = VARIANT_FALSE;
            return S_OK;
        case kpidSize: {
            std::error_code error;
            const auto size = fs::file_size( mArchivePath, error );
            if ( !error ) {
                value->vt = VT_UI8;
                value->uhVal = size;
            }
            return S_OK;
        }
        default:
            return S_OK;
    }
}

HRESULT ArchiveOpenCallback::GetStream( const wchar_t* name, IInStream** inStream ) noexcept {
    if ( inStream == nullptr ) {
        return E_POINTER;
    }
    *inStream = nullptr;
    if ( name == nullptr ) {
        return S_FALSE;
    }
    try {
        const tstring volumeName = from_engine_string( name, std::wstring::traits_type::length( name ) );
        if ( !mArchivePath.empty() && is_plain_file_name( volumeName ) ) {
            // For "/data/a.7z.001" a request for "a.7z.002" opens "/data/a.7z.002".
            auto volume = make_com< CFileInStream >( mArchivePath.parent_path() / volumeName );
            if ( volume->isOpen() ) {
                ++mVolumesOpened;
                *inStream = volume.detach();
                return S_OK;
            }
        }
        // Reached for a name that is not plain, for a file that does not open, and for each named
        // request when the input has no path. S_FALSE reports an absent volume rather than a
        // failed call.
        mMissingVolumes.push_back( volumeName );
        return S_FALSE;
    } catch ( ... ) {
        return E_OUTOFMEMORY;
    }
}

HRESULT ArchiveOpenCallback::CryptoGetTextPassword( BSTR* password ) noexcept {
    // Set before the password is looked up, so it holds even when none can be given.
    mPasswordWasAsked = true;
    return provide_password( mSettings, password, mPasswordError );
}

std::exception_ptr ArchiveOpenCallback::passwordError() const noexcept {
    return mPasswordError;
}

} // namespace zolta
