#ifndef ZOLTA_WINDOWS_HPP
#define ZOLTA_WINDOWS_HPP

// POSIX stand-ins for the Windows types that the engine's interfaces use.
// Everything lives in namespace zolta: the engine exports global functions of the same names
// (SysAllocString, ...) and would bind to ours if we defined them globally.

#include <cstdint>

namespace zolta {

using HRESULT = std::int32_t;
using LONG = std::int32_t;
using SCODE = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using BOOL = std::int32_t;
using WORD = std::uint16_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using BYTE = std::uint8_t;
using Byte = std::uint8_t;
using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using UInt16 = std::uint16_t;
using WCHAR = wchar_t;
using OLECHAR = wchar_t;
using BSTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using PROPID = std::uint32_t;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// 100-nanosecond ticks since 1601-01-01 00:00:00 UTC, low half first.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[ 8 ];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const GUID&;
using REFGUID = const GUID&;
using REFCLSID = const GUID&;

bool operator==( const GUID& first, const GUID& second ) noexcept;
inline bool operator!=( const GUID& first, const GUID& second ) noexcept {
    return !( first == second );
}

// Result codes.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast< HRESULT >( 0x80004001u );
constexpr HRESULT E_NOINTERFACE = static_cast< HRESULT >( 0x80004002u );
constexpr HRESULT E_POINTER = static_cast< HRESULT >( 0x80004003u );
constexpr HRESULT E_ABORT = static_cast< HRESULT >( 0x80004004u );
constexpr HRESULT E_FAIL = static_cast< HRESULT >( 0x80004005u );
constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast< HRESULT >( 0x80030001u );
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast< HRESULT >( 0x80040111u );
constexpr HRESULT E_OUTOFMEMORY = static_cast< HRESULT >( 0x8007000Eu );
// The result of a seek that would end before position 0 (Win32 facility, code 131).
constexpr HRESULT HRESULT_WIN32_ERROR_NEGATIVE_SEEK = static_cast< HRESULT >( 0x80070083u );
// A macro on purpose: its expansion is what assertion texts show.
#define E_INVALIDARG ((LONG)0x80070057L)

#ifndef SUCCEEDED
#define SUCCEEDED( hr ) ( static_cast< ::zolta::HRESULT >( hr ) >= 0 )
#endif
#ifndef FAILED
#define FAILED( hr ) ( static_cast< ::zolta::HRESULT >( hr ) < 0 )
#endif

// The engine marks errno values with facility 0x800: 0x8800xxxx, errno in the low 16 bits.
constexpr HRESULT hresult_from_errno( int error ) noexcept {
    return error <= 0 ? static_cast< HRESULT >( error )
                      : static_cast< HRESULT >( 0x88000000u | ( static_cast< std::uint32_t >( error ) & 0xFFFFu ) );
}

// The errno carried by an HRESULT made by hresult_from_errno, or 0 when it carries none.
constexpr int errno_from_hresult( HRESULT result ) noexcept {
    return ( static_cast< std::uint32_t >( result ) & 0xFFFF0000u ) == 0x88000000u
           ? static_cast< int >( static_cast< std::uint32_t >( result ) & 0xFFFFu ) : 0;
}

// Seek origins of the stream interfaces.
constexpr UInt32 STREAM_SEEK_SET = 0;
constexpr UInt32 STREAM_SEEK_CUR = 1;
constexpr UInt32 STREAM_SEEK_END = 2;

// Windows attribute bits of kpidAttrib.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD FILE_ATTRIBUTE_COMPRESSED = 0x800;
constexpr DWORD FILE_ATTRIBUTE_ENCRYPTED = 0x4000;
// Set when the high 16 bits of the attribute word hold a POSIX st_mode.
constexpr DWORD FILE_ATTRIBUTE_UNIX_EXTENSION = 0x8000;

// Variant kinds.
enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_FILETIME = 64
};

// The engine's 16-byte property variant: the kind, three reserved words, an 8-byte value.
struct PROPVARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        std::int8_t cVal;
        std::uint8_t bVal;
        std::int16_t iVal;
        std::uint16_t uiVal;
        std::int32_t lVal;
        std::uint32_t ulVal;
        std::int32_t intVal;
        std::uint32_t uintVal;
        std::int64_t hVal;
        std::uint64_t uhVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        FILETIME filetime;
        BSTR bstrVal;
    };
};
static_assert( sizeof( PROPVARIANT ) == 16, "PROPVARIANT must match the engine's layout" );

// BSTR: one zero-filled block of a 32-bit byte length, the characters and four zero bytes;
// the pointer addresses the first character. Allocated with the C allocator, as the engine does,
// because strings cross the boundary both ways.
BSTR SysAllocString( const OLECHAR* source ) noexcept;
BSTR SysAllocStringLen( const OLECHAR* source, UINT length ) noexcept;
BSTR SysAllocStringByteLen( const char* source, UINT length ) noexcept;
void SysFreeString( BSTR bstr ) noexcept;
UINT SysStringByteLen( BSTR bstr ) noexcept;
UINT SysStringLen( BSTR bstr ) noexcept;

// Frees a string value and leaves the variant empty.
HRESULT VariantClear( PROPVARIANT* prop ) noexcept;

} // namespace zolta

#endif // ZOLTA_WINDOWS_HPP
