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
