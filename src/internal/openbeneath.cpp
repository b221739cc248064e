#include "internal/openbeneath.hpp"

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if __has_include( <linux/openat2.h> )
#include <linux/openat2.h>
#endif

namespace zolta {

namespace {

#ifdef RESOLVE_BENEATH
using OpenHow = struct open_how;
#else
// The kernel's argument of openat2, for C libraries whose headers lack it.
struct OpenHow {
    std::uint64_t flags;
    std::uint64_t mode;
    std::uint64_t resolve;
};
constexpr std::uint64_t RESOLVE_NO_SYMLINKS = 0x04;
constexpr std::uint64_t RESOLVE_BENEATH = 0x08;
#endif

int call_openat2( int directory, const char* path, int flags ) noexcept {
#ifdef SYS_openat2
    OpenHow how{};
    how.flags = static_cast< std::uint64_t >( flags ) | O_NOFOLLOW;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    return static_cast< int >( ::syscall( SYS_openat2, directory, path, &how, sizeof( how ) ) );
#else
    static_cast< void >( directory );
    static_cast< void >( path );
    static_cast< void >( flags );
    errno = ENOSYS;
    return -1;
#endif
}

// An absolute path is never beneath a folder: a kernel that has the call refuses it with
// EXDEV, touching nothing; an old kernel or a filter answers otherwise.
bool probe_openat2() noexcept {
    const int descriptor = call_openat2( AT_FDCWD, "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC );
    if ( descriptor >= 0 ) {
        ::close( descriptor );
        return false;
    }
    return errno == EXDEV;
}

} // namespace

bool open_beneath_supported() noexcept {
    static const bool supported = probe_openat2();
    return supported;
}

int open_beneath( int directory, const char* relativePath, int flags ) noexcept {
    if ( !open_beneath_supported() ) {
        errno = ENOSYS;
        return -1;
    }
    return call_openat2( directory, relativePath, flags );
}

} // namespace zolta
