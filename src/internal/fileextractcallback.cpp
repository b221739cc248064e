#include "internal/fileextractcallback.hpp"

#include "internal/dateutil.hpp"
#include "zolta/zolarchiveitemoffset.hpp"
#include "zolta/zolerrorcode.hpp"
#include "zolta/zolexception.hpp"

#include <algorithm>
#include <cerrno>
#include <exception>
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

mode_t current_umask() noexcept {
    const mode_t bits = ::umask( 0 );
    ::umask( bits );
    return bits;
}

fs::path without_trailing_separator( const fs::path& path ) {
    return !path.has_filename() && path.has_relative_path() ? path.parent_path() : path;
}

bool is_base_itself( const fs::path& relativePath ) {
    return relativePath.empty() || relativePath == ".";
}

timespec time_or_omit( const ZolPropVariant& time ) {
    if ( time.isFileTime() ) {
        return filetime_to_timespec( time.getFileTime() );
    }
    timespec omitted{};
    omitted.tv_nsec = UTIME_OMIT;
    return omitted;
}

[[noreturn]] void throw_write_error( const char* message, int error, const fs::path& path ) {
    throw ZolException( message, std::error_code{ error, std::system_category() }, path.string() );
}

} // namespace

mode_t restored_mode( std::uint32_t attributes, bool isDir, mode_t umaskBits ) noexcept {
    mode_t mode = isDir ? 0777 : 0666;
    if ( ( attributes & kPosixModeFlag ) != 0 ) {
        mode = static_cast< mode_t >( attributes >> 16U ) & kPermissionBits;
    } else if ( ( attributes & FILE_ATTRIBUTE_READONLY ) != 0 ) {
        mode &= ~static_cast< mode_t >( 0222 );
    }
    return mode & ~umaskBits & kPermissionBits;
}

FileExtractCallback::FileExtractCallback( const ZolInputArchive& archive, const tstring& outDir )
    : ExtractCallback{ archive },
      mBuilder{ outDir },
      mBaseDirectory{ without_trailing_separator( mBuilder.basePath() ) },
      mOutputDirectory{ mBaseDirectory },
      mUmask{ current_umask() },
      mCurrentIsSymlink{ false } {}

fs::path FileExtractCallback::relativeOutputPath( const ZolArchiveItemOffset& item ) const {
    const bool keepFolders = inputArchive().handler().retainFolderStructure();
    const fs::path itemPath = keepFolders ? fs::path{ item.path() } : fs::path{ item.name() };
    if ( itemPath.empty() ) {
        throw ZolException( "Cannot extract the item at the index " + std::to_string( item.index() ),
                            make_error_code( ZolError::InvalidItemPath ) );
    }
    const fs::path outputPath = mBuilder.buildPath( itemPath );
    return outputPath.lexically_relative( mBaseDirectory );
}

