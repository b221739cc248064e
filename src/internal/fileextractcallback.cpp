#include "internal/fileextractcallback.hpp"

#include "internal/dateutil.hpp"
#include "internal/fsutil.hpp"
#include "internal/hardlinkitem.hpp"
#include "zolta/zolarchiveitemoffset.hpp"
#include "zolta/zolerrorcode.hpp"
#include "zolta/zolexception.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolta {

namespace {

constexpr std::uint32_t kPosixModeFlag = FILE_ATTRIBUTE_UNIX_EXTENSION;
constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kOwnerFolderBits = 0700;

// The "Umask:" line of the process's status (Linux 4.7 and later): read without changing it.
bool umask_from_status( mode_t& bits ) noexcept {
    const FileDescriptor status{ ::open( "/proc/self/status", O_RDONLY | O_CLOEXEC ) };
    char text[ 4096 ];
    const ssize_t count = status.isValid() ? ::read( status.get(), text, sizeof( text ) - 1 ) : -1;
    if ( count <= 0 ) {
        return false;
    }
    text[ count ] = '\0';
    const char* const line = std::strstr( text, "\nUmask:" );
    if ( line == nullptr ) {
        return false;
    }
    const char* const digits = line + std::strlen( "\nUmask:" );
    char* end = nullptr;
    const unsigned long value = std::strtoul( digits, &end, 8 );
    if ( end == digits ) {
        return false;
    }
    bits = static_cast< mode_t >( value ) & kPermissionBits;
    return true;
}

// Setting the umask to read it would hand a moment's 0 to files that other threads make; only
// without the status line is it read so, once, while the program is loaded.
mode_t umask_at_load() noexcept {
    mode_t bits = 0;
    if ( umask_from_status( bits ) ) {
        return bits;
    }
    bits = ::umask( 0 );
    ::umask( bits );
    return bits;
}

const mode_t kUmaskAtLoad = umask_at_load();

mode_t current_umask() noexcept {
    mode_t bits = 0;
    return umask_from_status( bits ) ? bits : kUmaskAtLoad;
}

bool is_base_itself( const fs::path& relativePath ) {
    return relativePath.empty() || relativePath.native() == ".";
}

// The path below the base directory ("." for the base itself), from its text where the path
// starts with the base's; the builder's paths are lexically normal, so the two agree.
fs::path relative_to( const fs::path& path, const fs::path& base ) {
    const tstring& text = path.native();
    const tstring& baseText = base.native();
    if ( text.compare( 0, baseText.size(), baseText ) != 0 ) {
        return path.lexically_relative( base );
    }
    std::size_t start = baseText.size();
    if ( start < text.size() && !baseText.empty() && baseText.back() != '/' ) {
        if ( text[ start ] != '/' ) {
            return path.lexically_relative( base );
        }
        ++start;
    }
    return start < text.size() ? fs::path{ text.substr( start ) } : fs::path{ "." };
}

// The number of separators; the deeper of two normal relative paths has more.
std::ptrdiff_t depth_of( const fs::path& relativePath ) {
    return std::count( relativePath.native().begin(), relativePath.native().end(), '/' );
}

timespec time_or_omit( const ZolPropVariant& time ) {
    if ( time.isFileTime() ) {
        return filetime_to_timespec( time.getFileTime() );
    }
    timespec omitted{};
    omitted.tv_nsec = UTIME_OMIT;
    return omitted;
}

// Without an access time of its own an entry gets its modification time.
timespec access_time_or_omit( const ZolPropVariant& accessTime, const ZolPropVariant& writeTime ) {
    return time_or_omit( accessTime.isFileTime() ? accessTime : writeTime );
}

[[noreturn]] void throw_write_error( const char* message, int error, const fs::path& path ) {
    throw ZolException( message, std::error_code{ error, std::system_category() }, path.string() );
}

// The failure's own message, without the ": " and code message that what() adds.
tstring message_of( const ZolException& failure ) {
    const tstring text = failure.what();
    const tstring suffix = ": " + failure.code().message();
    if ( text.size() >= suffix.size() && text.compare( text.size() - suffix.size(), suffix.size(), suffix ) == 0 ) {
        return text.substr( 0, text.size() - suffix.size() );
    }
    return text;
}

} // namespace

