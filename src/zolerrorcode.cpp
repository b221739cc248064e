/*
 * Connects the library's own errors, the engine's operation results and its HRESULT values to the
 * standard error_code system. Three categories give codes their text, and a fourth describes broad
 * causes of failure as conditions. Comparing a code with such a condition ends up in
 * FailureSourceCategory::equivalent, which recognizes the same cause across several categories.
 * The make functions pair a value with its category, and each category exists as one shared object
 * that comparisons rely on.
 */
#include "zolta/zolerrorcode.hpp"

#include <cerrno>
#include <cstring>
#include <string>

namespace zolta {

namespace {

// The switch has no default, so compilers that check enum switches can point out an enumerator
// without a text. The return after it serves values that were cast from an int and match no
// enumerator.
const char* internal_message( ZolError error ) noexcept {
    switch ( error ) {
        case ZolError::UnknownError:
            return "Unknown error.";
        case ZolError::IncompatibleEngine:
            return "The 7-zip library uses an interface layout that is not supported.";
        case ZolError::LargePageModeNotSupported:
            return "The 7-zip library does not support large memory pages.";
        case ZolError::FormatNotWritable:
            return "The archive format cannot be written.";
        case ZolError::ItemIsAFolder:
            return "The item is a folder.";
        case ZolError::UnsupportedOperation:
            return "The operation is not supported.";
        case ZolError::InvalidCompressionMethod:
            return "Invalid compression method for the chosen archive format.";
        case ZolError::InvalidDictionarySize:
            return "Invalid dictionary size for the chosen compression method.";
        case ZolError::InvalidIndex:
            return "Invalid item index.";
        case ZolError::InvalidWordSize:
            return "Invalid word size for the chosen compression method.";
        case ZolError::InvalidVolumeSize:
            return "Invalid volume size.";
        case ZolError::InvalidThreadsCount:
            return "Invalid number of threads.";
        case ZolError::CompressionFailed:
            return "Some files could not be compressed.";
        case ZolError::ExtractionFailed:
            return "Some items could not be extracted.";
        case ZolError::ItemMarkedAsDeleted:
            return "The item has been marked as deleted.";
        case ZolError::CannotUpdateArchive:
            return "The archive cannot be updated.";
        case ZolError::RequestedWrongVariantType:
            return "The property variant does not hold the requested type.";
        case ZolError::InvalidTimeType:
            return "Invalid time type.";
        case ZolError::UnsupportedVariantType:
            return "The property variant type is not supported.";
        case ZolError::InvalidOutputPath:
            return "Invalid output path.";
        case ZolError::InvalidZipPassword:
            return "7-Zip only supports printable ASCII characters for passwords when creating Zip archives.";
        case ZolError::InvalidArchivePath:
            return "Invalid archive path.";
        case ZolError::ItemPathOutsideOutputDirectory:
            return "The extracted item path would be outside the output directory";
        case ZolError::ItemHasAbsolutePath:
            return "The item has an absolute path.";
        case ZolError::InvalidItemPath:
            return "The item has an invalid path.";
    }
    return "Unknown error.";
}

// The results for encrypted items have their own texts, which suggest a wrong password as the
// possible cause. Without the right password the data decrypts to garbage, which shows up as a
// data or CRC error.
const char* operation_message( OperationResult result ) noexcept {
    switch ( result ) {
        case OperationResult::Success:
            return "Success.";
        case OperationResult::UnsupportedMethod:
            return "The compression method is not supported.";
        case OperationResult::DataError:
            return "Data error.";
        case OperationResult::CRCError:
            return "CRC check failed.";
        case OperationResult::Unavailable:
            return "The data is unavailable.";
        case OperationResult::UnexpectedEnd:
            return "Unexpected end of data.";
        case OperationResult::DataAfterEnd:
            return "There is data after the end of the payload.";
        case OperationResult::IsNotArc:
            return "The data is not an archive.";
        case OperationResult::HeadersError:
            return "The archive headers are damaged.";
        case OperationResult::WrongPassword:
            return "Wrong password.";
        case OperationResult::OpenErrorEncrypted:
            return "The encrypted archive could not be opened: wrong password?";
        case OperationResult::DataErrorEncrypted:
            return "Data error in an encrypted item: wrong password?";
        case OperationResult::CRCErrorEncrypted:
            return "CRC check failed in an encrypted item: wrong password?";
    }
    return "Unknown operation result.";
}

const char* hresult_message( HRESULT result ) noexcept {
    switch ( result ) {
        case S_OK:
            return "Success.";
        // S_FALSE is a success code in COM terms, but here it is reported as a failed recognition
        // of the archive.
        case S_FALSE:
            return "The data is not an archive of this format, or it is damaged.";
        case E_NOTIMPL:
            return "Not implemented.";
        case E_NOINTERFACE:
            return "The interface is not supported.";
        case E_POINTER:
            return "Invalid pointer.";
        case E_ABORT:
            return "The operation was aborted.";
        case E_FAIL:
            return "Unspecified failure.";
        case STG_E_INVALIDFUNCTION:
            return "Invalid function.";
        case CLASS_E_CLASSNOTAVAILABLE:
            return "The archive format is not available.";
        case E_OUTOFMEMORY:
            return "Out of memory.";
        case E_INVALIDARG:
            return "Invalid argument.";
        case HRESULT_WIN32_ERROR_NEGATIVE_SEEK:
            return "An attempt was made to move the position before the beginning.";
        default:
            // Null tells the caller that there is no fixed text, so that it can build one
            // containing the number.
            return nullptr;
    }
}

// Equality of error codes covers the category as well as the value, so a ZolError and an
// OperationResult with the same number do not match each other.
template< typename Enum >
bool code_is( const std::error_code& code, Enum value ) noexcept {
    return code == make_error_code( value );
}

// Accepts both standard categories because the same errno can arrive under either;
// last_system_error, for one, uses the system category.
bool is_errno( const std::error_code& code, int error ) noexcept {
    return code.value() == error &&
           ( code.category() == std::generic_category() || code.category() == std::system_category() );
}

// Checks the category too, since the same integer means something else in another category.
bool is_hresult( const std::error_code& code, HRESULT result ) noexcept {
    return code.category() == hresult_category() && code.value() == result;
}

// An errno can arrive as it is or wrapped in an engine result, for example after passing through
// the engine as an HRESULT. Both forms count as the same error.
bool is_errno_or_hresult( const std::error_code& code, int error ) noexcept {
    return is_errno( code, error ) || is_hresult( code, hresult_from_errno( error ) );
}

// The category receives a plain int, so message casts it back to the enum; a number without an
// enumerator gets the text for unknown errors.
class InternalCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "zolta"; }

