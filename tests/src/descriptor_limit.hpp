#ifndef ZOLTA_TESTS_DESCRIPTOR_LIMIT_HPP
#define ZOLTA_TESTS_DESCRIPTOR_LIMIT_HPP

// Lowers the process's limit of open descriptors for a scope, to see what runs out of them.

#include <catch2/catch.hpp>

#include <zolta/zoltatypes.hpp>

#include <iterator>

#include <sys/resource.h>

namespace zolta {
namespace test {

inline std::size_t open_descriptor_count() {
    const fs::directory_iterator entries{ "/proc/self/fd" };
    // Less the one the listing itself holds open.
    return static_cast< std::size_t >( std::distance( fs::begin( entries ), fs::end( entries ) ) ) - 1;
}

// No descriptor at or above the limit can be opened while it lasts; the soft limit comes back after.
class DescriptorLimit final {
  public:
    explicit DescriptorLimit( rlim_t limit ) {
        REQUIRE( ::getrlimit( RLIMIT_NOFILE, &mSaved ) == 0 );
        struct rlimit lowered = mSaved;
        lowered.rlim_cur = limit;
        REQUIRE( ::setrlimit( RLIMIT_NOFILE, &lowered ) == 0 );
    }
    DescriptorLimit( const DescriptorLimit& ) = delete;
    DescriptorLimit& operator=( const DescriptorLimit& ) = delete;
    ~DescriptorLimit() { ::setrlimit( RLIMIT_NOFILE, &mSaved ); }

  private:
    struct rlimit mSaved {};
};

} // namespace test
} // namespace zolta

#endif // ZOLTA_TESTS_DESCRIPTOR_LIMIT_HPP