mode_t restored_mode( std::uint32_t attributes, bool isDir, mode_t umaskBits ) noexcept {
    mode_t mode = isDir ? 0777 : 0666;
    if ( ( attributes & kPosixModeFlag ) != 0 ) {
        mode = static_cast< mode_t >( attributes >> 16U ) & kPermissionBits;
    } else if ( ( attributes & FILE_ATTRIBUTE_READONLY ) != 0 ) {
        mode &= ~static_cast< mode_t >( 0222 );
    }
    mode &= ~umaskBits & kPermissionBits;
    return isDir ? mode | kOwnerFolderBits : mode;
}

FileExtractCallback::FileExtractCallback( const ZolInputArchive& archive, const tstring& outDir )
    : ExtractCallback{ archive },
      mBuilder{ outDir },
      mBaseDirectory{ without_trailing_separator( mBuilder.basePath() ) },
      mOutputDirectory{ mBaseDirectory },
      mUmask{ current_umask() },
      mKeepFolders{ settings().retainFolderStructure },
      mCurrentIndex{ 0 },
      mCurrentFailed{ false },
      mCurrentIsSymlink{ false } {}

fs::path FileExtractCallback::relativeOutputPath( const fs::path& itemPath ) const {
    return relative_to( mBuilder.buildPath( mKeepFolders ? itemPath : itemPath.filename() ), mBaseDirectory );
}

fs::path FileExtractCallback::relativeOutputPath( const ZolArchiveItemOffset& item, const tstring& path ) const {
    const fs::path itemPath = mKeepFolders ? fs::path{ path } : fs::path{ item.name() };
    if ( itemPath.empty() ) {
        throw ZolException( "Cannot extract the item at the index " + std::to_string( item.index() ),
                            make_error_code( ZolError::InvalidItemPath ) );
    }
    return relativeOutputPath( itemPath );
}

FileExtractCallback::ItemMetadata FileExtractCallback::metadataOf( const ZolArchiveItemOffset& item, tstring itemPath,
                                                                   fs::path relativePath ) const {
    ItemMetadata metadata;
    metadata.itemPath = std::move( itemPath );
    metadata.relativePath = std::move( relativePath );
    metadata.attributes = item.attributes();
    if ( ( metadata.attributes & kPosixModeFlag ) == 0 ) {
        // Some formats (tar) keep the POSIX mode apart from the attribute word.
        const ZolPropVariant posixMode = item.itemProperty( ZolProperty::PosixAttrib );
        if ( posixMode.isUInt32() ) {
            metadata.attributes |= kPosixModeFlag | ( posixMode.getUInt32() << 16U );
        }
    }
    metadata.accessTime = item.itemProperty( ZolProperty::ATime );
    metadata.writeTime = item.itemProperty( ZolProperty::MTime );
    return metadata;
}

void FileExtractCallback::beginItem( UInt32 index ) {
    // Also for an item asked for in test mode, as the rest of an unreadable block is.
    mCurrentIndex = index;
    mCurrentFailed = false;
}

void FileExtractCallback::markReached() {
    if ( mReached.empty() ) {
        mReached.resize( inputArchive().itemsCount(), false );
    }
    if ( mCurrentIndex < mReached.size() ) {
        mReached[ mCurrentIndex ] = true;
    }
}

void FileExtractCallback::nameUnreachedItems() {
    const std::error_code code = engineResult() != S_OK ? make_hresult_code( engineResult() )
                                                        : make_error_code( OperationResult::Unavailable );
    const auto nameUnlessReached = [ this, &code ]( UInt32 index ) {
        if ( index < mReached.size() && mReached[ index ] ) {
            return;
        }
        const tstring itemPath = ZolArchiveItemOffset{ index, &inputArchive() }.path();
        recordFailure( itemPath, ZolException( "The extraction ended before the item '" + itemPath + "'", code, itemPath ) );
    };
    const std::vector< UInt32 >& indices = requestedIndices();
    if ( !indices.empty() ) {
        std::for_each( indices.begin(), indices.end(), nameUnlessReached );
        return;
    }
    const UInt32 count = inputArchive().itemsCount();
    for ( UInt32 index = 0; index < count; ++index ) {
        nameUnlessReached( index );
    }
}