    std::string message( int value ) const override { return internal_message( static_cast< ZolError >( value ) ); }
};

class OperationCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "zolta_operation"; }

    std::string message( int value ) const override {
        return operation_message( static_cast< OperationResult >( value ) );
    }
};

class HRESULTCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "hresult"; }

    std::string message( int value ) const override {
        // Looks for an embedded errno first, so a system error passed through the engine reads
        // like the original one. After that come the fixed texts, and finally a message with the
        // number.
        if ( const int error = errno_from_hresult( value ); error != 0 ) {
            return std::generic_category().message( error );
        }
        if ( const char* text = hresult_message( value ) ) {
            return text;
        }
        // HRESULT failures are negative as an int; the cast prints them as unsigned, so that -1
        // would appear as 4294967295.
        return "Unknown engine error " + std::to_string( static_cast< std::uint32_t >( value ) ) + ".";
    }

    // Engine results carrying an errno compare equal to that errno's condition.
    std::error_condition default_error_condition( int value ) const noexcept override {
        if ( const int error = errno_from_hresult( value ); error != 0 ) {
            return { error, std::generic_category() };
        }
        // Any other result stands for itself: it equals a condition of this category with the same
        // value and no errno condition.
        return { value, *this };
    }
};

// Serves conditions rather than codes: callers compare an error with one of these causes and need
// not know which layer reported it. Every cause needs a case in both message and equivalent.
class FailureSourceCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "zolta_failure_source"; }

    std::string message( int value ) const override {
        switch ( static_cast< ZolFailureSource >( value ) ) {
            case ZolFailureSource::CRCError:
                return "CRC check failed";
            case ZolFailureSource::DataError:
                return "Data error";
            case ZolFailureSource::InvalidArchive:
                return "Invalid archive";
            case ZolFailureSource::InvalidArgument:
                return "Invalid argument";
            case ZolFailureSource::InvalidIndex:
                return "Invalid item index";
            case ZolFailureSource::InvalidItemPath:
                return "Invalid or unsafe item path";
            case ZolFailureSource::NoSuchFile:
                return "No such file or directory";
            case ZolFailureSource::NotEnoughMemory:
                return "Not enough memory";
            case ZolFailureSource::OperationAborted:
                return "Operation aborted";
            case ZolFailureSource::UnsupportedFeature:
                return "Unsupported feature";
            case ZolFailureSource::WrongPassword:
                return "Wrong password";
        }
        return "Unknown failure";
    }

    // The standard library calls this when a code is compared with a condition of this category.
    // The causes may overlap: CRCErrorEncrypted matches CRCError and also WrongPassword, so the
    // order of a caller's tests decides which one it acts on.
    bool equivalent( const std::error_code& code, int condition ) const noexcept override {
        switch ( static_cast< ZolFailureSource >( condition ) ) {
            case ZolFailureSource::CRCError:
                return code_is( code, OperationResult::CRCError ) || code_is( code, OperationResult::CRCErrorEncrypted );
            case ZolFailureSource::DataError:
                // Data that is missing, cut short or followed by extra bytes counts as a data
                // error, along with data that fails to decode.
                return code_is( code, OperationResult::DataError ) ||
                       code_is( code, OperationResult::DataErrorEncrypted ) ||
                       code_is( code, OperationResult::Unavailable ) ||
                       code_is( code, OperationResult::UnexpectedEnd ) ||
                       code_is( code, OperationResult::DataAfterEnd );
            case ZolFailureSource::InvalidArchive:
                // S_FALSE is accepted only under the HRESULT category, where it means that the
                // format was not recognized.
                return code_is( code, OperationResult::IsNotArc ) ||
                       code_is( code, OperationResult::HeadersError ) || is_hresult( code, S_FALSE );
            case ZolFailureSource::InvalidArgument:
                // Covers the errno in both of its forms, the engine's own invalid argument result,
                // and the library errors about settings that do not fit the format or method.
                return is_errno_or_hresult( code, EINVAL ) || is_hresult( code, E_INVALIDARG ) ||
                       code_is( code, ZolError::InvalidCompressionMethod ) ||
                       code_is( code, ZolError::InvalidDictionarySize ) ||
                       code_is( code, ZolError::InvalidWordSize ) ||
                       code_is( code, ZolError::InvalidVolumeSize ) ||
                       code_is( code, ZolError::InvalidThreadsCount ) ||
                       code_is( code, ZolError::InvalidTimeType ) ||
                       code_is( code, ZolError::InvalidZipPassword ) ||
                       code_is( code, ZolError::RequestedWrongVariantType );
            case ZolFailureSource::InvalidIndex:
                return code_is( code, ZolError::InvalidIndex );
            case ZolFailureSource::InvalidItemPath:
                // Groups the path errors: a path that leaves the output directory, one that is
                // absolute and one that is malformed.
                return code_is( code, ZolError::ItemPathOutsideOutputDirectory ) ||
                       code_is( code, ZolError::ItemHasAbsolutePath ) ||
                       code_is( code, ZolError::InvalidItemPath );
            case ZolFailureSource::NoSuchFile:
                return is_errno_or_hresult( code, ENOENT );
            case ZolFailureSource::NotEnoughMemory:
                // E_OUTOFMEMORY is listed next to ENOMEM so that the match does not depend on
                // which of the two the engine returned.
                return is_errno_or_hresult( code, ENOMEM ) || is_hresult( code, E_OUTOFMEMORY );
            case ZolFailureSource::OperationAborted:
                return is_hresult( code, E_ABORT );
            case ZolFailureSource::UnsupportedFeature:
                // Gathers what the engine reports as missing, such as a method or a class, and
                // what this library refuses to do, such as writing a format that can only be read.
                return code_is( code, OperationResult::UnsupportedMethod ) || is_hresult( code, E_NOTIMPL ) ||
                       is_hresult( code, CLASS_E_CLASSNOTAVAILABLE ) ||
                       code_is( code, ZolError::IncompatibleEngine ) ||
                       code_is( code, ZolError::LargePageModeNotSupported ) ||
                       code_is( code, ZolError::FormatNotWritable ) ||
                       code_is( code, ZolError::UnsupportedOperation ) ||
                       code_is( code, ZolError::UnsupportedVariantType );
            case ZolFailureSource::WrongPassword:
                // Includes the data and CRC errors of encrypted items, where a wrong password is
                // likely but not proven. InvalidZipPassword also counts as an invalid argument
                // above.
                return code_is( code, OperationResult::WrongPassword ) ||
                       code_is( code, OperationResult::OpenErrorEncrypted ) ||
                       code_is( code, OperationResult::DataErrorEncrypted ) ||
                       code_is( code, OperationResult::CRCErrorEncrypted ) ||
                       code_is( code, ZolError::InvalidZipPassword );
        }
        // Reached only for a condition value that has no case; it matches no code.
        return false;
    }
};

} // namespace

