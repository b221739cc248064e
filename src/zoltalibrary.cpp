#include "zolta/zoltalibrary.hpp"

#include "zolta/zolexception.hpp"

#include "internal/com.hpp"

#include <dlfcn.h>
#include <locale.h>

#include <cerrno>

namespace zolta {

namespace {

using GetModulePropFunc = HRESULT ( * )( PROPID, PROPVARIANT* );
using SetLargePageModeFunc = HRESULT ( * )();

// Our interface declarations have no destructor slots after Release; engines that answer
// kInterfaceType 1, or that predate GetModuleProp, put two there and would be called wrongly.
bool has_compatible_interface_layout( void* libHandle ) noexcept {
    auto getModuleProp = reinterpret_cast< GetModulePropFunc >( dlsym( libHandle, "GetModuleProp" ) );
    if ( getModuleProp == nullptr ) {
        return false;
    }
    PROPVARIANT value{};
    value.vt = VT_EMPTY;
    const HRESULT result = getModuleProp( NModulePropID::kInterfaceType, &value );
    // No answer means no knowledge of the layout: refuse rather than guess.
    const bool compatible = result == S_OK && value.vt == VT_UI4 && value.ulVal == 0;
    VariantClear( &value );
    return compatible;
}

// The engine chooses at load time, from the thread's locale, how it decodes stored names that
// are not UTF-8: through the locale, or (under a UTF-8 locale, as its command line runs) as
// UTF-8 with each stray byte escaped, which keeps the bytes. Loading it under a UTF-8 locale
// of this thread alone gives the latter whatever the caller's locale, without touching it.
void* load_engine( const tstring& libraryPath ) noexcept {
    // dlopen of an empty name would hand out the program itself.
    if ( libraryPath.empty() ) {
        return nullptr;
    }
    const locale_t utf8Locale = newlocale( LC_CTYPE_MASK, "C.UTF-8", static_cast< locale_t >( 0 ) );
    const locale_t previousLocale = utf8Locale != static_cast< locale_t >( 0 ) ? uselocale( utf8Locale )
                                                                               : static_cast< locale_t >( 0 );
    void* handle = dlopen( libraryPath.c_str(), RTLD_LAZY );
    if ( utf8Locale != static_cast< locale_t >( 0 ) ) {
        uselocale( previousLocale );
        freelocale( utf8Locale );
    }
    return handle;
}

[[noreturn]] void throw_handler_error( const char* message, HRESULT result ) {
    throw ZolException( message, make_hresult_code( result ) );
}

} // namespace

ZoltaLibrary::ZoltaLibrary( const tstring& libraryPath )
    : mLibHandle{ load_engine( libraryPath ) },
      mCreateObjectFunc{ nullptr } {
    if ( mLibHandle == nullptr ) {
        throw ZolException( "Failed to load the 7-zip library", std::make_error_code( std::errc::bad_file_descriptor ) );
    }
    mCreateObjectFunc = reinterpret_cast< CreateObjectFunc >( dlsym( mLibHandle, "CreateObject" ) );
    if ( mCreateObjectFunc == nullptr ) {
        dlclose( mLibHandle );
        throw ZolException( "Failed to get CreateObject function", std::make_error_code( std::errc::invalid_seek ) );
    }
    if ( !has_compatible_interface_layout( mLibHandle ) ) {
        dlclose( mLibHandle );
        throw ZolException( "The 7-zip library's interface layout is not supported",
                            make_error_code( ZolError::IncompatibleEngine ) );
    }
}

ZoltaLibrary::~ZoltaLibrary() {
    dlclose( mLibHandle );
}

void ZoltaLibrary::setLargePageMode() {
    auto setLargePageModeFunc = reinterpret_cast< SetLargePageModeFunc >( dlsym( mLibHandle, "SetLargePageMode" ) );
    if ( setLargePageModeFunc == nullptr ) {
        throw ZolException( "Failed to get SetLargePageMode function",
                            make_error_code( ZolError::LargePageModeNotSupported ) );
    }
    const HRESULT result = setLargePageModeFunc();
    if ( result != S_OK ) {
        throw ZolException( "Failed to set the large page mode", make_hresult_code( result ) );
    }
}

HRESULT ZoltaLibrary::createObject( const GUID& classId, const GUID& interfaceId, void** outObject ) const noexcept {
    return mCreateObjectFunc( &classId, &interfaceId, outObject );
}

ComPtr< IInArchive > ZoltaLibrary::initInArchive( const ZolInFormat& format ) const {
    ComPtr< IInArchive > archive;
    const HRESULT result = createObject( handler_class_id( format.id() ), IInArchive::iid, archive.putVoid() );
    if ( result != S_OK || !archive ) {
        throw_handler_error( "Failed to initialize the archive handler for reading", result == S_OK ? E_FAIL : result );
    }
    return archive;
}

ComPtr< IOutArchive > ZoltaLibrary::initOutArchive( const ZolInOutFormat& format ) const {
    ComPtr< IOutArchive > archive;
    const HRESULT result = createObject( handler_class_id( format.id() ), IOutArchive::iid, archive.putVoid() );
    if ( result != S_OK || !archive ) {
        throw_handler_error( "Failed to initialize the archive handler for writing", result == S_OK ? E_FAIL : result );
    }
    return archive;
}

} // namespace zolta
