#ifndef ZOLTA_INTERNAL_CFILEINSTREAM_HPP
#define ZOLTA_INTERNAL_CFILEINSTREAM_HPP

#include "internal/comobject.hpp"
#include "internal/filedescriptor.hpp"
#include "zolta/zoltatypes.hpp"

#include <cerrno>

namespace zolta {

// The open error of a path that names a character device, a FIFO or a socket: such a file holds
// no archive, and reading one may never end (/dev/zero) or never begin (a FIFO without writer).
constexpr int kNotAFileError = ENODEV;

// What opening a path that is a symbolic link does: open its target, or fail with ELOOP.
enum class SymlinkPolicy { Follow, Refuse };

// Reads a regular file or a block device; check isOpen() after construction.
class CFileInStream final : public ComObject< IInStream, IStreamGetSize > {
  public:
    explicit CFileInStream( const fs::path& filePath, SymlinkPolicy symlinks = SymlinkPolicy::Follow ) noexcept;

    bool isOpen() const noexcept;

    // The errno of the failed open, 0 when the file is open.
    int openError() const noexcept;

    HRESULT Read( void* data, UInt32 size, UInt32* processedSize ) noexcept override;

    HRESULT Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept override;

    HRESULT GetSize( UInt64* size ) noexcept override;

  private:
    FileDescriptor mFile;
    int mOpenError;
    std::uint64_t mPosition;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_CFILEINSTREAM_HPP