ComPtr< ISequentialOutStream > FileExtractCallback::itemStream( UInt32 index ) {
    try {
        ComPtr< ISequentialOutStream > stream = openItem( index );
        if ( !stream ) {
            markReached(); // done with, or left out on purpose; the engine may report nothing more
        }
        return stream;
    } catch ( const ZolException& failure ) {
        // The engine is given nowhere to write the item and goes on with the next one.
        recordFailure( ZolArchiveItemOffset{ index, &inputArchive() }.path(), failure );
        mCurrentFailed = true;
        markReached();
        return {};
    }
}

ComPtr< ISequentialOutStream > FileExtractCallback::openItem( UInt32 index ) {
    const ZolArchiveItemOffset item{ index, &inputArchive() };
    const bool isDir = item.isDir();
    if ( isDir && !mKeepFolders ) {
        return {};
    }
    tstring itemPath = item.path();
    fs::path relativePath = relativeOutputPath( item, itemPath );
    const fs::path link = placeholderAbove( relativePath );
    if ( !link.empty() ) {
        throw ZolException( "Cannot extract the item '" + itemPath + "' through the symbolic link '" + link.string() + "'",
                            make_error_code( ZolError::ItemPathOutsideOutputDirectory ),
                            itemPath );
    }
    if ( isDir ) {
        if ( !is_base_itself( relativePath ) ) {
            removeOwnFile( relativePath );
            mOutputDirectory.openDirectory( relativePath, true );
            mFolders.push_back( metadataOf( item, std::move( itemPath ), std::move( relativePath ) ) );
        }
        return {};
    }
    const fs::path fileName = relativePath.filename();
    if ( is_base_itself( relativePath ) || fileName.empty() ) {
        throw ZolException( "Invalid item path", make_error_code( ZolError::InvalidItemPath ), itemPath );
    }
    DirectoryHandle parent = mOutputDirectory.openDirectory( relativePath.parent_path(), true );
    if ( settings().overwriteMode == OverwriteMode::Skip &&
         OutputDirectory::entryExists( *parent, fileName ) ) {
        return {};
    }
    forgetEntry( relativePath );
    const ZolPropVariant hardLink = item.itemProperty( ZolProperty::HardLink );
    if ( hardLink.isString() && !hardLink.getString().empty() ) {
        restoreHardLink( *parent, relativePath, itemPath, hardLink.getString() );
        return {};
    }
    // A file already there stays until the new one is complete.
    FileDescriptor file = mOutputDirectory.createItemFile( *parent, fileName, relativePath, mCurrentTemporaryName );
    mCurrentParent = std::move( parent );
    mCurrentItem = metadataOf( item, std::move( itemPath ), std::move( relativePath ) );
    mCurrentIsSymlink = item.isSymLink();
    const ZolPropVariant linkTarget = item.itemProperty( ZolProperty::SymLink );
    mCurrentLinkTarget = linkTarget.isString() ? linkTarget.getString() : tstring{};
    mCurrentFile = make_com< CFileOutStream >( std::move( file ), CFileOutStream::WriteFailures::KeepAndDrop );
    return ComPtr< ISequentialOutStream >{ mCurrentFile.get() };
}

fs::path FileExtractCallback::placeholderAbove( const fs::path& relativePath ) const {
    if ( mPlaceholderPaths.empty() ) {
        return {};
    }
    fs::path folder;
    for ( auto component = relativePath.begin(); component != relativePath.end(); ++component ) {
        if ( std::next( component ) == relativePath.end() ) {
            break;
        }
        folder /= *component;
        if ( mPlaceholderPaths.count( folder.native() ) != 0 ) {
            return folder;
        }
    }
    return {};
}