// Categories are compared by address, so every code must refer to this one object. The local
// static is created on first use, which also makes it available to other static initializers, and
// C++ guarantees that this happens once even with several threads.
const std::error_category& internal_category() noexcept {
    static const InternalCategory category;
    return category;
}

const std::error_category& operation_category() noexcept {
    static const OperationCategory category;
    return category;
}

const std::error_category& hresult_category() noexcept {
    static const HRESULTCategory category;
    return category;
}

const std::error_category& failure_source_category() noexcept {
    static const FailureSourceCategory category;
    return category;
}

// The standard library looks up this function by name when an enum registered for error codes is
// converted, and code_is calls it directly. Renaming it would break both.
std::error_code make_error_code( ZolError error ) noexcept {
    return { static_cast< int >( error ), internal_category() };
}

std::error_code make_error_code( OperationResult result ) noexcept {
    return { static_cast< int >( result ), operation_category() };
}

// Returns a condition, not a code, so that a comparison goes through equivalent instead of
// requiring the same value and category.
std::error_condition make_error_condition( ZolFailureSource source ) noexcept {
    return { static_cast< int >( source ), failure_source_category() };
}

// S_OK is zero and gives a code that tests as false, meaning no error. S_FALSE is one, so it tests
// as an error.
std::error_code make_hresult_code( HRESULT result ) noexcept {
    return { static_cast< int >( result ), hresult_category() };
}

// Reads errno as it stands, so call it right after the failing operation, before another call can
// overwrite the value.
std::error_code last_system_error() noexcept {
    return { errno, std::system_category() };
}

// Matches just the encrypted open error. WrongPassword and the errors of encrypted items do not
// count, which is what lets the reader's static checks tell encrypted headers from other failures.
bool is_open_error_encrypted( const std::error_code& code ) noexcept {
    return code == make_error_code( OperationResult::OpenErrorEncrypted );
}

// Looks at the category alone, so it is true for any engine result, even S_OK.
bool is_hresult_code( const std::error_code& code ) noexcept {
    return code.category() == hresult_category();
}

} // namespace zolta
