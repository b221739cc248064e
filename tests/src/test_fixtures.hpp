#ifndef ZOLTA_TESTS_TEST_FIXTURES_HPP
#define ZOLTA_TESTS_TEST_FIXTURES_HPP

#include <zolta/zolformat.hpp>
#include <zolta/zoltatypes.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace zolta {
namespace test {

// Changes into a directory and back again when destroyed; failures are ignored on purpose
// (a missing data tree then shows up in the checks themselves).
class WorkingDirectoryGuard final {
  public:
    explicit WorkingDirectoryGuard( const fs::path& targetDirectory );
    WorkingDirectoryGuard( const WorkingDirectoryGuard& ) = delete;
    WorkingDirectoryGuard& operator=( const WorkingDirectoryGuard& ) = delete;
    ~WorkingDirectoryGuard();

  private:
    fs::path mPreviousDirectory;
};

// A fresh directory "<tmp>/<prefix>_<8 hex digits>", created exclusively: an existing entry of
// that name is never reused or emptied, another name is drawn instead. Removed at the end when
// it is empty.
class TempTestDirectory final {
  public:
    explicit TempTestDirectory( std::string prefix );
    TempTestDirectory( const TempTestDirectory& ) = delete;
    TempTestDirectory& operator=( const TempTestDirectory& ) = delete;
    ~TempTestDirectory() noexcept;

    const fs::path& path() const noexcept;
    tstring pathString() const;

  private:
    fs::path mPath;
};

// The engine the checks load.
tstring sevenzip_lib_path();

inline const fs::path test_data_dir{ ZOLTA_TEST_DATA_DIR };
inline const fs::path test_archives_dir{ test_data_dir / "test_archives" };
inline const fs::path test_filesystem_dir{ test_data_dir / "test_filesystem" };

// The whole file, or nothing when it cannot be opened.
std::vector< byte_t > read_file_bytes( const fs::path& filePath );

// A file or folder of the test data tree.
struct TestFileInfo {
    const char* name;
    const char* ext;  // without the dot; "" for folders and names without one
    bool isDir;
    std::uint64_t size;
    std::uint32_t crc32;
};

inline constexpr TestFileInfo italy{ "italy.svg", "svg", false, 267, 0x2214f4e9 };
inline constexpr TestFileInfo loremIpsum{ "Lorem Ipsum.pdf", "pdf", false, 38170, 0xc0629b8e };
inline constexpr TestFileInfo noext{ "noext", "", false, 34, 0xde536df9 };
inline constexpr TestFileInfo dotFolder{ "dot.folder", "", true, 0, 0 };
inline constexpr TestFileInfo jsonFile{ "hello.json", "json", false, 29, 0x794fdb10 };
inline constexpr TestFileInfo emptyFolder{ "empty", "", true, 0, 0 };
inline constexpr TestFileInfo folder{ "folder", "", true, 0, 0 };
inline constexpr TestFileInfo clouds{ "clouds.jpg", "jpg", false, 478883, 0x515d4b66 };
inline constexpr TestFileInfo subfolder{ "subfolder", "", true, 0, 0 };
inline constexpr TestFileInfo subfolder2{ "subfolder2", "", true, 0, 0 };
inline constexpr TestFileInfo frequency{ "frequency.xlsx", "xlsx", false, 20803, 0xa140e471 };
inline constexpr TestFileInfo homework{ "homework.doc", "doc", false, 31232, 0x1734526a };
inline constexpr TestFileInfo quickBrownFox{ "The quick brown fox.pdf", "pdf", false, 45933, 0x3a4dce2a };

// An item that a test archive must hold.
struct ExpectedItem {
    const TestFileInfo& fileInfo;
    fs::path inArchivePath;
    bool isEncrypted;
};

// Everything a test archive must hold, items in archive order.
struct ArchiveContent {
    std::uint64_t fileCount;
    std::uint64_t size;  // of the file items, unpacked
    std::vector< ExpectedItem > items;
};

const ArchiveContent& single_file_content();
const ArchiveContent& multiple_files_content();
const ArchiveContent& multiple_items_content();
const ArchiveContent& encrypted_content();
const ArchiveContent& empty_content();

// A test archive: the extension of its file name (without the leading dot, e.g. "rar4.rar"),
// the format to read it with, its expected packed size and what it must hold.
class TestArchive {
  public:
    TestArchive( std::string extension,
                 const ZolInFormat& format,
                 std::uint64_t packedSize,
                 const ArchiveContent& content );

    const std::string& extension() const noexcept;
    const ZolInFormat& format() const noexcept;
    std::uint64_t packedSize() const noexcept;
    const ArchiveContent& content() const noexcept;

  private:
    std::string mExtension;
    const ZolInFormat& mFormat;
    std::uint64_t mPackedSize;
    const ArchiveContent& mContent;
};

struct SingleFileArchive : TestArchive {
    SingleFileArchive( std::string extension, const ZolInFormat& format, std::uint64_t packedSize );
};

struct MultipleFilesArchive : TestArchive {
    MultipleFilesArchive( std::string extension, const ZolInFormat& format, std::uint64_t packedSize );
};

struct MultipleItemsArchive : TestArchive {
    MultipleItemsArchive( std::string extension, const ZolInFormat& format, std::uint64_t packedSize );
};

struct EncryptedArchive : TestArchive {
    EncryptedArchive( std::string extension, const ZolInFormat& format, std::uint64_t packedSize );
};

struct EmptyArchive : TestArchive {
    EmptyArchive( std::string extension, const ZolInFormat& format, std::uint64_t packedSize );
};

// What the engine keeps of an item in archives of a format: single-stream formats keep no name,
// some no size, several no CRC.
bool format_keeps_item_names( const ZolInFormat& format );
bool format_keeps_item_sizes( const ZolInFormat& format );
bool format_keeps_item_crcs( const ZolInFormat& format );

} // namespace test
} // namespace zolta

#endif // ZOLTA_TESTS_TEST_FIXTURES_HPP
