#include "internal/filedescriptor.hpp"

#include <cerrno>

#include <unistd.h>

namespace zolta {

int FileDescriptor::close() noexcept {
    if ( mDescriptor < 0 ) {
        return 0;
    }
    const int result = ::close( std::exchange( mDescriptor, -1 ) );
    return result == 0 ? 0 : errno;
}

} // namespace zolta
