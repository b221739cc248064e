#ifndef ZOLTA_INTERNAL_STREAMSEEK_HPP
#define ZOLTA_INTERNAL_STREAMSEEK_HPP

#include "internal/util.hpp"
#include "zolta/windows.hpp"

namespace zolta {

// The position a Seek of the library's streams moves to: from the start, the current position
// or the end. A position beyond the end is allowed (reads there give nothing).
inline HRESULT seek_stream_position( std::uint64_t& position, std::uint64_t size, Int64 offset, UInt32 origin ) noexcept {
    std::uint64_t newPosition = 0;
    switch ( origin ) {
        case STREAM_SEEK_SET:
            if ( offset < 0 ) {
                return HRESULT_WIN32_ERROR_NEGATIVE_SEEK;
            }
            position = static_cast< std::uint64_t >( offset );
            return S_OK;
        case STREAM_SEEK_CUR:
            newPosition = position;
            break;
        case STREAM_SEEK_END:
            newPosition = size;
            break;
        default:
            return STG_E_INVALIDFUNCTION;
    }
    const HRESULT result = seek_to_offset( newPosition, offset );
    if ( result == S_OK ) {
        position = newPosition;
    }
    return result;
}

} // namespace zolta

#endif // ZOLTA_INTERNAL_STREAMSEEK_HPP
