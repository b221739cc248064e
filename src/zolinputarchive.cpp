/*
 * Opens an archive from a file, a buffer or a stream, then lets callers look up, test and extract
 * its items. Each constructor wraps its input in an engine stream and hands it to openArchive,
 * which keeps the opened engine object, the input's size and the missing volumes for later damage
 * checks. Reading methods lock through lockAccess, while testing and extraction take the handler's
 * lock directly and run a callback object over the chosen indices. An empty index list stands for
 * the whole archive in such a run, so an empty selection must never reach it.
 */
#include "zolta/zolinputarchive.hpp"

#include "internal/archivedamage.hpp"
#include "internal/archiveopencallback.hpp"
#include "internal/bufferextractcallback.hpp"
#include "internal/callbackscope.hpp"
#include "internal/cbufferinstream.hpp"
#include "internal/cfileinstream.hpp"
#include "internal/cmultivolumeinstream.hpp"
#include "internal/com.hpp"
#include "internal/cstdinstream.hpp"
#include "internal/entrycheck.hpp"
#include "internal/extractcallback.hpp"
#include "internal/fileextractcallback.hpp"
#include "internal/hardlinkitem.hpp"
#include "internal/streamextractcallback.hpp"
#include "internal/stringutil.hpp"
#include "internal/volumepath.hpp"
#include "zolta/zolerrorcode.hpp"
#include "zolta/zolexception.hpp"
#include "zolta/zolformat.hpp"
#include "zolta/zoltalibrary.hpp"

#include <algorithm>
#include <string>
#include <system_error>

