// libFuzzer target over the archive reader: the first byte of the input picks the format, the
// rest is the archive, read from a buffer as a caller would: every item's properties listed,
// the archive tested and every file extracted to memory. Only ZolException is an expected
// outcome; anything else escaping, or any memory fault, is a finding.

#include <zolta/zolarchivereader.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zolformat.hpp>
#include <zolta/zoltalibrary.hpp>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

using namespace zolta;

namespace {

// Cab has no constant: callers name it by its engine id.
constexpr ZolInFormat kFormats[] = {
    ZolFormat::Zip,  ZolFormat::BZip2, ZolFormat::Rar,  ZolFormat::Lzh, ZolFormat::SevenZip,
    ZolFormat::Lzma, ZolFormat::Xz,    ZolFormat::Rar5, ZolFormat::Wim, ZolFormat::Iso,
    ZolFormat::Split, ZolFormat::Tar,  ZolFormat::GZip, ZolInFormat{ 0x08 },
};

// A byte equal to a format's engine id picks that format (so seeds start with their format's
// id); any other byte picks one by its value.
const ZolInFormat& pick_format( std::uint8_t selector ) {
    for ( const ZolInFormat& format : kFormats ) {
        if ( format.id() == selector ) {
            return format;
        }
    }
    return kFormats[ selector % std::size( kFormats ) ];
}

template< typename Step >
void tolerating_library_errors( Step step ) {
    try {
        step();
    } catch ( const ZolException& ) {
    }
}

void read_item( const ZolArchiveItem& item ) {
    (void)item.path();
    (void)item.name();
    (void)item.extension();
    (void)item.isDir();
    (void)item.isSymLink();
    (void)item.isEncrypted();
    (void)item.size();
    (void)item.packSize();
    (void)item.crc();
    (void)item.attributes();
    (void)item.creationTime();
    (void)item.lastAccessTime();
    (void)item.lastWriteTime();
}

void list_archive( const ZolArchiveReader& reader ) {
    tolerating_library_errors( [ & ] {
        for ( const auto& property : reader.archiveProperties() ) {
            tolerating_library_errors( [ & ] { (void)property.second.toString(); } );
        }
    } );
    tolerating_library_errors( [ & ] {
        for ( const ZolArchiveItemInfo& item : reader.items() ) {
            for ( const auto& property : item.itemProperties() ) {
                tolerating_library_errors( [ & ] { (void)property.second.toString(); } );
            }
            tolerating_library_errors( [ & ] { read_item( item ); } );
        }
    } );
    tolerating_library_errors( [ & ] {
        for ( const ZolArchiveItemOffset& item : reader ) {
            tolerating_library_errors( [ & ] { read_item( item ); } );
            tolerating_library_errors( [ & ] { (void)reader.contains( item.path() ); } );
        }
    } );
    tolerating_library_errors( [ & ] {
        (void)reader.foldersCount();
        (void)reader.filesCount();
        (void)reader.size();
        (void)reader.packSize();
        (void)reader.hasEncryptedItems();
        (void)reader.isEncrypted();
        (void)reader.isSolid();
        (void)reader.isMultiVolume();
        (void)reader.volumesCount();
    } );
}

void read_archive( const ZoltaLibrary& library, const std::vector< byte_t >& archive, const ZolInFormat& format ) {
    const ZolArchiveReader reader{ library, archive, format };
    list_archive( reader );
    tolerating_library_errors( [ & ] { reader.test(); } );
    tolerating_library_errors( [ & ] {
        std::map< tstring, std::vector< byte_t > > contents;
        reader.extractTo( contents );
    } );
    tolerating_library_errors( [ & ] {
        if ( reader.itemsCount() > 0 ) {
            std::vector< byte_t > firstItem;
            reader.extractTo( firstItem, 0 );
        }
    } );
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput( const std::uint8_t* data, std::size_t size ) {
    if ( size == 0 ) {
        return 0;
    }
    static const ZoltaLibrary library{ ZOLTA_FUZZ_ENGINE_PATH };
    const std::vector< byte_t > archive( data + 1, data + size );
    tolerating_library_errors( [ & ] { read_archive( library, archive, pick_format( data[ 0 ] ) ); } );
    return 0;
}
