#ifndef ZOLTA_ZOLERRORCODE_HPP
#define ZOLTA_ZOLERRORCODE_HPP

#include "zolta/windows.hpp"

#include <system_error>
#include <type_traits>

namespace zolta {

// Errors detected by the library itself (category "zolta"). The numbers are stable.
enum struct ZolError {
    UnknownError = 1,
    IncompatibleEngine = 2,
    LargePageModeNotSupported = 3,
    FormatNotWritable = 4,
    ItemIsAFolder = 5,
    UnsupportedOperation = 6,
    InvalidCompressionMethod = 7,
    InvalidDictionarySize = 8,
    InvalidIndex = 9,
    InvalidWordSize = 10,
    InvalidVolumeSize = 11,
    InvalidThreadsCount = 12,
    CompressionFailed = 13,
    ExtractionFailed = 14,
    ItemMarkedAsDeleted = 15,
    CannotUpdateArchive = 16,
    RequestedWrongVariantType = 17,
    InvalidTimeType = 18,
    UnsupportedVariantType = 19,
    InvalidOutputPath = 20,
    InvalidZipPassword = 21,
    InvalidArchivePath = 22,
    ItemPathOutsideOutputDirectory = 23,
    ItemHasAbsolutePath = 24,
    InvalidItemPath = 25
};

// Results the engine reports for an item or an opened archive (operation category).
// 0-9 are the engine's own extraction results.
enum struct OperationResult {
    Success = 0,
    UnsupportedMethod = 1,
    DataError = 2,
    CRCError = 3,
    Unavailable = 4,
    UnexpectedEnd = 5,
    DataAfterEnd = 6,
    IsNotArc = 7,
    HeadersError = 8,
    WrongPassword = 9,
    OpenErrorEncrypted = 20,
    DataErrorEncrypted = 21,
    CRCErrorEncrypted = 22
};

// Conditions grouping codes of every category by what went wrong.
enum struct ZolFailureSource {
    CRCError = 1,
    DataError,
    InvalidArchive,
    InvalidArgument,
    InvalidIndex,
    InvalidItemPath,
    NoSuchFile,
    NotEnoughMemory,
    OperationAborted,
    UnsupportedFeature,
    WrongPassword
};

const std::error_category& internal_category() noexcept;
const std::error_category& operation_category() noexcept;
const std::error_category& hresult_category() noexcept;
const std::error_category& failure_source_category() noexcept;

std::error_code make_error_code( ZolError error ) noexcept;
std::error_code make_error_code( OperationResult result ) noexcept;
std::error_condition make_error_condition( ZolFailureSource source ) noexcept;

// An engine result as an error code; errno-carrying results keep their errno meaning.
std::error_code make_hresult_code( HRESULT result ) noexcept;

// The code of a failed errno-setting call, in the system category.
std::error_code last_system_error() noexcept;

bool is_open_error_encrypted( const std::error_code& code ) noexcept;
bool is_hresult_code( const std::error_code& code ) noexcept;

} // namespace zolta

namespace std {
template<>
struct is_error_code_enum< zolta::ZolError > : true_type {};

template<>
struct is_error_code_enum< zolta::OperationResult > : true_type {};

template<>
struct is_error_condition_enum< zolta::ZolFailureSource > : true_type {};
} // namespace std

#endif // ZOLTA_ZOLERRORCODE_HPP
