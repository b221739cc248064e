#ifndef ZOLTA_INTERNAL_FIRSTERROR_HPP
#define ZOLTA_INTERNAL_FIRSTERROR_HPP

#include <atomic>
#include <exception>
#include <mutex>

namespace zolta {

// The first exception of an engine operation, kept to be rethrown once the engine returns.
// Later ones are dropped: they are mostly the engine reacting to the first. Safe to use from
// the engine's worker threads.
class FirstError final {
  public:
    // Keeps the error unless one is kept already.
    void store( std::exception_ptr error ) noexcept {
        const std::lock_guard< std::mutex > lock{ mMutex };
        if ( !mError && error ) {
            mError = std::move( error );
            mIsSet.store( true, std::memory_order_release );
        }
    }

    // Asked at every item: a flag, without the lock.
    bool isSet() const noexcept { return mIsSet.load( std::memory_order_acquire ); }

    // The kept error, or null.
    std::exception_ptr get() const {
        const std::lock_guard< std::mutex > lock{ mMutex };
        return mError;
    }

  private:
    mutable std::mutex mMutex;
    std::exception_ptr mError;
    std::atomic< bool > mIsSet{ false };
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_FIRSTERROR_HPP
