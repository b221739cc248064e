#ifndef ZOLTA_TEMPARCHIVEDIRECTORY_HPP
#define ZOLTA_TEMPARCHIVEDIRECTORY_HPP

#include "zolta/zoltatypes.hpp"

#include <vector>

namespace zolta {

// A private directory next to an archive (made by mkdtemp and named after it) where a new
// archive is written before it takes the archive's place. It is removed with whatever it still
// holds when it goes out of scope, so a failed write leaves nothing behind.
class TempArchiveDirectory final {
  public:
    // Throws ZolException (system errno) when the directory cannot be made.
    explicit TempArchiveDirectory( const fs::path& archivePath );
    TempArchiveDirectory( const TempArchiveDirectory& ) = delete;
    TempArchiveDirectory& operator=( const TempArchiveDirectory& ) = delete;
    ~TempArchiveDirectory();

    // Where the new archive is written: the archive's file name inside the directory.
    const fs::path& archivePath() const noexcept;

    // Moves the written files (paths inside the directory) over their namesakes beside the
    // archive, with the permissions of the file they replace. Throws ZolException (system
    // errno, the target as failed file) when a move fails.
    void commit( const std::vector< fs::path >& files ) const;

  private:
    fs::path mTargetDirectory;
    fs::path mDirectory;
    fs::path mArchivePath;
};

} // namespace zolta

#endif // ZOLTA_TEMPARCHIVEDIRECTORY_HPP
