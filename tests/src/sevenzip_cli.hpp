#ifndef ZOLTA_TESTS_SEVENZIP_CLI_HPP
#define ZOLTA_TESTS_SEVENZIP_CLI_HPP

#include "test_fixtures.hpp"

#include <zolta/zolformat.hpp>
#include <zolta/zoltalibrary.hpp>
#include <zolta/zoltatypes.hpp>

#include <map>
#include <string>
#include <vector>

namespace zolta {
namespace test {

// The 7-Zip command line, run without a shell; used to judge the archives the library writes.
struct CliResult {
    int exitCode;
    std::string output;  // standard output and standard error
};

CliResult run_7z( const std::vector< std::string >& arguments );

// "7z t" of the archive (with the password, when given) succeeds.
bool cli_tests_ok( const fs::path& archive, const std::string& password = {} );

// The file contents that "7z x" extracts from the archive, keyed by their path below the
// output folder (folders map to an empty text).
std::map< std::string, std::string > cli_extract( const fs::path& archive,
                                                  const fs::path& outputDirectory,
                                                  const std::string& password = {} );

// The file contents of a folder by path below it, folders mapped to an empty text.
std::map< std::string, std::string > folder_contents( const fs::path& folder );

// The values of "key = value" lines that "7z l -slt" prints for the archive's items.
std::vector< std::string > cli_item_values( const fs::path& archive,
                                            const std::string& key,
                                            const std::string& password = {} );

// What the library itself reads back: the file contents by item path, folders mapped to an
// empty text (the same shape as cli_extract, without the folders that only extraction makes).
std::map< std::string, std::string > library_read_back( const ZoltaLibrary& lib,
                                                        const fs::path& archive,
                                                        const ZolInFormat& format,
                                                        const std::string& password = {} );

// A temporary test directory that is emptied, then removed, at the end of its scope.
class ScratchDirectory final {
  public:
    explicit ScratchDirectory( const std::string& prefix );
    ScratchDirectory( const ScratchDirectory& ) = delete;
    ScratchDirectory& operator=( const ScratchDirectory& ) = delete;
    ~ScratchDirectory();

    const fs::path& path() const noexcept;
    tstring pathString() const;

  private:
    TempTestDirectory mDirectory;
};

// The value of a "key = value" line of the archive's own block in "7z l -slt"; empty when
// there is none.
std::string cli_archive_value( const fs::path& archive, const std::string& key, const std::string& password = {} );

// A format the writing tests go through, with the name their sections show.
struct WritableFormat {
    const char* name;
    const ZolInOutFormat& format;
};

// The seven formats the library writes, in the order the writing checks go through them.
const std::vector< WritableFormat >& all_writable_formats();

// Some 70 KB of text that compresses well.
std::string sample_text();

// The file contents of a map as cli_extract gives it, in item path order.
std::vector< std::string > values_of( const std::map< std::string, std::string >& contents );

// The file contents that "7z x" extracts from the archive, in item path order.
std::vector< std::string > contents_of( const fs::path& archive, const fs::path& outputDirectory );

void write_text_file( const fs::path& path, const std::string& content );
std::string read_text_file( const fs::path& path );

} // namespace test
} // namespace zolta

#endif // ZOLTA_TESTS_SEVENZIP_CLI_HPP
