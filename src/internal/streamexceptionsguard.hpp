#ifndef ZOLTA_INTERNAL_STREAMEXCEPTIONSGUARD_HPP
#define ZOLTA_INTERNAL_STREAMEXCEPTIONSGUARD_HPP

#include <ios>

namespace zolta {

// Turns off the exceptions that the caller enabled on a stream while the library drives it (a
// read at the end sets failbit as a matter of course), and puts the caller's mask back after.
// A state that the mask would throw for is cleared first, so putting it back never throws.
class StreamExceptionsGuard final {
  public:
    explicit StreamExceptionsGuard( std::ios& stream ) noexcept
        : mStream{ stream }, mMask{ stream.exceptions() } {
        if ( mMask != std::ios::goodbit ) {
            mStream.exceptions( std::ios::goodbit );
        }
    }

    StreamExceptionsGuard( const StreamExceptionsGuard& ) = delete;
    StreamExceptionsGuard& operator=( const StreamExceptionsGuard& ) = delete;

    ~StreamExceptionsGuard() {
        if ( mMask == std::ios::goodbit ) {
            return;
        }
        try {
            if ( ( mStream.rdstate() & mMask ) != 0 ) {
                mStream.clear();
            }
            mStream.exceptions( mMask );
        } catch ( ... ) {
            // Only a stream without a buffer stays bad after clear(); its mask is back all the same.
        }
    }

  private:
    std::ios& mStream;
    std::ios::iostate mMask;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_STREAMEXCEPTIONSGUARD_HPP
