#ifndef ZOLTA_TESTS_DESCRIPTOR_LIMIT_HPP
#define ZOLTA_TESTS_DESCRIPTOR_LIMIT_HPP

// Lowers the process's limit of open descriptors for a scope, to see what runs out of them.

#include <catch2/catch.hpp>

#include <zolta/zoltatypes.hpp>

#include <iterator>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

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

// No descriptor at all can be opened while it lasts: the limit is lowered a little above those
// open, and the rest up to it are held open.
class NoFreeDescriptor final {
  public:
    NoFreeDescriptor() : mLimit{ static_cast< rlim_t >( open_descriptor_count() + 16 ) } {
        for ( ;; ) {
            const int descriptor = ::open( "/dev/null", O_RDONLY | O_CLOEXEC );
            if ( descriptor < 0 ) {
                break;
            }
            mHeld.push_back( descriptor );
        }
    }
    NoFreeDescriptor( const NoFreeDescriptor& ) = delete;
    NoFreeDescriptor& operator=( const NoFreeDescriptor& ) = delete;
    ~NoFreeDescriptor() {
        for ( const int descriptor : mHeld ) {
            ::close( descriptor );
        }
    }

  private:
    DescriptorLimit mLimit;
    std::vector< int > mHeld;
};

} // namespace test
} // namespace zolta

#endif // ZOLTA_TESTS_DESCRIPTOR_LIMIT_HPP