FileExtractCallback::ItemMetadata FileExtractCallback::metadataOf( const ZolArchiveItemOffset& item,
                                                                   fs::path relativePath ) const {
    ItemMetadata metadata;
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

ComPtr< ISequentialOutStream > FileExtractCallback::itemStream( UInt32 index ) {
    const ZolArchiveItemOffset item{ index, &inputArchive() };
    const bool isDir = item.isDir();
    if ( isDir && !inputArchive().handler().retainFolderStructure() ) {
        return {};
    }
    fs::path relativePath = relativeOutputPath( item );
    if ( isDir ) {
        if ( !is_base_itself( relativePath ) ) {
            mOutputDirectory.openDirectory( relativePath, true );
            mFolders.push_back( metadataOf( item, std::move( relativePath ) ) );
        }
        return {};
    }
    const fs::path fileName = relativePath.filename();
    if ( is_base_itself( relativePath ) || fileName.empty() ) {
        throw ZolException( "Invalid item path", make_error_code( ZolError::InvalidItemPath ), item.path() );
    }
    FileDescriptor parent = mOutputDirectory.openDirectory( relativePath.parent_path(), true );
    if ( inputArchive().handler().overwriteMode() == OverwriteMode::Skip &&
         OutputDirectory::entryExists( parent, fileName ) ) {
        return {};
    }
    FileDescriptor file = OutputDirectory::createFile( parent, fileName, relativePath );
    mCurrentParent = std::move( parent );
    mCurrentItem = metadataOf( item, std::move( relativePath ) );
    mCurrentIsSymlink = item.isSymLink();
    const ZolPropVariant linkTarget = item.itemProperty( ZolProperty::SymLink );
    mCurrentLinkTarget = linkTarget.isString() ? linkTarget.getString() : tstring{};
    mCurrentFile = make_com< CFileOutStream >( std::move( file ) );
    return ComPtr< ISequentialOutStream >{ mCurrentFile.get() };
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
    // The read-only attribute means nothing for a Windows folder; only a POSIX mode is applied.
    const std::uint32_t modeBits = isDir ? kPosixModeFlag : kPosixModeFlag | FILE_ATTRIBUTE_READONLY;
    const bool hasMode = ( metadata.attributes & modeBits ) != 0;
    if ( hasMode && ::fchmod( descriptor, restored_mode( metadata.attributes, isDir, mUmask ) ) != 0 ) {
        throw_write_error( "Cannot set the attributes of the file", errno, metadata.relativePath );
    }
    const timespec times[ 2 ] = { time_or_omit( metadata.accessTime.isFileTime() ? metadata.accessTime : metadata.writeTime ),
                                  time_or_omit( metadata.writeTime ) };
    if ( ::futimens( descriptor, times ) != 0 ) {
        throw_write_error( "Cannot set the times of the file", errno, metadata.relativePath );
    }
}

void FileExtractCallback::finishItem( bool succeeded ) {
    if ( !mCurrentFile ) {
        return;
    }
    if ( !succeeded ) {
        discardCurrentFile();
        return;
    }
    try {
        if ( mCurrentIsSymlink ) {
            writeLinkTarget();
            mPlaceholders.push_back( mCurrentItem.relativePath );
        } else {
            applyMetadata( mCurrentFile->descriptor(), mCurrentItem, false );
        }
        const int closeError = mCurrentFile->close();
        if ( closeError != 0 ) {
            throw_write_error( "Cannot write the file", closeError, mCurrentItem.relativePath );
        }
    } catch ( ... ) {
        if ( mCurrentIsSymlink && !mPlaceholders.empty() ) {
            mPlaceholders.pop_back();
        }
        discardCurrentFile();
        throw;
    }
    mCurrentFile.reset();
    mCurrentParent.close();
}

void FileExtractCallback::discardCurrentFile() noexcept {
    if ( !mCurrentFile ) {
        return;
    }
    mCurrentFile->close();
    OutputDirectory::removeEntry( mCurrentParent, mCurrentItem.relativePath.filename() );
    mCurrentFile.reset();
    mCurrentParent.close();
}

void FileExtractCallback::finishExtraction( bool succeeded ) {
    discardCurrentFile(); // an item the engine never finished
    if ( !succeeded ) {
        removePlaceholders();
        return;
    }
    restoreSymlinks();
    restoreFolderMetadata();
}

void FileExtractCallback::restoreSymlinks() {
    auto refusal = []( const fs::path& relativePath ) {
        return std::make_exception_ptr(
            ZolException( "Cannot restore the symbolic link '" + relativePath.string() + "'",
                          make_error_code( ZolError::ItemPathOutsideOutputDirectory ), relativePath.string() ) );
    };
    std::exception_ptr failure;
    std::vector< fs::path > restored;
    for ( const auto& relativePath : mPlaceholders ) {
        const fs::path placeholder = mBaseDirectory / relativePath;
        if ( failure ) {
            std::error_code ignored;
            fs::remove( placeholder, ignored );
            continue;
        }
        try {
            // The placeholder's folders must still be real folders inside the output directory.
            mOutputDirectory.openDirectory( relativePath.parent_path(), false );
            if ( !mBuilder.restoreSymlink( placeholder ) ) {
                failure = refusal( relativePath );
                continue;
            }
            restored.push_back( relativePath );
        } catch ( ... ) {
            failure = std::current_exception();
            std::error_code ignored;
            if ( !fs::is_symlink( placeholder, ignored ) ) {
                fs::remove( placeholder, ignored );
            }
        }
    }
    mPlaceholders.clear();
    // Each link was checked when it was made; together they might still chain out of the folder.
    std::error_code error;
    const fs::path realBase = fs::canonical( mBaseDirectory, error );
    for ( const auto& link : restored ) {
        if ( error || !resolves_inside( realBase / link, realBase ) ) {
            std::error_code ignored;
            fs::remove( mBaseDirectory / link, ignored );
            if ( !failure ) {
                failure = refusal( link );
            }
        }
    }
    if ( failure ) {
        std::rethrow_exception( failure );
    }
}

void FileExtractCallback::restoreFolderMetadata() {
    // Deepest first, so that a folder made read-only does not stop the ones below it.
    std::stable_sort( mFolders.begin(), mFolders.end(), []( const ItemMetadata& first, const ItemMetadata& second ) {
        return std::distance( first.relativePath.begin(), first.relativePath.end() ) >
               std::distance( second.relativePath.begin(), second.relativePath.end() );
    } );
    for ( const auto& folder : mFolders ) {
        const FileDescriptor directory = mOutputDirectory.openDirectory( folder.relativePath, false );
        applyMetadata( directory.get(), folder, true );
    }
}

void FileExtractCallback::removePlaceholders() noexcept {
    for ( const auto& placeholder : mPlaceholders ) {
        std::error_code ignored;
        if ( !fs::is_symlink( mBaseDirectory / placeholder, ignored ) ) {
            fs::remove( mBaseDirectory / placeholder, ignored );
        }
    }
    mPlaceholders.clear();
}

} // namespace zolta
