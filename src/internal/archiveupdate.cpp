#include "internal/archiveupdate.hpp"

#include "internal/cmultivolumeoutstream.hpp"
#include "internal/temparchivedirectory.hpp"
#include "internal/zolitemsvector.hpp"
#include "zolta/zolexception.hpp"
#include "zolta/zolinputarchive.hpp"

#include <map>

namespace zolta {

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
}

} // namespace zolta
