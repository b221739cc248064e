#ifndef ZOLTA_INTERNAL_FIRSTERROR_HPP
#define ZOLTA_INTERNAL_FIRSTERROR_HPP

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
        if ( !mError ) {
            mError = std::move( error );
        }
    }

    bool isSet() const noexcept {
        const std::lock_guard< std::mutex > lock{ mMutex };
        return static_cast< bool >( mError );
    }

    // The kept error, or null.
    std::exception_ptr get() const {
        const std::lock_guard< std::mutex > lock{ mMutex };
        return mError;
    }

  private:
    mutable std::mutex mMutex;
    std::exception_ptr mError;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_FIRSTERROR_HPP
