#ifndef ZOLTA_TEMPARCHIVEDIRECTORY_HPP
#define ZOLTA_TEMPARCHIVEDIRECTORY_HPP

#include "zolta/zoltatypes.hpp"

#include <system_error>
#include <vector>

namespace zolta {

// A private directory next to an archive (made by mkdtemp and named after it) where a new
// archive is written before it takes the archive's place. It is removed with whatever it still
// holds when it goes out of scope, so a failed write leaves nothing behind; the files it knows
// of (the archive, its volumes and the kept former files) are removed by name, which needs no
// descriptor, so that also holds when the process has none left.
class TempArchiveDirectory final {
  public:
    // A symbolic link at archivePath is followed: the directory is made beside the file it
    // names, whose place the new archive takes, and the link stays. Throws ZolException (system
    // errno) when the directory cannot be made.
    explicit TempArchiveDirectory( const fs::path& archivePath );
    TempArchiveDirectory( const TempArchiveDirectory& ) = delete;
    TempArchiveDirectory& operator=( const TempArchiveDirectory& ) = delete;
    ~TempArchiveDirectory();

    // Where the new archive is written: the archive's file name inside the directory.
    const fs::path& archivePath() const noexcept;
    const fs::path& path() const noexcept;

    // Removes the directory with what it still holds now rather than when it goes out of
    // scope, so that a caller can tell of a removal that failed: returns that failure's error
    // (the directory then stays where it is), else none. A directory kept because a commit could
    // not be undone stays, with no error: that failure already names it.
    std::error_code remove() noexcept;

    // Moves the written files (paths inside the directory) over their namesakes beside the
    // archive (through the symbolic links found there), with the mode and, where allowed, the
    // owner of the file each replaces, and removes the obsolete files, as one change: when a
    // step fails, the steps done are undone and the former files are back as they were. Throws
    // ZolException (system errno, the file that failed) then. Once every step is done, the folder
    // of the archive is synced, so that a power cut cannot bring the former files back after
    // the commit returned; when that fails, ZolException says so, the new files being in place.
    // A process killed while several files are moved can leave some new files and some former
    // ones at their places; the former ones moved aside then lie in the folder's "NAME.former"
    // subfolder (NAME being the archive's file name), numbered by step, and nothing reads or
    // removes that folder.
    void commit( const std::vector< fs::path >& files, const std::vector< fs::path >& obsoleteFiles = {} );

  private:
    struct DoneStep {
        fs::path target;
        fs::path formerFile;  // where the file it replaced or removed is kept; empty when none
        bool placed;          // a new file is at the target
    };

    fs::path formerDirectoryPath() const;
    fs::path formerFilePath( std::size_t step );
    void syncTargetDirectory() const;
    std::error_code removeDirectory() const noexcept;
    void replace( const fs::path& file, const fs::path& target, bool keepFormer, std::vector< DoneStep >& done );
    void removeObsolete( const fs::path& target, std::size_t step, std::vector< DoneStep >& done );
    bool rollBack( const std::vector< DoneStep >& done ) const noexcept;
    void undoOrKeep( const std::vector< DoneStep >& done, std::error_code cause );

    fs::path mTargetDirectory;
    fs::path mDirectory;
    fs::path mArchivePath;
    int mTargetDirectoryDescriptor;  // opened up front: a commit must not run out of descriptors
    std::vector< fs::path > mCommittedFiles;
    std::size_t mFormerSteps;  // the former files kept are numbered below this
    bool mKeepDirectory;
    bool mRemoved;
};

} // namespace zolta

#endif // ZOLTA_TEMPARCHIVEDIRECTORY_HPP
