/*
 * Turns indexed items and stored compression settings into an archive in a file, a buffer or a
 * stream. Setters check a value against the format or the current method before storing it;
 * compressItems later hands the values to an engine output handler through setArchiveProperties
 * and runs the update. An existing file with an update mode set goes through updateArchiveFile,
 * which merges new items with old ones. Writers hold the recursive call lock throughout, so a
 * setter in another thread waits for them. Callers should set level and method before dictionary
 * and word size, because the first two reset the others.
 */
#include "zolta/zolabstractarchivecreator.hpp"

#include "zolta/zolexception.hpp"
#include "zolta/zoltalibrary.hpp"
#include "zolta/zolinputarchive.hpp"
#include "internal/archiveupdate.hpp"
#include "internal/cbufferoutstream.hpp"
#include "internal/cstdoutstream.hpp"
#include "internal/com.hpp"
#include "internal/compressionproperties.hpp"
#include "internal/zolitemsvector.hpp"

#include <algorithm>
#include <system_error>

namespace zolta {

namespace {

// These limits are inclusive: with BZip2, setDictionarySize takes 921600 (900 * 1024) and refuses
// 921601.
constexpr std::uint32_t kMaxBzip2DictionarySize = 900u * 1024u;
constexpr std::uint32_t kMaxLzmaDictionarySize = 0xF0000000u;
constexpr std::uint32_t kMaxPpmdDictionarySize = 0x40000000u;

// True for an empty text, so a Zip archive without a password passes the check.
bool is_printable_ascii( const tstring& text ) {
    return std::all_of( text.begin(), text.end(), []( tchar character ) {
        const auto byte = static_cast< unsigned char >( character );
        return byte >= 0x20 && byte <= 0x7E;
    } );
}

// The engine's Zip encoder takes only printable ASCII passwords.
const tstring& checked_password( const ZolInOutFormat& format, const tstring& password ) {
    // The argument itself is returned, which lets the constructor run this check inside its
    // initializer list, before the base class stores the password.
    if ( format == ZolFormat::Zip && !is_printable_ascii( password ) ) {
        throw ZolException( "Invalid password", make_error_code( ZolError::InvalidZipPassword ) );
    }
    return password;
}

// The pairs a caller may choose. Tar and Wim appear under Copy alone, GZip under Deflate alone and
// Xz under Lzma2 alone, so for them a different method is refused. A new method or format needs
// its entry here, or setCompressionMethod rejects it.
bool format_accepts_method( const ZolInOutFormat& format, ZolCompressionMethod method ) {
    switch ( method ) {
        case ZolCompressionMethod::Copy:
            return format == ZolFormat::SevenZip || format == ZolFormat::Zip || format == ZolFormat::Tar ||
                   format == ZolFormat::Wim;
        case ZolCompressionMethod::Deflate:
            return format == ZolFormat::GZip || format == ZolFormat::Zip;
        case ZolCompressionMethod::Deflate64:
            return format == ZolFormat::Zip;
        case ZolCompressionMethod::BZip2:
            return format == ZolFormat::SevenZip || format == ZolFormat::BZip2 || format == ZolFormat::Zip;
        case ZolCompressionMethod::Lzma:
            return format == ZolFormat::SevenZip || format == ZolFormat::Zip;
        case ZolCompressionMethod::Lzma2:
            return format == ZolFormat::SevenZip || format == ZolFormat::Xz;
        case ZolCompressionMethod::Ppmd:
            return format == ZolFormat::SevenZip || format == ZolFormat::Zip;
    }
    // Reached for a format value paired with a method outside the listed enumerators.
    return false;
}

// 0 for the methods that keep no dictionary size.
std::uint32_t max_dictionary_size( ZolCompressionMethod method ) {
    switch ( method ) {
        case ZolCompressionMethod::BZip2:
            return kMaxBzip2DictionarySize;
        case ZolCompressionMethod::Lzma:
        case ZolCompressionMethod::Lzma2:
            return kMaxLzmaDictionarySize;
        case ZolCompressionMethod::Ppmd:
            return kMaxPpmdDictionarySize;
        case ZolCompressionMethod::Copy:
        case ZolCompressionMethod::Deflate:
        case ZolCompressionMethod::Deflate64:
            break;
    }
    return 0;
}

// Both ends are allowed values.
struct WordSizeRange {
    std::uint32_t min;
    std::uint32_t max;
};

// The range can depend on the format as well as the method: a Ppmd word size of 20 is accepted for
// 7z but is too large for Zip, which stops at 16.
WordSizeRange word_size_range( ZolCompressionMethod method, const ZolInOutFormat& format ) {
    switch ( method ) {
        case ZolCompressionMethod::Deflate:
            return { 3, 258 };
        case ZolCompressionMethod::Deflate64:
            return { 3, 257 };
        case ZolCompressionMethod::Lzma:
        case ZolCompressionMethod::Lzma2:
            return { 5, 273 };
        case ZolCompressionMethod::Ppmd:
            return { 2, format == ZolFormat::Zip ? 16u : 32u };
        case ZolCompressionMethod::Copy:
        case ZolCompressionMethod::BZip2:
            break;
    }
    // No real range: setWordSize asks method_has_word_size first and returns before it gets here
    // for these methods.
    return { 0, 0 };
}

// Must name the same methods that get { 0, 0 } from word_size_range; otherwise setWordSize would
// throw for a non-zero size instead of ignoring it.
bool method_has_word_size( ZolCompressionMethod method ) {
    return method != ZolCompressionMethod::Copy && method != ZolCompressionMethod::BZip2;
}

// BZip2, GZip and Xz hold exactly one file.
void check_items_fit_format( const ZolItemsVector& items, const ZolInOutFormat& format ) {
    if ( format.hasFeature( ZolFormatFeature::MultipleFiles ) ) {
        return;
    }
    // The size is tested first because items[ 0 ] needs at least one item. An empty set is refused
    // here too, while formats with MultipleFiles return above and accept it.
    if ( items.size() != 1 || items[ 0 ].isDir() ) {
        throw ZolException( "The archive format can hold only a single file",
                            std::make_error_code( std::errc::invalid_argument ) );
    }
}

// The engine writes these front to back; the others seek back to fill in headers (7z, Wim) or
// item sizes (Zip, past what it caches), so they need an output they can seek in.
bool writes_front_to_back( const ZolInOutFormat& format ) {
    return format == ZolFormat::Tar || format == ZolFormat::GZip || format == ZolFormat::BZip2 ||
           format == ZolFormat::Xz;
}

} // namespace

// Dictionary and word size start at 0, the same value that a change of level or method brings
// back. Header encryption starts off even when a password is given; the two-argument setPassword
// turns it on.
ZolAbstractArchiveCreator::ZolAbstractArchiveCreator( const ZoltaLibrary& lib,
                                                      const ZolInOutFormat& format,
                                                      const tstring& password,
                                                      UpdateMode mode )
    : ZolAbstractArchiveHandler( lib, checked_password( format, password ), OverwriteMode::None ),
      mFormat{ format },
      mCompressionLevel{ ZolCompressionLevel::Normal },
      mCompressionMethod{ format.defaultMethod() },
      mDictionarySize{ 0 },
      mWordSize{ 0 },
      mCryptHeaders{ false },
      mSolidMode{ false },
      mStoreSymbolicLinks{ false },
      mThreadsCount{ 0 },
      mUpdateMode{ mode },
      mVolumeSize{ 0 } {
    // The handler base class starts with this setting on, so it is switched off once the base
    // exists.
    setRetainFolderStructure( false );
}

ZolAbstractArchiveCreator::~ZolAbstractArchiveCreator() = default;

const ZolInFormat& ZolAbstractArchiveCreator::format() const& {
    return mFormat;
}

const ZolInOutFormat& ZolAbstractArchiveCreator::compressionFormat() const& {
    return mFormat;
}

// Keeps the current choice for header encryption. An empty password switches that choice off, and
// a later password set through this overload does not bring it back: after ( "a", true ), then "",
// then "b", headers are not encrypted.
void ZolAbstractArchiveCreator::setPassword( const tstring& password ) {
    const auto lock = lockCalls();
    setPassword( password, mCryptHeaders );
}

void ZolAbstractArchiveCreator::setPassword( const tstring& password, bool cryptHeaders ) {
    const auto lock = lockCalls();
    // A refused password throws here, before either setting has changed.
    ZolAbstractArchiveHandler::setPassword( checked_password( mFormat, password ) );
    // Taken only after the base call has returned: that call locks the same non-recursive mutex,
    // so holding it earlier would deadlock.
    const auto settingsLock = lockSettings();
    mCryptHeaders = !password.empty() && cryptHeaders;
}

bool ZolAbstractArchiveCreator::cryptHeaders() const {
    return readSetting( mCryptHeaders );
}

ZolCompressionLevel ZolAbstractArchiveCreator::compressionLevel() const {
    return readSetting( mCompressionLevel );
}

// Discards the dictionary and word sizes: a dictionary size of 65536 set before this call reads as
// 0 after it.
void ZolAbstractArchiveCreator::setCompressionLevel( ZolCompressionLevel level ) {
    const auto lock = lockCalls();
    const auto settingsLock = lockSettings();
    mCompressionLevel = level;
    mDictionarySize = 0;
    mWordSize = 0;
}

ZolCompressionMethod ZolAbstractArchiveCreator::compressionMethod() const {
    return readSetting( mCompressionMethod );
}

void ZolAbstractArchiveCreator::setCompressionMethod( ZolCompressionMethod method ) {
    const auto lock = lockCalls();
    if ( !format_accepts_method( mFormat, method ) ) {
        throw ZolException( "Cannot set the compression method",
                            make_error_code( ZolError::InvalidCompressionMethod ) );
    }
    // A single-method format accepts only the method it already has.
    if ( mFormat.hasFeature( ZolFormatFeature::MultipleMethods ) ) {
        const auto settingsLock = lockSettings();
        mCompressionMethod = method;
        // Both limits depend on the method, so old sizes may not fit the new one: a word size of
        // 273 is valid for Lzma, but Ppmd allows at most 32.
        mDictionarySize = 0;
        mWordSize = 0;
    }
}

std::uint32_t ZolAbstractArchiveCreator::dictionarySize() const {
    return readSetting( mDictionarySize );
}

void ZolAbstractArchiveCreator::setDictionarySize( std::uint32_t dictionarySize ) {
    const auto lock = lockCalls();
    // Read without the settings lock: setCompressionMethod changes the method only while holding
    // the call lock, which this thread now has.
    const std::uint32_t maxSize = max_dictionary_size( mCompressionMethod );
    // For Copy, Deflate and Deflate64 the value is silently ignored rather than refused, and
    // dictionarySize() keeps its former value.
    if ( maxSize == 0 ) {
        return;
    }
    // There is no lower limit, so 0 passes and puts back the initial value.
    if ( dictionarySize > maxSize ) {
        throw ZolException( "Cannot set the dictionary size", make_error_code( ZolError::InvalidDictionarySize ) );
    }
    const auto settingsLock = lockSettings();
    mDictionarySize = dictionarySize;
}

std::uint32_t ZolAbstractArchiveCreator::wordSize() const {
    return readSetting( mWordSize );
}

void ZolAbstractArchiveCreator::setWordSize( std::uint32_t wordSize ) {
    const auto lock = lockCalls();
    // Copy and BZip2 ignore the value without an error, as setDictionarySize does for methods
    // without a dictionary size.
    if ( !method_has_word_size( mCompressionMethod ) ) {
        return;
    }
    const WordSizeRange range = word_size_range( mCompressionMethod, mFormat );
    // 0 skips the range and restores the initial value. With Deflate, 0, 3 and 258 are accepted,
    // while 2 and 259 throw.
    if ( wordSize != 0 && ( wordSize < range.min || wordSize > range.max ) ) {
        throw ZolException( "Cannot set the word size", make_error_code( ZolError::InvalidWordSize ) );
    }
    const auto settingsLock = lockSettings();
    mWordSize = wordSize;
}

bool ZolAbstractArchiveCreator::solidMode() const {
    return readSetting( mSolidMode );
}

void ZolAbstractArchiveCreator::setSolidMode( bool solidMode ) {
    const auto lock = lockCalls();
    const auto settingsLock = lockSettings();
    mSolidMode = solidMode;
}

bool ZolAbstractArchiveCreator::storeSymbolicLinks() const {
    return readSetting( mStoreSymbolicLinks );
}

void ZolAbstractArchiveCreator::setStoreSymbolicLinks( bool storeSymlinks ) {
    const auto lock = lockCalls();
    const auto settingsLock = lockSettings();
    mStoreSymbolicLinks = storeSymlinks;
}

std::uint32_t ZolAbstractArchiveCreator::threadsCount() const {
    return readSetting( mThreadsCount );
}

void ZolAbstractArchiveCreator::setThreadsCount( std::uint32_t threadsCount ) {
    const auto lock = lockCalls();
    const auto settingsLock = lockSettings();
    mThreadsCount = threadsCount;
}

UpdateMode ZolAbstractArchiveCreator::updateMode() const {
    return readSetting( mUpdateMode );
}

void ZolAbstractArchiveCreator::setUpdateMode( UpdateMode mode ) {
    const auto lock = lockCalls();
    const auto settingsLock = lockSettings();
    mUpdateMode = mode;
}

// True selects Append, not Update; a caller who wants Update must use the other overload. That
// overload locks again, which the recursive call mutex permits.
void ZolAbstractArchiveCreator::setUpdateMode( bool update ) {
    const auto lock = lockCalls();
    setUpdateMode( update ? UpdateMode::Append : UpdateMode::None );
}

std::uint64_t ZolAbstractArchiveCreator::volumeSize() const {
    return readSetting( mVolumeSize );
}

// Passed on when compressItems writes a new archive to a path. The in-place update and the buffer
// and stream overloads do not hand it to their update call.
void ZolAbstractArchiveCreator::setVolumeSize( std::uint64_t volumeSize ) {
    const auto lock = lockCalls();
    const auto settingsLock = lockSettings();
    mVolumeSize = volumeSize;
}

void ZolAbstractArchiveCreator::setExtraProperty( const tstring& name, const ZolPropVariant& value ) {
    const auto lock = lockCalls();
    // A second value for the same name replaces the first. A change of level or method leaves
    // these properties in place, unlike the dictionary and word sizes.
    mExtraProperties[ name ] = value;
}

// Copies the current settings to an engine handler, which must happen before the update starts. It
// does not take the call lock itself, so the caller must hold it to keep the settings from
// changing between the reads.
void ZolAbstractArchiveCreator::setArchiveProperties( IOutArchive* outArchive ) const {
    // Writing such an archive without the encryption that was asked for would expose its content.
    if ( !password().empty() && !mFormat.hasFeature( ZolFormatFeature::Encryption ) ) {
        throw ZolException( "The archive format cannot be encrypted", make_error_code( ZolError::UnsupportedOperation ) );
    }
    CompressionProperties properties;
    properties.format = &mFormat;
    properties.level = mCompressionLevel;
    properties.method = mCompressionMethod;
    properties.dictionarySize = mDictionarySize;
    properties.wordSize = mWordSize;
    properties.solidMode = mSolidMode;
    properties.threadsCount = mThreadsCount;
    // The password is tested again because clearPassword empties it without touching
    // mCryptHeaders.
    properties.cryptHeaders = mCryptHeaders && !password().empty();
    set_compression_properties( outArchive, properties, mExtraProperties );
}

// Writes a new archive, or updates the one at outFile when an update mode is set and the path
// exists. With a mode set but no such file, it falls through and creates the archive.
void ZolAbstractArchiveCreator::compressItems( const ZolItemsVector& items, const tstring& outFile ) const {
    const auto lock = lockCalls();
    // Runs before the output is touched, so unsuitable items leave an existing file as it was.
    check_items_fit_format( items, mFormat );
    const fs::path outPath{ outFile };
    if ( mUpdateMode != UpdateMode::None && fs::exists( outPath ) ) {
        updateArchiveFile( items, outFile );
        return;
    }
    const ComPtr< IOutArchive > outArchive = library().initOutArchive( mFormat );
    setArchiveProperties( outArchive.get() );
    // The final null says that there is no old archive to take items from; the in-place update
    // passes the opened one there.
    update_archive_file( *this, outArchive.get(), outPath, mVolumeSize, new_item_entries( items ), nullptr );
}

// Called by compressItems with the call lock held and the items already checked. It starts from
// one entry per old item, lets merge_new_items combine these with the new items by the update
// mode, and writes the result over the archive.
void ZolAbstractArchiveCreator::updateArchiveFile( const ZolItemsVector& items, const tstring& archivePath ) const {
    // Taken before the archive is read: a change made meanwhile makes the update fail.
    const OpenedArchive opened = opened_archive( archivePath );
    const ZolInputArchive archive{ *this, archivePath };
    const std::uint32_t count = archive.itemsCount();
    std::vector< UpdateEntry > kept( count );
    std::vector< tstring > paths;
    paths.reserve( count );
    for ( std::uint32_t index = 0; index < count; ++index ) {
        // kept and paths run in parallel: position 2 in both describes old item 2. Skipping an
        // item in one of them would pair later paths with the wrong entries.
        kept[ index ].archiveIndex = index;
        paths.push_back( archive.itemAtIndex( index ).path() );
    }
    // Derived from the opened archive, where a new archive gets its handler from the library;
    // archive must stay alive until the update below has finished.
    const ComPtr< IOutArchive > outArchive = updating_handler( archive );
    setArchiveProperties( outArchive.get() );
    // The updated archive takes the old one's place in the form it had.
    update_archive_in_place( *this,
                             outArchive.get(),
                             opened,
                             merge_new_items( std::move( kept ), paths, items, mUpdateMode ),
                             archive.engineArchive() );
}

void ZolAbstractArchiveCreator::compressItems( const ZolItemsVector& items, std::vector< byte_t >& outBuffer ) const {
    const auto lock = lockCalls();
    check_items_fit_format( items, mFormat );
    const ComPtr< IOutArchive > outArchive = library().initOutArchive( mFormat );
    setArchiveProperties( outArchive.get() );
    const std::vector< UpdateEntry > entries = new_item_entries( items );

    // The archive grows in a local vector, so outBuffer keeps its content if the update throws. It
    // also stays intact while being read, should it be one of the indexed buffers, since those are
    // not copied.
    std::vector< byte_t > archive;
    const auto outStream = make_com< CBufferOutStream >( archive );
    update_archive( *this, outArchive.get(), outStream.get(), entries, nullptr );
    outBuffer = std::move( archive );
}

void ZolAbstractArchiveCreator::compressItems( const ZolItemsVector& items, std::ostream& outStream ) const {
    const auto lock = lockCalls();
    check_items_fit_format( items, mFormat );
    const ComPtr< IOutArchive > outArchive = library().initOutArchive( mFormat );
    setArchiveProperties( outArchive.get() );
    const std::vector< UpdateEntry > entries = new_item_entries( items );

    const auto stream = make_com< CStdOutStream >( outStream );
    // Tested before the update starts, so a refused stream has received no archive data. A Tar
    // archive can go to a pipe, while Zip, 7z and Wim need a stream that can seek.
    if ( !stream->isSeekable() && !writes_front_to_back( mFormat ) ) {
        throw ZolException( "Cannot write the archive: the output stream must be seekable for this format",
                            std::make_error_code( std::errc::invalid_seek ) );
    }
    // Output goes to the caller's stream with no local copy as in the buffer overload, so a
    // failure midway may leave part of an archive there.
    update_archive( *this, outArchive.get(), stream.get(), entries, nullptr );
}

} // namespace zolta
