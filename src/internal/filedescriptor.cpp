/*
 * Closes descriptors and writes whole buffers, handing failures back as errno values instead of
 * exceptions.
 */
#include "internal/filedescriptor.hpp"

#include <cerrno>

#include <unistd.h>

namespace zolta {

int FileDescriptor::close() noexcept {
    if ( mDescriptor < 0 ) {
        return 0;
    }
    // The member is reset before the call, so even after a failed close the descriptor is not
    // closed twice.
    const int result = ::close( std::exchange( mDescriptor, -1 ) );
    return result == 0 ? 0 : errno;
}

int write_all( int file, const void* data, std::size_t size, std::size_t& written ) noexcept {
    const auto* bytes = static_cast< const char* >( data );
    written = 0;
    while ( written < size ) {
        const ssize_t count = retry_interrupted( [ & ] { return ::write( file, bytes + written, size - written ); } );
        if ( count < 0 ) {
            return errno;
        }
        // A count of 0 sets no errno and could repeat forever, so it ends as EIO.
        if ( count == 0 ) {
            return EIO;
        }
        written += static_cast< std::size_t >( count );
    }
    return 0;
}

} // namespace zolta
