#ifndef ZOLTA_INTERNAL_FILEDESCRIPTOR_HPP
#define ZOLTA_INTERNAL_FILEDESCRIPTOR_HPP

#include <utility>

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

} // namespace zolta

#endif // ZOLTA_INTERNAL_FILEDESCRIPTOR_HPP
