#ifndef ZOLTA_ZOLTALIBRARY_HPP
#define ZOLTA_ZOLTALIBRARY_HPP

#include "zolta/windows.hpp"
#include "zolta/zolformat.hpp"
#include "zolta/zoltatypes.hpp"

namespace zolta {

// Engine interfaces and their smart pointer, declared in the library's internal com.hpp.
struct IInArchive;
struct IOutArchive;
template< typename T >
class ComPtr;

// Loads the engine's shared library and creates its archive handlers.
// Every reader, writer and compressor refers to it: it must outlive them.
class ZoltaLibrary final {
  public:
    // Throws ZolException "Failed to load the 7-zip library" or "Failed to get CreateObject
    // function", and refuses an engine whose interface layout differs from ours.
    explicit ZoltaLibrary( const tstring& libraryPath );

    ZoltaLibrary( const ZoltaLibrary& ) = delete;
    ZoltaLibrary( ZoltaLibrary&& ) = delete;
    ZoltaLibrary& operator=( const ZoltaLibrary& ) = delete;
    ZoltaLibrary& operator=( ZoltaLibrary&& ) = delete;

    ~ZoltaLibrary();

    // Asks the engine to use large memory pages; throws when it cannot.
    void setLargePageMode();

    // A new engine handler for the format, with one reference held by the returned pointer.
    // Throws ZolException with the engine's result when the engine cannot create it.
    ComPtr< IInArchive > initInArchive( const ZolInFormat& format ) const;
    ComPtr< IOutArchive > initOutArchive( const ZolInOutFormat& format ) const;

    // The engine's CreateObject, for handlers asked for by class id.
    HRESULT createObject( const GUID& classId, const GUID& interfaceId, void** outObject ) const noexcept;

  private:
    using CreateObjectFunc = HRESULT ( * )( const GUID*, const GUID*, void** );

    void* mLibHandle;
    CreateObjectFunc mCreateObjectFunc;
};

} // namespace zolta

#endif // ZOLTA_ZOLTALIBRARY_HPP
