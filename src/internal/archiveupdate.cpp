#include "internal/archiveupdate.hpp"

#include "internal/cmultivolumeinstream.hpp"
#include "internal/cmultivolumeoutstream.hpp"
#include "internal/entrycheck.hpp"
#include "internal/temparchivedirectory.hpp"
#include "internal/zolitemsvector.hpp"
#include "zolta/zolexception.hpp"
#include "zolta/zolinputarchive.hpp"

#include <map>
#include <system_error>

namespace zolta {

namespace {

// Removes the volumes numbered after the first volumesKept ones, up to the first gap, as the
// reader counts them. Folders are left alone.
void remove_later_volumes( const fs::path& archivePath, std::size_t volumesKept ) {
    for ( std::size_t index = volumesKept;; ++index ) {
        const fs::path volume = output_volume_path( archivePath, index );
        std::error_code error;
        const fs::file_status status = fs::symlink_status( volume, error );
        if ( error || !fs::exists( status ) || fs::is_directory( status ) ) {
            return;
        }
        if ( !fs::remove( volume, error ) && error ) {
            throw ZolException( "Cannot remove a volume of the archive's former version", error, to_tstring( volume ) );
        }
    }
}

bool is_first_volume( const fs::path& path ) {
    return path.extension() == ".001";
}

// The size of the first volume when the set has others (the last one may be shorter), else 0:
// a lone volume says nothing of the size the set was made with.
std::uint64_t volume_size_of_set( const fs::path& firstVolume ) {
    std::error_code error;
    if ( !fs::exists( volume_path( firstVolume, 2 ), error ) ) {
        return 0;
    }
    const std::uintmax_t size = fs::file_size( firstVolume, error );
    return error ? 0 : static_cast< std::uint64_t >( size );
}

} // namespace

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
    std::map< tstring, std::size_t > entryOfPath;
    if ( mode == UpdateMode::Update ) {
        for ( std::size_t index = 0; index < paths.size(); ++index ) {
            entryOfPath.emplace( paths[ index ], index );
        }
    }
    for ( const auto& item : items ) {
        const auto replaced = entryOfPath.find( item->inArchivePath().generic_string() );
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
                          IInArchive* archive ) {
    const TempArchiveDirectory tempDirectory{ outFile };
    const auto outStream = make_com< CMultiVolumeOutStream >( tempDirectory.archivePath(), volumeSize );
    update_archive( handler, outArchive, outStream.get(), entries, archive );
    const HRESULT closed = outStream->close();
    if ( closed != S_OK ) {
        throw ZolException( "Error while compressing files", make_hresult_code( closed ), to_tstring( outFile ) );
    }
    tempDirectory.commit( outStream->volumes() );
    if ( volumeSize > 0 ) {
        remove_later_volumes( outFile, outStream->volumes().size() );
    }
}

void update_archive_in_place( const ZolAbstractArchiveHandler& handler,
                              IOutArchive* outArchive,
                              const fs::path& archivePath,
                              const std::vector< UpdateEntry >& entries,
                              IInArchive* archive ) {
    const std::uint64_t volumeSize = is_first_volume( archivePath ) ? volume_size_of_set( archivePath ) : 0;
    if ( volumeSize == 0 ) {
        update_archive_file( handler, outArchive, archivePath, 0, entries, archive );
        return;
    }
    fs::path setPath = archivePath;
    setPath.replace_extension();
    update_archive_file( handler, outArchive, setPath, volumeSize, entries, archive );
}

} // namespace zolta