bool FileExtractCallback::passesThroughPlaceholder( const fs::path& folder, const fs::path& target ) const {
    // Walked from the base itself, so that a step out of it and back in is seen as well.
    fs::path walked = mBaseDirectory / folder;
    for ( auto component = target.begin(); component != target.end(); ++component ) {
        if ( std::next( component ) == target.end() ) {
            break;
        }
        walked /= *component;
        const fs::path place = relative_to( without_trailing_separator( walked.lexically_normal() ), mBaseDirectory );
        if ( mPlaceholderPaths.count( place.native() ) != 0 ) {
            return true;
        }
    }
    return false;
}

void FileExtractCallback::forgetEntry( const fs::path& relativePath ) {
    mExtractedFiles.erase( relativePath.native() );
    mLinkItemPaths.erase( relativePath.native() );
    if ( mPlaceholderPaths.erase( relativePath.native() ) != 0 ) {
        const auto isAtPath = [ &relativePath ]( const ItemMetadata& placeholder ) {
            return placeholder.relativePath == relativePath;
        };
        mPlaceholders.erase( std::remove_if( mPlaceholders.begin(), mPlaceholders.end(), isAtPath ), mPlaceholders.end() );
    }
}

void FileExtractCallback::removeOwnFile( const fs::path& relativePath ) {
    if ( mPlaceholderPaths.count( relativePath.native() ) == 0 && !mExtractedFiles.contains( relativePath.native() ) ) {
        return;
    }
    const DirectoryHandle parent = mOutputDirectory.openDirectory( relativePath.parent_path(), true );
    OutputDirectory::removeEntry( *parent, relativePath.filename() );
    forgetEntry( relativePath );
}

void FileExtractCallback::restoreHardLink( const FileDescriptor& parent, const fs::path& relativePath,
                                           const tstring& itemPath, const tstring& target ) {
    fs::path targetPath;
    try {
        targetPath = relativeOutputPath( fs::path{ normal_item_path( target ) } );
    } catch ( const ZolException& exception ) {
        recordFailure( itemPath, ZolException( "Cannot extract the hard link '" + itemPath + "' to '" + target + "'",
                                               exception.code(), itemPath ) );
        return;
    }
    // Only a file of this extraction: anything else may be, or lead to, a file outside.
    if ( !mExtractedFiles.contains( targetPath.native() ) ) {
        recordFailure( itemPath, unlinkableTarget( targetPath, itemPath, target ) );
        return;
    }
    const DirectoryHandle targetParent = mOutputDirectory.openDirectory( targetPath.parent_path(), false );
    mOutputDirectory.createHardLink( *targetParent, targetPath.filename(), parent, relativePath.filename(), relativePath );
    mExtractedFiles.insert( relativePath.native() );
}

ZolException FileExtractCallback::unlinkableTarget( const fs::path& targetPath, const tstring& itemPath,
                                                    const tstring& target ) {
    if ( !archiveHolds( targetPath ) ) {
        return missing_link_target( itemPath, target );
    }
    const tstring refusal = "Cannot extract the hard link '" + itemPath + "': its target '" + target + "'";
    if ( mPlaceholderPaths.count( targetPath.native() ) != 0 ) {
        // Linked to the link itself, it would point elsewhere from the hard link's folder.
        return ZolException( refusal + " is a symbolic link", make_error_code( ZolError::UnsupportedOperation ), itemPath );
    }
    return ZolException( refusal + " was not extracted before it", make_error_code( OperationResult::Unavailable ),
                         itemPath );
}

bool FileExtractCallback::archiveHolds( const fs::path& relativePath ) {
    if ( mArchivePaths.empty() ) {
        for ( const auto& item : inputArchive() ) {
            try {
                mArchivePaths.insert( relativeOutputPath( item, item.path() ).native() );
            } catch ( const ZolException& ) {
                // An item refused for its path is no target either.
            }
        }
    }
    return mArchivePaths.count( relativePath.native() ) != 0;
}

