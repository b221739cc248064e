#include "internal/archiveupdate.hpp"

#include "internal/cmultivolumeoutstream.hpp"
#include "internal/entrycheck.hpp"
#include "internal/genericinputitem.hpp"
#include "internal/temparchivedirectory.hpp"
#include "internal/volumepath.hpp"
#include "internal/zolitemsvector.hpp"
#include "zolta/zolexception.hpp"
#include "zolta/zolinputarchive.hpp"

#include <map>
#include <system_error>

namespace zolta {

namespace {

// The volumes of the set numbered after the first volumesKept ones, up to the first gap, as the
// reader counts them. Folders are no volumes.
std::vector< fs::path > later_volumes( const fs::path& setPath, std::size_t volumesKept ) {
    std::vector< fs::path > volumes;
    for ( std::size_t number = volumesKept + 1;; ++number ) {
        fs::path volume = volume_path( setPath, number );
        std::error_code error;
        const fs::file_status status = fs::symlink_status( volume, error );
        if ( error || !fs::exists( status ) || fs::is_directory( status ) ) {
            return volumes;
        }
        volumes.push_back( std::move( volume ) );
    }
}

std::vector< FileIdentity > identities_of( const fs::path& archivePath ) {
    std::vector< FileIdentity > identities{ file_identity( archivePath ) };
    if ( is_first_volume_path( archivePath.native() ) ) {
        for ( const fs::path& volume : later_volumes( volume_set_path( archivePath ), 1 ) ) {
            identities.push_back( file_identity( volume ) );
        }
    }
    return identities;
}

void check_unchanged( const OpenedArchive* opened ) {
    if ( opened != nullptr && identities_of( opened->path ) != opened->files ) {
        throw ZolException( "Cannot update the archive: it has changed since it was opened",
                            make_error_code( ZolError::CannotUpdateArchive ),
                            to_tstring( opened->path ) );
    }
}

// The size of the first volume when the set has others (the last one may be shorter), else 0:
// a lone volume says nothing of the size the set was made with.
std::uint64_t volume_size_of_set( const fs::path& firstVolume ) {
    std::error_code error;
    if ( !fs::exists( volume_path( volume_set_path( firstVolume ), 2 ), error ) ) {
        return 0;
    }
    const std::uintmax_t size = fs::file_size( firstVolume, error );
    return error ? 0 : static_cast< std::uint64_t >( size );
}

// The message that error was made with, without the code's own message that what() appends.
std::string message_of( const ZolException& error ) {
    const std::string text = error.what();
    const std::string codeSuffix = ": " + error.code().message();
    const bool hasSuffix = text.size() >= codeSuffix.size() &&
                           text.compare( text.size() - codeSuffix.size(), codeSuffix.size(), codeSuffix ) == 0;
    return hasSuffix ? text.substr( 0, text.size() - codeSuffix.size() ) : text;
}

// The failure of a write, told again with the temporary directory that could not be removed
// after it, so that the caller learns of what is left on the disk; else the failure as it was.
[[noreturn]] void rethrow_naming_what_is_left( const ZolException& failure, TempArchiveDirectory& tempDirectory ) {
    const std::error_code removal = tempDirectory.remove();
    if ( !removal ) {
        throw;
    }
    const tstring left = to_tstring( tempDirectory.path() );
    FailedFiles failedFiles = failure.failedFiles();
    failedFiles.emplace_back( left, removal );
    throw ZolException( message_of( failure ) + "; the temporary folder '" + left + "' is left: it cannot be removed",
                        failure.code(),
                        std::move( failedFiles ) );
}

void write_and_commit( const ZolAbstractArchiveHandler& handler,
                       IOutArchive* outArchive,
                       TempArchiveDirectory& tempDirectory,
                       const fs::path& outFile,
                       std::uint64_t volumeSize,
                       const std::vector< UpdateEntry >& entries,
                       IInArchive* archive,
                       const OpenedArchive* opened ) {
    const auto outStream = make_com< CMultiVolumeOutStream >( tempDirectory.archivePath(), volumeSize );
    update_archive( handler, outArchive, outStream.get(), entries, archive );
    const HRESULT closed = outStream->close();
    if ( closed != S_OK ) {
        throw ZolException( "Error while compressing files", make_hresult_code( closed ), to_tstring( outFile ) );
    }
    check_unchanged( opened );
    const std::vector< fs::path >& volumes = outStream->volumes();
    tempDirectory.commit( volumes, volumeSize > 0 ? later_volumes( outFile, volumes.size() ) : std::vector< fs::path >{} );
}

} // namespace

OpenedArchive opened_archive( const fs::path& path ) {
    return OpenedArchive{ path, identities_of( path ) };
}

std::vector< UpdateEntry > new_item_entries( const ZolItemsVector& items ) {
    std::vector< UpdateEntry > entries;
    entries.reserve( items.size() );
    for ( const auto& item : items ) {
        UpdateEntry entry;
        entry.item = item.get();
        entries.push_back( entry );
    }
    return entries;
}

std::vector< UpdateEntry > merge_new_items( std::vector< UpdateEntry > entries,
                                            const std::vector< tstring >& paths,
                                            const ZolItemsVector& items,
                                            UpdateMode mode ) {
    // Paths are matched in the form the engine stores them: "./a" and "dir/../a" are "a".
    std::map< tstring, std::size_t > entryOfPath;
    if ( mode == UpdateMode::Update ) {
        for ( std::size_t index = 0; index < paths.size(); ++index ) {
            entryOfPath.emplace( engine_item_path( paths[ index ] ), index );
        }
    }
    for ( const auto& item : items ) {
        const auto replaced = entryOfPath.find( engine_item_path( item->inArchivePath() ) );
        if ( replaced != entryOfPath.end() ) {
            entries[ replaced->second ].item = item.get();
            entries[ replaced->second ].newPath.clear();
            continue;
        }
        UpdateEntry entry;
        entry.item = item.get();
        entries.push_back( entry );
    }
    return entries;
}

ComPtr< IOutArchive > updating_handler( const ZolInputArchive& archive ) {
    ComPtr< IOutArchive > outArchive;
    const HRESULT result = archive.engineArchive()->QueryInterface( IOutArchive::iid, outArchive.putVoid() );
    if ( result != S_OK || !outArchive ) {
        throw ZolException( "The archive cannot be updated",
                            make_error_code( ZolError::CannotUpdateArchive ),
                            archive.archivePath() );
    }
    return outArchive;
}

void update_archive( const ZolAbstractArchiveHandler& handler,
                     IOutArchive* outArchive,
                     ISequentialOutStream* outStream,
                     const std::vector< UpdateEntry >& entries,
                     IInArchive* archive ) {
    check_new_entries( entries, handler.format() );
    check_path_clashes( entries, archive );
    const auto callback = make_com< UpdateCallback >( handler, entries, archive );
    const HRESULT result = outArchive->UpdateItems( outStream, static_cast< UInt32 >( entries.size() ), callback.get() );
    if ( const std::exception_ptr callerError = callback->callerError() ) {
        std::rethrow_exception( callerError );
    }
    if ( result != S_OK ) {
        throw ZolException( "Error while compressing files", make_hresult_code( result ), callback->failedFiles() );
    }
    FailedFiles failedFiles = callback->failedFiles();
    if ( !failedFiles.empty() ) {
        throw ZolException( "Error while compressing files",
                            make_error_code( ZolError::CompressionFailed ),
                            std::move( failedFiles ) );
    }
}

void update_archive_file( const ZolAbstractArchiveHandler& handler,
                          IOutArchive* outArchive,
                          const fs::path& outFile,
                          std::uint64_t volumeSize,
                          const std::vector< UpdateEntry >& entries,
                          IInArchive* archive,
                          const OpenedArchive* opened ) {
    // Checked first too: the engine reads the old items from the set while it writes.
    check_unchanged( opened );
    TempArchiveDirectory tempDirectory{ outFile };
    try {
        write_and_commit( handler, outArchive, tempDirectory, outFile, volumeSize, entries, archive, opened );
    } catch ( const ZolException& failure ) {
        rethrow_naming_what_is_left( failure, tempDirectory );
    }
    // The new archive is in place: a directory that cannot be removed now fails nothing the
    // caller asked for, and holds no more than the former files a commit kept aside.
    tempDirectory.remove();
}

void update_archive_in_place( const ZolAbstractArchiveHandler& handler,
                              IOutArchive* outArchive,
                              const OpenedArchive& opened,
                              const std::vector< UpdateEntry >& entries,
                              IInArchive* archive ) {
    const fs::path& archivePath = opened.path;
    const std::uint64_t volumeSize = is_first_volume_path( archivePath.native() ) ? volume_size_of_set( archivePath ) : 0;
    if ( volumeSize == 0 ) {
        update_archive_file( handler, outArchive, archivePath, 0, entries, archive, &opened );
        return;
    }
    update_archive_file( handler, outArchive, volume_set_path( archivePath ), volumeSize, entries, archive, &opened );
}

} // namespace zolta
