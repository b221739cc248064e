/*
 * Turns what an opening found wrong into one ZolException, or returns when there is nothing to
 * report. Findings are gathered in a fixed order: known error flags, unknown ones, the engine's
 * own text, missing volumes, data that goes on past the input. The error code is picked alongside,
 * the first cause found winning, and the texts are then joined into the message.
 */
#include "internal/archivedamage.hpp"

#include "zolta/zolerrorcode.hpp"
#include "zolta/zolexception.hpp"

#include <system_error>
#include <utility>

namespace zolta {

namespace {

// A row's position in the table below is its bit number, so rows can be neither reordered nor left
// out.
struct ErrorFlag {
    const char* text;
    OperationResult result;
};

// By bit, as the engine numbers its error flags.
constexpr ErrorFlag kErrorFlags[] = { { "not an archive of this format", OperationResult::IsNotArc },
                                      { "headers error", OperationResult::HeadersError },
                                      { "headers error in an encrypted archive", OperationResult::HeadersError },
                                      { "unavailable start of archive", OperationResult::Unavailable },
                                      { "unconfirmed start of archive", OperationResult::Unavailable },
                                      { "unexpected end of archive", OperationResult::UnexpectedEnd },
                                      { "data after the end of archive", OperationResult::DataAfterEnd },
                                      { "unsupported method", OperationResult::UnsupportedMethod },
                                      { "unsupported feature", OperationResult::UnsupportedMethod },
                                      { "data error", OperationResult::DataError },
                                      { "CRC error", OperationResult::CRCError } };

// Follows the table's length: 11 rows give ( 1 << 11 ) - 1 = 0x7FF, so a new row widens the mask
// by itself.
constexpr std::uint32_t kKnownFlags = ( 1U << ( sizeof( kErrorFlags ) / sizeof( kErrorFlags[ 0 ] ) ) ) - 1U;

// The engine's flag of an archive cut short ("unexpected end of archive" above).
constexpr std::uint32_t kUnexpectedEndFlag = 1U << 5U;

} // namespace

void throw_if_damaged( const ArchiveDamage& damage, const tstring& archivePath, const FailedFiles& lostItems ) {
    std::vector< tstring > findings;
    // A missing volume is usually what cut the rest short, so it gives the code.
    const bool volumeMissing = !damage.missingVolumes.empty() || damage.continuesPastInput;
    std::error_code code = volumeMissing ? make_error_code( OperationResult::Unavailable ) : std::error_code{};
    // An archive that ends past its input is cut short, whether the handler says so or not.
    const std::uint32_t errorFlags = damage.errorFlags | ( damage.endsPastInput ? kUnexpectedEndFlag : 0U );
    // Moves in step with the rows. With no volume missing, errorFlags 0x420 matches rows 5 and 10:
    // both texts are listed, and the code is that of row 5, since row 10 finds it already set.
    std::uint32_t bit = 1;
    for ( const auto& flag : kErrorFlags ) {
        if ( ( errorFlags & bit ) != 0 ) {
            findings.emplace_back( flag.text );
            if ( !code ) {
                code = make_error_code( flag.result );
            }
        }
        bit <<= 1U;
    }
    // However many bits lie above the table, they add one text and set no code.
    if ( ( errorFlags & ~kKnownFlags ) != 0 ) {
        findings.emplace_back( "unknown error" );
    }
    if ( !damage.engineError.empty() ) {
        findings.push_back( damage.engineError );
    }
    for ( const auto& volume : damage.missingVolumes ) {
        // The engine's own text may name it already.
        if ( damage.engineError.find( volume ) == tstring::npos ) {
            findings.push_back( "missing volume " + volume );
        }
    }
    if ( damage.continuesPastInput ) {
        findings.emplace_back( "the data goes on in a missing volume" );
    }
    // Lost items alone do not count as damage: lostItems is read only once there is a finding.
    if ( findings.empty() ) {
        return;
    }
    // Reached when only unknown flags or the engine's text were found, neither of which brings a
    // code.
    if ( !code ) {
        code = make_error_code( OperationResult::HeadersError );
    }
    tstring message = archivePath.empty() ? tstring{ "The archive is damaged: " }
                                          : "The archive '" + archivePath + "' is damaged: ";
    for ( std::size_t index = 0; index < findings.size(); ++index ) {
        message += ( index == 0 ? "" : ", " ) + findings[ index ];
    }
    FailedFiles failedFiles;
    if ( !archivePath.empty() ) {
        failedFiles.emplace_back( archivePath, code );
    }
    failedFiles.insert( failedFiles.end(), lostItems.begin(), lostItems.end() );
    throw ZolException( message, code, std::move( failedFiles ) );
}

} // namespace zolta
