#ifndef ZOLTA_INTERNAL_FILEDESCRIPTOR_HPP
#define ZOLTA_INTERNAL_FILEDESCRIPTOR_HPP

#include <cerrno>
#include <cstddef>
#include <utility>

#include <sys/types.h>

namespace zolta {

// Owns a POSIX file descriptor and closes it.
class FileDescriptor final {
  public:
    FileDescriptor() noexcept = default;

    explicit FileDescriptor( int descriptor ) noexcept : mDescriptor{ descriptor } {}

    FileDescriptor( const FileDescriptor& ) = delete;
    FileDescriptor& operator=( const FileDescriptor& ) = delete;

    FileDescriptor( FileDescriptor&& other ) noexcept : mDescriptor{ other.release() } {}

    FileDescriptor& operator=( FileDescriptor&& other ) noexcept {
        if ( this != &other ) {
            close();
            mDescriptor = other.release();
        }
        return *this;
    }

    ~FileDescriptor() { close(); }

    int get() const noexcept { return mDescriptor; }

    bool isValid() const noexcept { return mDescriptor >= 0; }

    int release() noexcept { return std::exchange( mDescriptor, -1 ); }

    // The errno of a failed close, 0 on success.
    int close() noexcept;

  private:
    int mDescriptor = -1;
};

// Calls the system function again for as long as a signal interrupts it (-1 with EINTR).
template< typename SystemCall >
auto retry_interrupted( SystemCall call ) noexcept -> decltype( call() ) {
    decltype( call() ) result;
    do {
        result = call();
    } while ( result < 0 && errno == EINTR );
    return result;
}

// Writes every byte to the file: 0, or the errno of the write that failed. `written` tells how
// many bytes reached the file either way.
int write_all( int file, const void* data, std::size_t size, std::size_t& written ) noexcept;

} // namespace zolta

#endif // ZOLTA_INTERNAL_FILEDESCRIPTOR_HPP
