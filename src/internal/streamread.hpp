#ifndef ZOLTA_INTERNAL_STREAMREAD_HPP
#define ZOLTA_INTERNAL_STREAMREAD_HPP

#include "internal/filedescriptor.hpp"
#include "zolta/windows.hpp"

#include <cerrno>
#include <cstdint>

#include <sys/types.h>
#include <unistd.h>

namespace zolta {

// One Read of the library's file streams: up to `size` bytes at `offset` of the file, tried
// again when a signal interrupts it. `position` moves on by the bytes read, which are also
// given in `processedSize` (when not null).
inline HRESULT read_file_at( int file, void* data, std::size_t size, std::uint64_t offset,
                             std::uint64_t& position, UInt32* processedSize ) noexcept {
    const ssize_t count = retry_interrupted( [ & ] { return ::pread( file, data, size, static_cast< off_t >( offset ) ); } );
    if ( count < 0 ) {
        return hresult_from_errno( errno );
    }
    position += static_cast< std::uint64_t >( count );
    if ( processedSize != nullptr ) {
        *processedSize = static_cast< UInt32 >( count );
    }
    return S_OK;
}

} // namespace zolta

#endif // ZOLTA_INTERNAL_STREAMREAD_HPP
