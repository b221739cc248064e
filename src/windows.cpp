/*
 * Gives length-prefixed wide strings, GUID comparison and variant cleanup to code written against
 * the Windows types. The SysAlloc functions check the length and share one allocator. The caller
 * gets a pointer just past the length prefix, and the length and free functions step back over
 * that prefix to reach the block. A BSTR must therefore come from these functions and go back
 * through SysFreeString, not through free.
 */
#include "zolta/windows.hpp"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace zolta {

namespace {

using BstrLength = std::uint32_t;

// One calloc block: byte length, the bytes, a wide zero terminator (keeps the tail zeroed).
BSTR allocate_bstr( const void* source, UINT byteLength ) noexcept {
    const std::size_t blockSize = sizeof( BstrLength ) + static_cast< std::size_t >( byteLength ) + sizeof( OLECHAR );
    auto* block = static_cast< unsigned char* >( std::calloc( 1, blockSize ) );
    if ( block == nullptr ) {
        return nullptr;
    }
    const BstrLength length = byteLength;
    std::memcpy( block, &length, sizeof( length ) );
    if ( source != nullptr && byteLength > 0 ) {
        std::memcpy( block + sizeof( BstrLength ), source, byteLength );
    }
    return reinterpret_cast< BSTR >( block + sizeof( BstrLength ) );
}

// Undoes the offset that allocate_bstr adds, giving the address that calloc returned; callers must
// rule out null first.
unsigned char* block_of( BSTR bstr ) noexcept {
    return reinterpret_cast< unsigned char* >( bstr ) - sizeof( BstrLength );
}

// Above these the byte length no longer fits the 32-bit prefix together with the terminator.
constexpr UINT kMaxCharacterCount = 0x3FFFFFFE;
// The largest accepted count, 0xFFFFFFF6, plus the 4-byte prefix and a 4-byte OLECHAR makes a
// block of 0xFFFFFFFE bytes.
constexpr UINT kMaxByteCount = 0xFFFFFFF7;

} // namespace

bool operator==( const GUID& first, const GUID& second ) noexcept {
    return first.Data1 == second.Data1 && first.Data2 == second.Data2 && first.Data3 == second.Data3 &&
           std::memcmp( first.Data4, second.Data4, sizeof( first.Data4 ) ) == 0;
}

BSTR SysAllocString( const OLECHAR* source ) noexcept {
    if ( source == nullptr ) {
        return nullptr;
    }
    // The whole string: a cut copy would corrupt paths, names and passwords.
    const std::size_t length = std::wcslen( source );
    if ( length >= kMaxCharacterCount ) {
        return nullptr;
    }
    return SysAllocStringLen( source, static_cast< UINT >( length ) );
}

// A null source gives a zeroed string of that length; length 0 gives an empty string, which is not
// null.
BSTR SysAllocStringLen( const OLECHAR* source, UINT length ) noexcept {
    if ( length >= kMaxCharacterCount ) {
        return nullptr;
    }
    return allocate_bstr( source, length * static_cast< UINT >( sizeof( OLECHAR ) ) );
}

BSTR SysAllocStringByteLen( const char* source, UINT length ) noexcept {
    if ( length >= kMaxByteCount ) {
        return nullptr;
    }
    return allocate_bstr( source, length );
}

void SysFreeString( BSTR bstr ) noexcept {
    if ( bstr != nullptr ) {
        std::free( block_of( bstr ) );
    }
}

UINT SysStringByteLen( BSTR bstr ) noexcept {
    if ( bstr == nullptr ) {
        return 0;
    }
    BstrLength length = 0;
    std::memcpy( &length, block_of( bstr ), sizeof( length ) );
    return length;
}

// Counts whole characters: with a 4-byte OLECHAR, 7 bytes give 1.
UINT SysStringLen( BSTR bstr ) noexcept {
    return SysStringByteLen( bstr ) / static_cast< UINT >( sizeof( OLECHAR ) );
}

HRESULT VariantClear( PROPVARIANT* prop ) noexcept {
    if ( prop == nullptr ) {
        return E_INVALIDARG;
    }
    if ( prop->vt == VT_BSTR ) {
        SysFreeString( prop->bstrVal );
    }
    // With the type reset, a second call finds no string to free.
    prop->vt = VT_EMPTY;
    prop->wReserved1 = 0;
    prop->wReserved2 = 0;
    prop->wReserved3 = 0;
    prop->uhVal = 0;
    return S_OK;
}

} // namespace zolta