void FileExtractCallback::writeLinkTarget() {
    // Some handlers keep the target as a property and give the link no data.
    struct stat status {};
    if ( mCurrentLinkTarget.empty() || ::fstat( mCurrentFile->descriptor(), &status ) != 0 || status.st_size != 0 ) {
        return;
    }
    UInt32 written = 0;
    const HRESULT result = mCurrentFile->Write( mCurrentLinkTarget.data(),
                                                static_cast< UInt32 >( mCurrentLinkTarget.size() ), &written );
    if ( result != S_OK ) {
        throw_write_error( "Cannot write the file", errno_from_hresult( result ), mCurrentItem.relativePath );
    }
}

void FileExtractCallback::applyMetadata( int descriptor, const ItemMetadata& metadata, bool isDir ) const {
    // Every entry is made private; this is where it gets its mode. The read-only attribute
    // means nothing for a Windows folder: only a POSIX mode counts there.
    const bool hasPosixMode = ( metadata.attributes & kPosixModeFlag ) != 0;
    const std::uint32_t attributes = isDir && !hasPosixMode ? 0 : metadata.attributes;
    if ( ::fchmod( descriptor, restored_mode( attributes, isDir, mUmask ) ) != 0 ) {
        throw_write_error( "Cannot set the attributes of the file", errno, metadata.relativePath );
    }
    const timespec times[ 2 ] = { access_time_or_omit( metadata.accessTime, metadata.writeTime ),
                                  time_or_omit( metadata.writeTime ) };
    if ( ::futimens( descriptor, times ) != 0 ) {
        throw_write_error( "Cannot set the times of the file", errno, metadata.relativePath );
    }
}

bool FileExtractCallback::failsItemsWithoutPassword() const noexcept {
    return true;
}

void FileExtractCallback::finishItem( bool succeeded ) {
    markReached();
    if ( !mCurrentFile ) {
        return;
    }
    if ( !succeeded ) {
        discardCurrentFile();
        return;
    }
    try {
        completeCurrentFile();
    } catch ( const ZolException& failure ) {
        recordFailure( mCurrentItem.itemPath, failure );
        mCurrentFailed = true;
    }
}

void FileExtractCallback::completeCurrentFile() {
    try {
        if ( const int writeError = mCurrentFile->writeError(); writeError != 0 ) {
            throw_write_error( "Cannot write the file", writeError, mCurrentItem.relativePath );
        }
        if ( mCurrentIsSymlink ) {
            writeLinkTarget();
        } else {
            applyMetadata( mCurrentFile->descriptor(), mCurrentItem, false );
        }
        const int closeError = mCurrentFile->close();
        if ( closeError != 0 ) {
            throw_write_error( "Cannot write the file", closeError, mCurrentItem.relativePath );
        }
        if ( !mCurrentTemporaryName.empty() ) {
            OutputDirectory::replaceEntry( *mCurrentParent, mCurrentTemporaryName, mCurrentItem.relativePath.filename(),
                                           mCurrentItem.relativePath );
        }
    } catch ( ... ) {
        discardCurrentFile();
        throw;
    }
    if ( mCurrentIsSymlink ) {
        mPlaceholderPaths.insert( mCurrentItem.relativePath.native() );
        mLinkItemPaths[ mCurrentItem.relativePath.native() ] = mCurrentItem.itemPath;
        mPlaceholders.push_back( std::move( mCurrentItem ) );
    } else {
        mExtractedFiles.insert( mCurrentItem.relativePath.native() );
    }
    mCurrentFile.reset();
    mCurrentParent.reset();
}

void FileExtractCallback::failItem( const ZolException& failure ) {
    markReached();
    if ( !mCurrentFailed ) {
        recordFailure( failure.failedFiles().empty() ? tstring{} : failure.failedFiles().front().first, failure );
    }
}

void FileExtractCallback::discardCurrentFile() noexcept {
    if ( !mCurrentFile ) {
        return;
    }
    mCurrentFile->close();
    OutputDirectory::removeEntry( *mCurrentParent, mCurrentTemporaryName.empty() ? mCurrentItem.relativePath.filename()
                                                                                 : mCurrentTemporaryName );
    mCurrentFile.reset();
    mCurrentParent.reset();
}

