#ifndef ZOLTA_TESTS_FILE_PERMISSIONS_HPP
#define ZOLTA_TESTS_FILE_PERMISSIONS_HPP

#include <functional>

namespace zolta {
namespace test {

// Runs the body on a thread that file permissions bind even when the suite runs as the
// superuser (as CI does): the thread gives up its capabilities to override them. The body's
// exception, if any, is thrown again in the caller. Throws std::system_error when the
// capabilities cannot be given up.
void run_bound_by_file_permissions( const std::function< void() >& body );

} // namespace test
} // namespace zolta

#endif // ZOLTA_TESTS_FILE_PERMISSIONS_HPP