namespace zolta {

namespace {

// These handlers keep no item name: the archive file's own name stands in for it.
bool format_derives_item_name( const ZolInFormat& format ) {
    return format == ZolFormat::BZip2 || format == ZolFormat::Xz || format == ZolFormat::Lzma ||
           format == ZolFormat::GZip;
}

// Opens one file, or a set of volumes read as one stream, and turns an open failure into an
// exception that names the path. The error is read from the concrete stream class before only the
// IInStream interface is left.
ComPtr< IInStream > open_file_input( const fs::path& path, bool multiVolume ) {
    // The system would open the file named up to the zero byte.
    if ( path.native().find( '\0' ) != tstring::npos ) {
        throw ZolException( "Failed to open the archive file '" + shown_name( path.native() ) +
                                "': a path may not hold a zero byte",
                            make_error_code( ZolError::InvalidArchivePath ),
                            path.string() );
    }
    int error = 0;
    ComPtr< IInStream > stream;
    if ( multiVolume ) {
        auto volumes = make_com< CMultiVolumeInStream >( path );
        error = volumes->openError();
        stream = ComPtr< IInStream >{ volumes.get() };
    } else {
        auto file = make_com< CFileInStream >( path );
        error = file->openError();
        stream = ComPtr< IInStream >{ file.get() };
    }
    // Tested before the general case, which would otherwise report this marker as if it were a
    // system error number.
    if ( error == kNotAFileError ) {
        throw ZolException(
            "Failed to open the archive file: a character device, FIFO or socket cannot be read as an archive",
            make_error_code( ZolError::InvalidArchivePath ),
            path.string() );
    }
    if ( error != 0 ) {
        throw ZolException( "Failed to open the archive file", std::error_code{ error, std::system_category() },
                            path.string() );
    }
    return stream;
}

// Sorts the indices, drops duplicates and refuses any past the end. With 6 items, { 5, 2, 5 }
// becomes { 2, 5 }, while { 2, 6 } throws for 6. An empty list comes back empty.
std::vector< UInt32 > sorted_indices( std::vector< std::uint32_t > indices, std::uint32_t itemsCount ) {
    std::sort( indices.begin(), indices.end() );
    indices.erase( std::unique( indices.begin(), indices.end() ), indices.end() );
    // After sorting, the last index is the largest, so checking it alone covers the whole list.
    if ( !indices.empty() && indices.back() >= itemsCount ) {
        throw ZolException( "Cannot extract the item at the index " + std::to_string( indices.back() ),
                            make_error_code( ZolError::InvalidIndex ) );
    }
    return indices;
}

// Empty when the handler fails to give the property: the caller only looks for faults.
ZolPropVariant engine_archive_property( IInArchive* archive, ZolProperty property ) {
    ZolPropVariant value;
    if ( FAILED( archive->GetArchiveProperty( static_cast< PROPID >( property ), &value ) ) ) {
        return {};
    }
    return value;
}

// The stream's size, its position left as it was; none when the stream cannot tell. Handlers
// count the archive's offset and size from the stream's start.
std::optional< std::uint64_t > stream_size( IInStream* stream ) noexcept {
    UInt64 position = 0;
    UInt64 end = 0;
    // The order matters: the current position is saved first, then the end is read, then the saved
    // position is restored. A failure to restore also gives no size.
    if ( stream->Seek( 0, STREAM_SEEK_CUR, &position ) != S_OK || stream->Seek( 0, STREAM_SEEK_END, &end ) != S_OK ||
         stream->Seek( static_cast< Int64 >( position ), STREAM_SEEK_SET, nullptr ) != S_OK ) {
        return std::nullopt;
    }
    return end;
}

// A size or offset the engine gives: empty, or negative, counts as none.
std::uint64_t unsigned_value( const ZolPropVariant& value ) {
    if ( value.isUInt64() ) {
        return value.getUInt64();
    }
    if ( value.isUInt32() ) {
        return value.getUInt32();
    }
    if ( value.isInt64() && value.getInt64() > 0 ) {
        return static_cast< std::uint64_t >( value.getInt64() );
    }
    return 0;
}

// The Tar handler takes any input that begins with zero blocks for an empty tar when its name
// ends in ".tar", as the stand-in name of a buffer or stream does. Without a file name to vouch
// for it, an empty tar must be nothing but those blocks (an ISO image, say, begins with zeros).
bool is_unvouched_empty_tar( IInArchive* archive,
                             const ZolInFormat& format,
                             const tstring& archivePath,
                             const std::optional< std::uint64_t >& inputSize ) {
    UInt32 count = 0;
    // An empty archive path marks a buffer or stream input. Without a known input size nothing can
    // be compared, so the archive is accepted.
    if ( format != ZolFormat::Tar || !archivePath.empty() || !inputSize ||
         archive->GetNumberOfItems( &count ) != S_OK || count != 0 ) {
        return false;
    }
    // An empty tar whose blocks take 1024 bytes of a 32768-byte input leaves data unexplained, so
    // it is refused. If the two sizes are equal, it stands.
    return unsigned_value( engine_archive_property( archive, ZolProperty::PhySize ) ) < *inputSize;
}

// Builds the exception and leaves the throw to the caller. The index is appended directly, so the
// message must end with a space.
ZolException invalid_index( const char* message, std::uint32_t index ) {
    return ZolException( message + std::to_string( index ), make_error_code( ZolError::InvalidIndex ) );
}

// The caller holds the lock.
std::uint32_t engine_items_count( IInArchive* archive ) {
    UInt32 count = 0;
    const HRESULT result = archive->GetNumberOfItems( &count );
    if ( result != S_OK ) {
        throw ZolException( "Could not retrieve the number of items in the archive", make_hresult_code( result ) );
    }
    return count;
}

} // namespace

ZolInputArchive::ConstIterator::ConstIterator( std::uint32_t itemIndex, const ZolInputArchive& archive ) noexcept
    : mItemOffset{ itemIndex, &archive } {}

ZolInputArchive::ConstIterator& ZolInputArchive::ConstIterator::operator++() noexcept {
    ++mItemOffset;
    return *this;
}

ZolInputArchive::ConstIterator ZolInputArchive::ConstIterator::operator++( int ) noexcept {
    ConstIterator previous{ *this };
    ++mItemOffset;
    return previous;
}

// Equality is that of the held item offsets, which is how a loop recognises the end position.
bool ZolInputArchive::ConstIterator::operator==( const ConstIterator& other ) const noexcept {
    return mItemOffset == other.mItemOffset;
}

bool ZolInputArchive::ConstIterator::operator!=( const ConstIterator& other ) const noexcept {
    return !( *this == other );
}

ZolInputArchive::ConstIterator::reference ZolInputArchive::ConstIterator::operator*() const noexcept {
    return mItemOffset;
}

// Points into the iterator itself, so the result changes with the next increment and dies with the
// iterator.
ZolInputArchive::ConstIterator::pointer ZolInputArchive::ConstIterator::operator->() const noexcept {
    return &mItemOffset;
}

ZolInputArchive::ZolInputArchive( const ZolAbstractArchiveHandler& handler,
                                  const tstring& inFile,
                                  ArchiveStartOffset startOffset )
    : mHandler{ handler }, mInArchive{ nullptr }, mArchivePath{ inFile }, mIsMultiVolumeInput{ false } {
    // The Split format reads volumes through its own handler, so its first volume is opened as a
    // plain file. For other formats, a first-volume path selects the stream that joins the
    // volumes.
    mIsMultiVolumeInput = handler.format() != ZolFormat::Split && is_first_volume_path( inFile );
    const auto inStream = open_file_input( fs::path{ inFile }, mIsMultiVolumeInput );
    openArchive( inStream.get(), startOffset );
}

ZolInputArchive::ZolInputArchive( const ZolAbstractArchiveHandler& handler,
                                  const std::vector< byte_t >& inBuffer,
                                  ArchiveStartOffset startOffset )
    : mHandler{ handler }, mInArchive{ nullptr }, mIsMultiVolumeInput{ false } {
    // No path is set for a buffer, so mArchivePath stays empty: errors then name no file, and an
    // empty tar has to pass the stricter check.
    const auto inStream = make_com< CBufferInStream >( inBuffer );
    openArchive( inStream.get(), startOffset );
}

ZolInputArchive::ZolInputArchive( const ZolAbstractArchiveHandler& handler,
                                  std::istream& inStream,
                                  ArchiveStartOffset startOffset )
    : mHandler{ handler }, mInArchive{ nullptr }, mIsMultiVolumeInput{ false } {
    const auto stream = make_com< CStdInStream >( inStream );
    openArchive( stream.get(), startOffset );
}

// Closes before giving up the reference, since the release may destroy the handler object.
void ZolInputArchive::EngineArchiveRelease::operator()( IInArchive* archive ) const noexcept {
    archive->Close();
    archive->Release();
}

ZolInputArchive::~ZolInputArchive() = default;

// Opens the engine archive and commits it to the members only on success. On failure mInArchive
// stays null and the local pointer drops the engine object.
void ZolInputArchive::openArchive( IInStream* inStream, ArchiveStartOffset startOffset ) {
    const auto lock = mHandler.lockCalls();
    auto engineArchive = mHandler.library().initInArchive( mHandler.format() );
    const auto openCallback = make_com< ArchiveOpenCallback >( mHandler, fs::path{ mArchivePath } );
    const UInt64 archiveStart = 0;
    // A pointer to zero restricts the archive to the very start of the input. A null pointer sets
    // no such limit, so the engine may search further on for a start.
    const UInt64* maxCheckStartPosition = startOffset == ArchiveStartOffset::FileStart ? &archiveStart : nullptr;
    const std::optional< std::uint64_t > inputSize = stream_size( inStream );
    // S_FALSE means "not an archive of this format": anything but S_OK is a failure.
    HRESULT result = engineArchive->Open( inStream, maxCheckStartPosition, openCallback.get() );
    if ( result == S_OK && is_unvouched_empty_tar( engineArchive.get(), mHandler.format(), mArchivePath, inputSize ) ) {
        result = S_FALSE;
    }
    if ( result != S_OK ) {
        engineArchive->Close();
        // An exception kept from the password request is the real cause, so it is rethrown in
        // place of the engine's result code. If a password was merely asked for, the failure is
        // reported as an encrypted archive.
        if ( openCallback->passwordError() ) {
            std::rethrow_exception( openCallback->passwordError() );
        }
        const std::error_code code = openCallback->passwordWasAsked()
                                     ? make_error_code( OperationResult::OpenErrorEncrypted )
                                     : make_hresult_code( result );
        if ( mArchivePath.empty() ) {
            throw ZolException( "Could not open the archive", code );
        }
        throw ZolException( "Could not open the archive", code, mArchivePath );
    }
    // Ownership moves here without a release in between. From now on EngineArchiveRelease closes
    // the archive.
    mInArchive.reset( engineArchive.detach() );
    // With further volumes open, the size of this one stream does not tell where the archive ends.
    // The size then stays unset and endsPastInput answers false.
    if ( !openCallback->openedFurtherVolumes() ) {
        mInputSize = inputSize;
    }
    // The split handler finds the last volume by asking for the one after it.
    if ( mHandler.format() != ZolFormat::Split ) {
        // For Split, the request for a volume after the last is normal, so recording it would make
        // a complete set look damaged.
        mMissingVolumes = openCallback->missingVolumes();
    }
}

// Gives an empty lock inside a callback running for this archive, and the handler's lock
// otherwise. The mutex is recursive, so methods here may nest their locks on one thread, but any
// other thread would wait until the holder is done.
std::unique_lock< std::recursive_mutex > ZolInputArchive::lockAccess() const {
    if ( CallbackScope::isInside( *this ) ) {
        return {};
    }
    return mHandler.lockCalls();
}

// Tells whether some item goes on in a volume after the input. Only an archive that calls itself a
// volume is scanned, and the scan stops at the first split item.
bool ZolInputArchive::continuesPastInput() const {
    const ZolPropVariant isVolume = engine_archive_property( mInArchive.get(), ZolProperty::IsVolume );
    if ( !isVolume.isBool() || !isVolume.getBool() ) {
        return false;
    }
    const std::uint32_t count = itemsCount();
    for ( std::uint32_t index = 0; index < count; ++index ) {
        const ZolPropVariant splitAfter = itemProperty( index, ZolProperty::SplitAfter );
        if ( splitAfter.isBool() && splitAfter.getBool() ) {
            return true;
        }
    }
    return false;
}

// Tells whether the archive claims more bytes than the input has. With an input of 1000, an offset
// of 200 and a physical size of 900, only 800 bytes remain, so the answer is true.
bool ZolInputArchive::endsPastInput() const {
    if ( !mInputSize ) {
        return false;
    }
    const std::uint64_t physicalSize = unsigned_value( engine_archive_property( mInArchive.get(), ZolProperty::PhySize ) );
    const std::uint64_t offset = unsigned_value( engine_archive_property( mInArchive.get(), ZolProperty::Offset ) );
    // The offset is compared first so that the subtraction cannot wrap below zero. Adding offset
    // and physical size instead could overflow on a corrupt header.
    return offset > *mInputSize || physicalSize > *mInputSize - offset;
}

// Collects the engine's error flags and message, the missing volumes and the size checks, then
// leaves the verdict to throw_if_damaged. Properties of an unexpected type count as no error.
void ZolInputArchive::throwIfDamaged( const FailedFiles& lostItems ) const {
    ArchiveDamage damage;
    const ZolPropVariant errorFlags = engine_archive_property( mInArchive.get(), ZolProperty::ErrorFlags );
    damage.errorFlags = errorFlags.isUInt32() ? errorFlags.getUInt32() : 0;
    const ZolPropVariant engineError = engine_archive_property( mInArchive.get(), ZolProperty::Error );
    damage.engineError = engineError.isString() ? engineError.getString() : tstring{};
    damage.missingVolumes = mMissingVolumes;
    damage.endsPastInput = endsPastInput();
    // The item scan may read a property of every item, so it runs only when neither missing
    // volumes nor an engine message already explain the damage.
    if ( damage.missingVolumes.empty() && damage.engineError.empty() ) {
        damage.continuesPastInput = continuesPastInput();
    }
    throw_if_damaged( damage, mArchivePath, lostItems );
}

const tstring& ZolInputArchive::archivePath() const& noexcept {
    return mArchivePath;
}

const ZolAbstractArchiveHandler& ZolInputArchive::handler() const& noexcept {
    return mHandler;
}

// The archive object keeps ownership: the pointer must not be released by the caller or used after
// this object is gone.
IInArchive* ZolInputArchive::engineArchive() const& noexcept {
    return mInArchive.get();
}

std::uint32_t ZolInputArchive::itemsCount() const {
    const auto lock = lockAccess();
    return engine_items_count( mInArchive.get() );
}

// Throws when the engine fails, unlike engine_archive_property, which turns the same failure into
// an empty value.
ZolPropVariant ZolInputArchive::archiveProperty( ZolProperty property ) const {
    const auto lock = lockAccess();
    ZolPropVariant value;
    const HRESULT result = mInArchive->GetArchiveProperty( static_cast< PROPID >( property ), &value );
    if ( FAILED( result ) ) {
        throw ZolException( "Could not retrieve archive property", make_hresult_code( result ) );
    }
    return value;
}

// Reads one property, and for formats without item names makes up a missing path from the
// archive's file name. With volumes, "notes.txt.gz.001" first becomes "notes.txt.gz" and then
// "notes.txt".
ZolPropVariant ZolInputArchive::itemProperty( std::uint32_t index, ZolProperty property ) const {
    const auto lock = lockAccess();
    // The engine's handlers read their item tables unchecked. Checked under the lock already
    // held: items are read one property at a time, and a second lock would cost as much again.
    if ( index >= engine_items_count( mInArchive.get() ) ) {
        throw invalid_index( "Cannot get a property of the item at the index ", index );
    }
    ZolPropVariant value;
    const HRESULT result = mInArchive->GetProperty( index, static_cast< PROPID >( property ), &value );
    if ( FAILED( result ) ) {
        throw ZolException( "Could not retrieve property for item at the index " + std::to_string( index ),
                            make_hresult_code( result ) );
    }
    if ( property == ZolProperty::Path && value.isEmpty() && !mArchivePath.empty() &&
         format_derives_item_name( mHandler.format() ) &&
         itemProperty( index, ZolProperty::Name ).isEmpty() ) {
        // The archive's file name without its last extension (and without ".001" for volumes).
        fs::path archiveName = fs::path{ mArchivePath }.filename();
        if ( mIsMultiVolumeInput ) {
            archiveName = archiveName.stem();
        }
        const tstring itemName = archiveName.stem().string();
        if ( !itemName.empty() ) {
            value = ZolPropVariant{ to_engine_string( itemName ) };
        }
    }
    return value;
}

// Valid indices run from 0 to the count less one: with 3 items, 3 is refused. An empty archive
// refuses every index.
void ZolInputArchive::checkIndex( std::uint32_t index, const char* message ) const {
    if ( index >= itemsCount() ) {
        throw invalid_index( message, index );
    }
}

// The item keeps a pointer to this archive, so it must not outlive it.
ZolArchiveItemOffset ZolInputArchive::itemAtIndex( std::uint32_t index ) const& {
    checkIndex( index, "Cannot get the item at the index " );
    return ZolArchiveItemOffset{ index, this };
}

// A handler that gives no folder property has its item treated as a file.
bool ZolInputArchive::isItemFolder( std::uint32_t index ) const {
    const ZolPropVariant value = itemProperty( index, ZolProperty::IsDir );
    return !value.isEmpty() && value.getBool();
}

bool ZolInputArchive::isItemEncrypted( std::uint32_t index ) const {
    const ZolPropVariant value = itemProperty( index, ZolProperty::Encrypted );
    return value.isBool() && value.getBool();
}

void ZolInputArchive::test() const {
    const auto lock = mHandler.lockCalls();
    // Damage found at opening is reported before the time is spent on decoding the items.
    throwIfDamaged();
    make_com< ExtractCallback >( *this )->run( {}, true );
}

void ZolInputArchive::testItem( std::uint32_t index ) const {
    const auto lock = mHandler.lockCalls();
    // Checked here so that a bad index is reported as such, ahead of any damage to the archive.
    checkIndex( index, "Cannot test item at the index " );
    throwIfDamaged();
    make_com< ExtractCallback >( *this )->run( { index }, true );
}

// Shared by the two folder overloads, which already hold the lock. An empty index list extracts
// everything.
void ZolInputArchive::extractToFolder( const std::vector< std::uint32_t >& indices, const tstring& outDir ) const {
    check_target_path( outDir );
    try {
        make_com< FileExtractCallback >( *this, outDir )->run( indices, false );
    } catch ( const ZolException& failure ) {
        // Items lost to an archive cut short: the damage is the cause to report. A failure that
        // names no item (a stop, an output folder that cannot be made) stands as it is.
        if ( !failure.failedFiles().empty() ) {
            // Throws the damage error with the lost items attached. If no damage is found it
            // returns, and the original failure is rethrown below.
            throwIfDamaged( failure.failedFiles() );
        }
        throw;
    }
    // Checked after extraction, so the items that can still be read are on disk before the damage
    // is reported.
    throwIfDamaged();
}

void ZolInputArchive::extractTo( const tstring& outDir ) const {
    const auto lock = mHandler.lockCalls();
    extractToFolder( {}, outDir );
}

void ZolInputArchive::extractTo( const tstring& outDir, std::vector< std::uint32_t > indices ) const {
    const auto lock = mHandler.lockCalls();
    const auto sortedIndices = sorted_indices( std::move( indices ), itemsCount() );
    // An empty selection means nothing to do. Passed on, it would extract the whole archive.
    if ( sortedIndices.empty() ) {
        return;
    }
    extractToFolder( sortedIndices, outDir );
}

void ZolInputArchive::extractTo( std::vector< byte_t >& outBuffer, std::uint32_t index ) const {
    const auto lock = mHandler.lockCalls();
    sorted_indices( { index }, itemsCount() ); // refuses an index past the end
    if ( isItemFolder( index ) ) {
        throw ZolException( "Cannot extract a folder into a buffer", make_error_code( ZolError::ItemIsAFolder ) );
    }
    // Checked before the run, so a damaged archive throws without the buffer callback being
    // created.
    throwIfDamaged();
    make_com< BufferExtractCallback >( *this, outBuffer )->run( { data_item_index( *this, index ) }, false );
}

void ZolInputArchive::extractTo( std::map< tstring, std::vector< byte_t > >& outBuffers ) const {
    const auto lock = mHandler.lockCalls();
    // Unlike extraction to a folder, damage stops this before any item is decoded into the map.
    throwIfDamaged();
    make_com< BufferExtractCallback >( *this, outBuffers )->run( {}, false );
}

void ZolInputArchive::extractTo( std::ostream& outStream, std::uint32_t index ) const {
    const auto lock = mHandler.lockCalls();
    sorted_indices( { index }, itemsCount() ); // refuses an index past the end
    // A folder has no data to write, so it is refused before the damage check and before the
    // stream is handed to a callback.
    if ( isItemFolder( index ) ) {
        throw ZolException( "Cannot extract a folder into a stream", make_error_code( ZolError::ItemIsAFolder ) );
    }
    throwIfDamaged();
    make_com< StreamExtractCallback >( *this, outStream )->run( { data_item_index( *this, index ) }, false );
}

// Walks the items in index order and returns the first with exactly this path, or the end
// position. The lock spans the whole walk, and each step reads a path from the engine, so the cost
// grows with the item count.
ZolInputArchive::ConstIterator ZolInputArchive::find( const tstring& path ) const& {
    const auto lock = lockAccess();
    return std::find_if( cbegin(), cend(), [ &path ]( const ZolArchiveItemOffset& item ) { return item.path() == path; } );
}

bool ZolInputArchive::contains( const tstring& path ) const {
    // Held over both the search and the end position it is compared with. The nested calls lock
    // again, which the recursive mutex allows.
    const auto lock = lockAccess();
    return find( path ) != cend();
}

ZolInputArchive::ConstIterator ZolInputArchive::begin() const& noexcept {
    return cbegin();
}

ZolInputArchive::ConstIterator ZolInputArchive::end() const& {
    return cend();
}

// Needs no engine call, so it cannot throw. In an empty archive it equals the end position, as
// both hold index 0.
ZolInputArchive::ConstIterator ZolInputArchive::cbegin() const& noexcept {
    return ConstIterator{ 0, *this };
}

// The end is one past the last index and must not be dereferenced. Each call asks the engine for
// the count, which takes the lock and may throw, so this is not noexcept.
ZolInputArchive::ConstIterator ZolInputArchive::cend() const& {
    return ConstIterator{ itemsCount(), *this };
}

} // namespace zolta