void FileExtractCallback::finishExtraction( bool /*succeeded*/ ) {
    discardCurrentFile(); // an item the engine never finished
    // Stopped by the caller or by a failure that is no single item's: nothing more is made.
    if ( hasStoredError() || engineResult() == E_ABORT ) {
        removePlaceholders();
        restoreCreatedFolderModes();
        return;
    }
    nameUnreachedItems();
    restoreSymlinks();
    restoreFolderMetadata();
    if ( engineResult() != S_OK && !mFailedFiles.empty() ) {
        throw ZolException( "Could not extract the archive", make_hresult_code( engineResult() ), mFailedFiles );
    }
    throwFailures(); // else the engine's own failure is reported
}

void FileExtractCallback::restoreSymlinks() {
    std::error_code baseError;
    const fs::path realBase = fs::canonical( mBaseDirectory, baseError );
    if ( baseError ) {
        const ZolException failure( "Cannot open the output directory", baseError, mBaseDirectory.string() );
        for ( const auto& placeholder : mPlaceholders ) {
            recordFailure( placeholder.itemPath, failure );
        }
        removePlaceholders();
        return;
    }
    std::vector< std::pair< fs::path, tstring > > restored;
    for ( const auto& placeholder : mPlaceholders ) {
        try {
            tstring target;
            if ( restoreSymlink( placeholder, realBase, target ) ) {
                restored.emplace_back( placeholder.relativePath, std::move( target ) );
            }
        } catch ( const ZolException& failure ) {
            // A folder the walk cannot reach is left as it is: by its path it may lead outside.
            recordFailure( placeholder.itemPath, failure );
        }
    }
    mPlaceholders.clear();
    mPlaceholderPaths.clear();
    // Each link was checked when it was made; together they might still chain out of the folder.
    for ( const auto& link : restored ) {
        if ( resolves_inside( realBase / link.first, realBase ) ) {
            continue;
        }
        refuseLink( "symbolic link", link.first, link.second, make_error_code( ZolError::ItemPathOutsideOutputDirectory ) );
        try {
            const DirectoryHandle parent = mOutputDirectory.openDirectory( link.first.parent_path(), false );
            OutputDirectory::removeEntry( *parent, link.first.filename() );
        } catch ( const ZolException& ) {
            // Its folder is no longer what was walked, so the link is out of reach; it is
            // already named as refused.
        }
    }
}

bool FileExtractCallback::restoreSymlink( const ItemMetadata& placeholder, const fs::path& realBase, tstring& target ) {
    const fs::path& relativePath = placeholder.relativePath;
    // The placeholder's folders must still be real folders inside the output directory.
    const fs::path folder = relativePath.parent_path();
    const DirectoryHandle parent = mOutputDirectory.openDirectory( folder, false );
    const fs::path name = relativePath.filename();
    const bool hasTarget = OutputDirectory::readFile( *parent, name, kMaxLinkTargetLength, target );
    OutputDirectory::removeEntry( *parent, name );
    const std::error_code outside = make_error_code( ZolError::ItemPathOutsideOutputDirectory );
    if ( !hasTarget ) {
        refuseLink( "symbolic link", relativePath, target, outside );
        return false;
    }
    fs::path normalTarget;
    try {
        normalTarget = mBuilder.linkTargetFor( folder.empty() ? mBaseDirectory : mBaseDirectory / folder, target );
    } catch ( const ZolException& exception ) {
        refuseLink( "symbolic link", relativePath, target, exception.code() );
        return false;
    }
    // The link holds the archive's own text; only an empty one, which no link can hold, is
    // stored in its normal form.
    const fs::path linkTarget = target.empty() ? normalTarget : fs::path{ target };
    // The text stays inside and passes through no link of the archive (whose targets the text
    // alone does not tell); so must the place on disk, whatever links lie on the way.
    if ( normalTarget.empty() || passesThroughPlaceholder( folder, linkTarget ) ||
         !resolves_inside( realBase / folder / linkTarget, realBase ) ) {
        refuseLink( "symbolic link", relativePath, target, outside );
        return false;
    }
    OutputDirectory::createSymlink( *parent, name, linkTarget, relativePath );
    // The link's own times; a filesystem that cannot set them still has the link.
    const timespec times[ 2 ] = { access_time_or_omit( placeholder.accessTime, placeholder.writeTime ),
                                  time_or_omit( placeholder.writeTime ) };
    ::utimensat( parent->get(), name.c_str(), times, AT_SYMLINK_NOFOLLOW );
    return true;
}

