/*
 * Runs a callable on a new thread that has first given up its permission overrides, and brings its
 * exception back. The caller waits in join, so the captured references stay valid, and its own
 * capabilities are unchanged.
 */
#include "file_permissions.hpp"

#include <cerrno>
#include <exception>
#include <initializer_list>
#include <system_error>
#include <thread>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zolta {
namespace test {

namespace {

// Capabilities belong to a thread on Linux: only the calling one loses them.
void drop_permission_overrides_of_this_thread() {
    // A pid of 0 means the calling thread.
    __user_cap_header_struct header{ _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[ _LINUX_CAPABILITY_U32S_3 ]{};
    if ( ::syscall( SYS_capget, &header, data ) != 0 ) {
        throw std::system_error{ errno, std::system_category(), "capget" };
    }
    // Only the effective set is reduced, which is the one the kernel checks on file access.
    for ( const int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER } ) {
        data[ CAP_TO_INDEX( capability ) ].effective &= ~CAP_TO_MASK( capability );
    }
    if ( ::syscall( SYS_capset, &header, data ) != 0 ) {
        throw std::system_error{ errno, std::system_category(), "capset" };
    }
}

} // namespace

void run_bound_by_file_permissions( const std::function< void() >& body ) {
    std::exception_ptr error;
    std::thread worker{ [ & ] {
        try {
            drop_permission_overrides_of_this_thread();
            body();
        } catch ( ... ) {
            // An exception leaving a thread's function would end the process through
            // std::terminate.
            error = std::current_exception();
        }
    } };
    worker.join();
    if ( error ) {
        std::rethrow_exception( error );
    }
}

} // namespace test
} // namespace zolta
