// libFuzzer target over the archive reader: the first byte of the input picks the format, the
// rest is the archive, read from a buffer as a caller would: every item's properties listed,
// the archive tested and its files extracted to memory (a map, a buffer, a string stream).
// Only ZolException is an expected outcome; anything else escaping, or any memory fault, is a
// finding.

#include <zolta/zolarchivereader.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zolformat.hpp>
#include <zolta/zoltalibrary.hpp>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <sstream>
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

// The engine is not instrumented, so the fuzzer would only see our code's coverage and drop
// most formats' inputs as nothing new. What the engine makes of an input, as the library shows
// it (per format: results of each step, kinds of properties, item counts), counts as coverage
// too.
constexpr std::size_t kOutcomeSlots = 1U << 14U;
__attribute__( ( used, section( "__libfuzzer_extra_counters" ) ) ) std::uint8_t gOutcomeCounters[ kOutcomeSlots ];

enum struct Step : std::uint32_t { Open, ArchiveProperty, ItemProperty, ItemCount, Listing, Test, Extraction };

class OutcomeRecorder final {
  public:
    explicit OutcomeRecorder( std::uint8_t formatId ) noexcept : mFormatId{ formatId } {}

    void note( Step step, std::uint32_t value, std::uint32_t detail = 0 ) const noexcept {
        std::uint32_t slot = mFormatId * 0x9E3779B1U;
        slot ^= ( static_cast< std::uint32_t >( step ) + 1U ) * 0x85EBCA77U;
        slot ^= ( value + 1U ) * 0xC2B2AE3DU;
        slot ^= ( detail + 1U ) * 0x27D4EB2FU;
        std::uint8_t& counter = gOutcomeCounters[ ( slot ^ ( slot >> 15U ) ) % kOutcomeSlots ];
        if ( counter < 255 ) {
            ++counter;
        }
    }

    // Runs one step; a library error is an outcome like success, told apart by its code.
    template< typename Action >
    void run( Step step, Action action ) const {
        try {
            action();
            note( step, 0 );
        } catch ( const ZolException& exception ) {
            note( step, 1, static_cast< std::uint32_t >( exception.code().value() ) );
        }
    }

  private:
    std::uint8_t mFormatId;
};

std::uint32_t magnitude( std::uint64_t value ) noexcept {
    std::uint32_t bits = 0;
    while ( value != 0 ) {
        value >>= 1U;
        ++bits;
    }
    return bits;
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

void note_properties( const OutcomeRecorder& recorder, Step step,
                      const std::map< ZolProperty, ZolPropVariant >& properties ) {
    for ( const auto& property : properties ) {
        recorder.run( step, [ & ] {
            (void)property.second.toString();
            recorder.note( step, static_cast< std::uint32_t >( property.first ) + 2U,
                           static_cast< std::uint32_t >( property.second.type() ) );
        } );
    }
}

void list_archive( const ZolArchiveReader& reader, const OutcomeRecorder& recorder ) {
    recorder.run( Step::ArchiveProperty,
                  [ & ] { note_properties( recorder, Step::ArchiveProperty, reader.archiveProperties() ); } );
    recorder.run( Step::Listing, [ & ] {
        const auto items = reader.items();
        recorder.note( Step::ItemCount, magnitude( items.size() ) );
        for ( const ZolArchiveItemInfo& item : items ) {
            note_properties( recorder, Step::ItemProperty, item.itemProperties() );
            recorder.run( Step::Listing, [ & ] { read_item( item ); } );
        }
    } );
    recorder.run( Step::Listing, [ & ] {
        for ( const ZolArchiveItemOffset& item : reader ) {
            recorder.run( Step::Listing, [ & ] { read_item( item ); } );
            recorder.run( Step::Listing, [ & ] { (void)reader.contains( item.path() ); } );
        }
    } );
    recorder.run( Step::Listing, [ & ] {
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

void extract_archive( const ZolArchiveReader& reader, const OutcomeRecorder& recorder ) {
    recorder.run( Step::Extraction, [ & ] {
        std::map< tstring, std::vector< byte_t > > contents;
        reader.extractTo( contents );
        recorder.note( Step::ItemCount, magnitude( contents.size() ), 1 );
    } );
    const std::uint32_t count = reader.itemsCount();
    if ( count > 0 ) {
        recorder.run( Step::Extraction, [ & ] {
            std::vector< byte_t > firstItem;
            reader.extractTo( firstItem, 0 );
        } );
        recorder.run( Step::Extraction, [ & ] {
            std::ostringstream lastItem;
            reader.extractTo( lastItem, count - 1 );
        } );
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput( const std::uint8_t* data, std::size_t size ) {
    if ( size == 0 ) {
        return 0;
    }
    // Never unloaded: the leak check at exit must still see which frames are the engine's to keep
    // its own leaks apart from ours.
    static const ZoltaLibrary& library = *new ZoltaLibrary{ ZOLTA_FUZZ_ENGINE_PATH };
    const ZolInFormat& format = pick_format( data[ 0 ] );
    const OutcomeRecorder recorder{ format.id() };
    const std::vector< byte_t > archive( data + 1, data + size );
    recorder.run( Step::Open, [ & ] {
        const ZolArchiveReader reader{ library, archive, format };
        list_archive( reader, recorder );
        recorder.run( Step::Test, [ & ] { reader.test(); } );
        extract_archive( reader, recorder );
    } );
    return 0;
}