void FileExtractCallback::refuseLink( const char* kind, const fs::path& relativePath, const tstring& target,
                                      std::error_code code ) {
    const auto linkItem = mLinkItemPaths.find( relativePath.native() );
    const tstring itemPath = linkItem != mLinkItemPaths.end() ? linkItem->second : relativePath.string();
    recordFailure( itemPath, ZolException( tstring{ "Cannot restore the " } + kind + " '" + relativePath.string() +
                                               "' to '" + tstring{ target.c_str() } + "'",
                                           code, itemPath ) );
}

void FileExtractCallback::restoreCreatedFolderModes() noexcept {
    for ( const auto& key : mOutputDirectory.createdFolders() ) {
        try {
            const DirectoryHandle directory = mOutputDirectory.openDirectory( fs::path{ key }, false );
            ::fchmod( directory->get(), restored_mode( 0, true, mUmask ) );
        } catch ( ... ) {
            // A folder that is gone or replaced is no longer one of ours.
        }
    }
}

void FileExtractCallback::restoreFolderMetadata() {
    restoreCreatedFolderModes(); // the archive's own folders then take theirs
    // Deepest first, so that a folder made read-only does not stop the ones below it.
    std::vector< std::pair< std::ptrdiff_t, const ItemMetadata* > > byDepth;
    byDepth.reserve( mFolders.size() );
    for ( const auto& folder : mFolders ) {
        byDepth.emplace_back( depth_of( folder.relativePath ), &folder );
    }
    std::stable_sort( byDepth.begin(), byDepth.end(),
                      []( const auto& first, const auto& second ) { return first.first > second.first; } );
    for ( const auto& entry : byDepth ) {
        const ItemMetadata& folder = *entry.second;
        try {
            const DirectoryHandle directory = mOutputDirectory.openDirectory( folder.relativePath, false );
            applyMetadata( directory->get(), folder, true );
        } catch ( const ZolException& failure ) {
            recordFailure( folder.itemPath, failure );
        }
    }
}

void FileExtractCallback::recordFailure( const tstring& itemPath, const ZolException& failure ) {
    if ( mFailedFiles.empty() ) {
        mFirstFailureMessage = message_of( failure );
        mFirstFailureText = failure.what();
    }
    mFailedFiles.emplace_back( itemPath, failure.code() );
}

void FileExtractCallback::throwFailures() const {
    if ( mFailedFiles.size() == 1 ) {
        throw ZolException( mFirstFailureMessage, mFailedFiles.front().second, mFailedFiles );
    }
    if ( !mFailedFiles.empty() ) {
        throw ZolException( "Failed to extract " + std::to_string( mFailedFiles.size() ) + " items (the first, '" +
                                mFailedFiles.front().first + "': " + mFirstFailureText + ")",
                            make_error_code( ZolError::ExtractionFailed ), mFailedFiles );
    }
}

void FileExtractCallback::removePlaceholders() noexcept {
    for ( const auto& placeholder : mPlaceholders ) {
        try {
            const fs::path& path = placeholder.relativePath;
            const DirectoryHandle parent = mOutputDirectory.openDirectory( path.parent_path(), false );
            tstring ignored;
            if ( OutputDirectory::readFile( *parent, path.filename(), 0, ignored ) ) {
                OutputDirectory::removeEntry( *parent, path.filename() );
            }
        } catch ( ... ) {
            // A placeholder whose folder is gone or replaced is nothing to remove.
        }
    }
    mPlaceholders.clear();
    mPlaceholderPaths.clear();
}

} // namespace zolta
