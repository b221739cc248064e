#ifndef ZOLTA_INTERNAL_CFILEOUTSTREAM_HPP
#define ZOLTA_INTERNAL_CFILEOUTSTREAM_HPP

#include "internal/comobject.hpp"
#include "internal/filedescriptor.hpp"
#include "zolta/zoltatypes.hpp"

namespace zolta {

// Writes a file; check isOpen() after construction.
class CFileOutStream final : public ComObject< IOutStream > {
  public:
    // What a failed write does: fail the engine's call, or keep the error (writeError()) and
    // drop the rest of the data, so that the engine can go on past one file that cannot be
    // written.
    enum class WriteFailures { Report, KeepAndDrop };

    // Creates the file (replacing an existing one unless createAlways is false, in which case
    // an existing file is an error).
    explicit CFileOutStream( const fs::path& filePath, bool createAlways = true ) noexcept;

    // Takes over a descriptor opened for writing.
    explicit CFileOutStream( FileDescriptor file, WriteFailures failures = WriteFailures::Report ) noexcept;

    bool isOpen() const noexcept;

    // The errno of the failed open, 0 when the file is open.
    int openError() const noexcept;

    int descriptor() const noexcept;

    // The errno of the first write that failed and was kept, 0 when none.
    int writeError() const noexcept;

    // The errno of a failed close, 0 on success; later writes fail.
    int close() noexcept;

    HRESULT Write( const void* data, UInt32 size, UInt32* processedSize ) noexcept override;

    HRESULT Seek( Int64 offset, UInt32 seekOrigin, UInt64* newPosition ) noexcept override;

    HRESULT SetSize( UInt64 newSize ) noexcept override;

  private:
    FileDescriptor mFile;
    int mOpenError;
    WriteFailures mWriteFailures;
    int mWriteError;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_CFILEOUTSTREAM_HPP
