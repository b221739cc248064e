/*
 * Checks the lifetime and threading rules of the library's objects. The lifetime half works on
 * types: traits ask whether a constructor or accessor accepts a temporary, and the cases check the
 * answers. The threading half shares one reader, writer or extractor between threads and looks for
 * lost items, torn values or calls that overlap. For overlaps, a CallbackGate holds one call
 * inside its callback while calls_overlap makes a second call on the same object. Worker threads
 * report through counters and flags, which the test's own thread checks once they are joined.
 */
#include <catch2/catch.hpp>

#include "sevenzip_cli.hpp"
#include "test_fixtures.hpp"

#include <zolta/zolarchiveeditor.hpp>
#include <zolta/zolarchivereader.hpp>
#include <zolta/zolarchivewriter.hpp>
#include <zolta/zolcompressor.hpp>
#include <zolta/zolexception.hpp>
#include <zolta/zolextractor.hpp>
#include <zolta/zolfilecompressor.hpp>
#include <zolta/zoltalibrary.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

using namespace zolta;
using namespace zolta::test;

namespace {

// Each object that keeps the library, built from a named library or from a temporary one.
template< typename Library >
constexpr bool library_kept_by_every_object =
    std::is_constructible< ZolArchiveReader, Library, const tstring&, const ZolInFormat& >::value &&
    std::is_constructible< ZolArchiveReader, Library, const std::vector< byte_t >&, const ZolInFormat& >::value &&
    std::is_constructible< ZolArchiveReader, Library, const tstring&, ArchiveStartOffset, const ZolInFormat&,
                           const tstring& >::value &&
    std::is_constructible< ZolArchiveWriter, Library, const ZolInOutFormat& >::value &&
    std::is_constructible< ZolArchiveEditor, Library, const tstring&, const ZolInOutFormat& >::value &&
    std::is_constructible< ZolFileExtractor, Library, const ZolInFormat& >::value &&
    std::is_constructible< ZolMemExtractor, Library, const ZolInFormat& >::value &&
    std::is_constructible< ZolStreamExtractor, Library, const ZolInFormat& >::value &&
    std::is_constructible< ZolFileCompressor, Library, const ZolInOutFormat& >::value &&
    std::is_constructible< ZolMemCompressor, Library, const ZolInOutFormat& >::value &&
    std::is_constructible< ZolStreamCompressor, Library, const ZolInOutFormat& >::value;

// Joined with || where the trait above uses &&. Negating "every object accepts it" would still
// hold if just one constructor refused, so showing that a temporary is refused everywhere needs
// this separate "any". When a constructor that takes a library is added, it belongs in both lists.
template< typename Library >
constexpr bool library_taken_by_any_object =
    std::is_constructible< ZolArchiveReader, Library, const tstring&, const ZolInFormat& >::value ||
    std::is_constructible< ZolArchiveReader, Library, const std::vector< byte_t >&, const ZolInFormat& >::value ||
    std::is_constructible< ZolArchiveReader, Library, std::istream&, const ZolInFormat&, const tstring& >::value ||
    std::is_constructible< ZolArchiveReader, Library, const char*, const ZolInFormat& >::value ||
    std::is_constructible< ZolArchiveWriter, Library, const ZolInOutFormat& >::value ||
    std::is_constructible< ZolArchiveEditor, Library, const tstring&, const ZolInOutFormat& >::value ||
    std::is_constructible< ZolFileExtractor, Library, const ZolInFormat& >::value ||
    std::is_constructible< ZolMemExtractor, Library, const ZolInFormat& >::value ||
    std::is_constructible< ZolStreamExtractor, Library, const ZolInFormat& >::value ||
    std::is_constructible< ZolFileCompressor, Library, const ZolInOutFormat& >::value ||
    std::is_constructible< ZolMemCompressor, Library, const ZolInOutFormat& >::value ||
    std::is_constructible< ZolStreamCompressor, Library, const ZolInOutFormat& >::value;

// Whether each accessor that hands out a view into the archive can be called on a Reader.
template< typename Reader, typename = void >
struct item_view_of : std::false_type {};

// Chosen only when the call compiles; otherwise substitution fails quietly and the false primary
// template stands. declval keeps the value category: Reader& gives a named object, while a plain
// Reader gives a temporary, so an accessor restricted to named objects yields true for the first
// and false for the second.
template< typename Reader >
struct item_view_of< Reader, std::void_t< decltype( std::declval< Reader >().itemAtIndex( 0 ) ) > > : std::true_type {};

template< typename Reader, typename = void >
struct iterator_of : std::false_type {};

// True only when all four calls compile, the const and the plain forms alike.
template< typename Reader >
struct iterator_of< Reader,
                    std::void_t< decltype( std::declval< Reader >().begin() ), decltype( std::declval< Reader >().end() ),
                                 decltype( std::declval< Reader >().cbegin() ),
                                 decltype( std::declval< Reader >().cend() ) > > : std::true_type {};

template< typename Reader, typename = void >
struct found_item_of : std::false_type {};

// The empty string serves only to form the call. It stands in an unevaluated operand, so nothing
// is ever searched.
template< typename Reader >
struct found_item_of< Reader, std::void_t< decltype( std::declval< Reader >().find( tstring{} ) ) > > : std::true_type {};

// Meant for temporaries, where a single accessor that still compiles is already a failure.
template< typename Reader >
constexpr bool any_view_of =
    item_view_of< Reader >::value || iterator_of< Reader >::value || found_item_of< Reader >::value;

// Meant for named objects, where a single accessor that no longer compiles is already a failure.
template< typename Reader >
constexpr bool every_view_of =
    item_view_of< Reader >::value && iterator_of< Reader >::value && found_item_of< Reader >::value;

// Calls of the accessors that hand out a reference (or pointer) into the object, callable only
// where the object allows them.
struct ArchivePathOf {
    // Declared without a body, because is_invocable only examines the signature and never calls
    // it. The return type names the accessor, so where the object does not allow that call the
    // operator drops out of overload resolution and is_invocable gives false. Forwarding keeps a
    // temporary a temporary. The structs that follow work the same way.
    template< typename Object >
    auto operator()( Object&& object ) const -> decltype( std::forward< Object >( object ).archivePath() );
};
struct HandlerOf {
    template< typename Object >
    auto operator()( Object&& object ) const -> decltype( std::forward< Object >( object ).handler() );
};
struct EngineArchiveOf {
    template< typename Object >
    auto operator()( Object&& object ) const -> decltype( std::forward< Object >( object ).engineArchive() );
};
struct FormatOf {
    template< typename Object >
    auto operator()( Object&& object ) const -> decltype( std::forward< Object >( object ).format() );
};
struct ExtractionFormatOf {
    template< typename Object >
    auto operator()( Object&& object ) const -> decltype( std::forward< Object >( object ).extractionFormat() );
};
struct CompressionFormatOf {
    template< typename Object >
    auto operator()( Object&& object ) const -> decltype( std::forward< Object >( object ).compressionFormat() );
};
struct FailedFilesOf {
    template< typename Object >
    auto operator()( Object&& object ) const -> decltype( std::forward< Object >( object ).failedFiles() );
};

// Whether each accessor is allowed on an object named by Kept and refused on a Temporary one.
template< typename Kept, typename Temporary, typename... Accessors >
constexpr bool references_only_into_kept =
    ( std::is_invocable< Accessors, Kept >::value && ... ) &&
    !( std::is_invocable< Accessors, Temporary >::value || ... ) &&
    !( std::is_invocable< Accessors, const Temporary >::value || ... );

// Holds the first call that reaches it inside its callback, for a while or until released, and
// notes any other call that gets going meanwhile on the same object.
class CallbackGate {
  public:
    // From the callbacks: the first one waits here.
    void pass() {
        std::unique_lock< std::mutex > lock{ mMutex };
        // A call arriving while the first one waits is the overlap being looked for. It is noted
        // and let through, since making it wait as well would only delay both.
        if ( mInside ) {
            mOverlapped = true;
            return;
        }
        // Once the first call has been held, later callbacks go straight through, such as the one
        // for the second file of the same extraction.
        if ( mHeld ) {
            return;
        }
        mHeld = true;
        mInside = true;
        // Wakes waitUntilHeld(). The wait below gives up the mutex, which lets the other thread
        // get past waitUntilHeld() and reach noteReturn().
        mChanged.notify_all();
        // Bounded: a second call that rightly waits for this one cannot release it.
        mChanged.wait_for( lock, std::chrono::milliseconds( 300 ), [ this ] { return mReleased; } );
        mInside = false;
    }

    // Returns at once if the first call is already in the gate, or has been through it. There is
    // no time limit here, so the first call must reach a callback that runs pass().
    void waitUntilHeld() {
        std::unique_lock< std::mutex > lock{ mMutex };
        mChanged.wait( lock, [ this ] { return mHeld; } );
    }

    // From the second call's thread, once the call has returned.
    void noteReturn() {
        const std::lock_guard< std::mutex > lock{ mMutex };
        // Catches a second call that has no callback of its own, such as an accessor: if it has
        // returned while the first is still inside, it did not wait.
        mOverlapped = mOverlapped || mInside;
        mReleased = true;
        mChanged.notify_all();
    }

    bool overlapped() const {
        const std::lock_guard< std::mutex > lock{ mMutex };
        return mOverlapped;
    }

  private:
    // Guards the four flags below; mutable so that the const overlapped() can lock it.
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    // Set by the first pass() and never cleared, so one gate holds one call and each test needs a
    // fresh gate.
    bool mHeld = false;
    // True only while the first call waits in pass().
    bool mInside = false;
    // Ends that wait early, once the second call has returned.
    bool mReleased = false;
    // Set from pass() or noteReturn(), whichever sees the overlap, and never cleared.
    bool mOverlapped = false;
};

// Runs `first` on a thread of its own and, once it waits in the gate, `second`: whether the
// second ran while the first was still inside its callback.
bool calls_overlap( CallbackGate& gate, const std::function< void() >& first, const std::function< void() >& second ) {
    std::thread firstThread{ first };
    // Without this wait the second call could start before the first has entered the object, and
    // the result would say nothing.
    gate.waitUntilHeld();
    // If the object makes this call wait, the first one leaves the gate after 300 ms, finishes,
    // and noteReturn() finds nobody inside: no overlap. If it does not wait, it returns early,
    // noteReturn() finds the first still inside, and the overlap is recorded.
    second();
    gate.noteReturn();
    // Joined before the result is read, and before the caller looks at anything the first call
    // wrote.
    firstThread.join();
    return gate.overlapped();
}

// Contents that do not compress away, so that extraction takes a while.
std::map< tstring, std::vector< byte_t > > noisy_files( std::size_t count, std::size_t size ) {
    // The seed is fixed and the standard defines this generator's output, so the contents are the
    // same in each run.
    std::mt19937 generator{ 20261227 };
    std::map< tstring, std::vector< byte_t > > files;
    for ( std::size_t file = 0; file < count; ++file ) {
        std::vector< byte_t > bytes( size );
        for ( auto& byte : bytes ) {
            // Sixteen equally likely values carry 4 bits per byte, so 256 KiB cannot be packed
            // much below 128 KiB.
            byte = static_cast< byte_t >( generator() % 16 );
        }
        files.emplace( "file" + std::to_string( file ) + ".bin", std::move( bytes ) );
    }
    return files;
}

std::vector< byte_t > archive_of( const ZoltaLibrary& lib,
                                  const ZolInOutFormat& format,
                                  const std::map< tstring, std::vector< byte_t > >& files ) {
    ZolArchiveWriter writer{ lib, format };
    // The map hands out its files sorted by name, so file0.bin is added first and file1.bin
    // second. Tests below rely on these positions when they ask for item 0 or 1.
    for ( const auto& file : files ) {
        writer.addFile( file.second, file.first );
    }
    std::vector< byte_t > archive;
    writer.compressTo( archive );
    return archive;
}

// A writer of the caller's own that writes its items through the creator's protected means.
class OwnWriter final : public ZolArchiveWriter {
  public:
    using ZolArchiveWriter::ZolArchiveWriter;

    // Whatever newItems() returns lives until the end of the full expression, and so through the
    // whole of compressItems().
    void writeOwnWay( std::vector< byte_t >& archive ) const { compressItems( *newItems(), archive ); }
    void startOver() { clearNewItems(); }
};

} // namespace

TEST_CASE( "Shared objects: a temporary library cannot be kept by any object", "[lifetimes]" ) {
    // Both directions are needed: a class that could not be constructed at all would pass the
    // refusals below on its own.
    CHECK( library_kept_by_every_object< const ZoltaLibrary& > );
    CHECK( library_kept_by_every_object< ZoltaLibrary& > );
    CHECK_FALSE( library_taken_by_any_object< ZoltaLibrary&& > );
    CHECK_FALSE( library_taken_by_any_object< ZoltaLibrary > );
}

TEST_CASE( "Shared objects: one reader used by several threads at once gives every item whole",
           "[lifetimes][threads]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const auto files = noisy_files( 4, 256 * 1024 );
    // The whole test body runs once for each of the two formats.
    const ZolInOutFormat& format = *GENERATE( as< const ZolInOutFormat* >{}, &ZolFormat::SevenZip, &ZolFormat::Tar );
    CAPTURE( format.extension() );
    const std::vector< byte_t > archive = archive_of( lib, format, files );
    const ZolArchiveReader reader{ lib, archive, format };

    constexpr int kThreads = 4;
    constexpr int kRounds = 6;
    // Catch2's assertions are not made for use from several threads, so the workers count faults
    // and the test thread checks the total.
    std::atomic< int > faults{ 0 };
    std::vector< std::thread > threads;
    for ( int thread = 0; thread < kThreads; ++thread ) {
        threads.emplace_back( [ & ] {
            for ( int round = 0; round < kRounds; ++round ) {
                // An exception that left the thread's function would end the whole process through
                // std::terminate; here it becomes a fault.
                try {
                    std::map< tstring, std::vector< byte_t > > extracted;
                    reader.extractTo( extracted );
                    std::vector< byte_t > single;
                    reader.extractTo( single, 1 );
                    // The expected bytes are looked up by the path the reader gives for item 1, so
                    // this comparison does not depend on the order in the archive.
                    if ( extracted != files || single != files.at( reader.itemAtIndex( 1 ).path() ) ||
                         reader.items().size() != files.size() ) {
                        ++faults;
                    }
                } catch ( const ZolException& ) {
                    ++faults;
                }
            }
        } );
    }
    for ( auto& thread : threads ) {
        thread.join();
    }
    CHECK( faults == 0 );
}

TEST_CASE( "Shared objects: one writer filled by several threads at once keeps every item",
           "[lifetimes][threads]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const std::vector< byte_t > content{ 'z', 'o', 'l' };
    ZolArchiveWriter writer{ lib, ZolFormat::Tar };
    constexpr int kThreads = 4;
    constexpr int kItemsEach = 2000;
    std::vector< std::thread > threads;
    for ( int thread = 0; thread < kThreads; ++thread ) {
        // The thread number is captured by value because the loop changes it while earlier threads
        // are already running; the writer and the content are shared.
        threads.emplace_back( [ &, thread ] {
            for ( int item = 0; item < kItemsEach; ++item ) {
                // Names run from "0/0" to "3/1999", so no two items share one.
                writer.addFile( content, std::to_string( thread ) + "/" + std::to_string( item ) );
            }
        } );
    }
    for ( auto& thread : threads ) {
        thread.join();
    }
    std::vector< byte_t > archive;
    writer.compressTo( archive );
    const ZolArchiveReader reader{ lib, archive, ZolFormat::Tar };
    // 4 threads times 2000 items make 8000; an add lost between two threads would leave fewer.
    CHECK( reader.filesCount() == kThreads * kItemsEach );
}

TEST_CASE( "Shared objects: a derived writer's own use of its items waits for another thread's changes",
           "[lifetimes][threads]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const std::vector< byte_t > content{ 'z', 'o', 'l' };
    OwnWriter writer{ lib, ZolFormat::Tar };
    constexpr std::uint32_t kItems = 3250;
    constexpr std::uint32_t kItemsBeforeStartingOver = 500;
    // Tells the loop below when to stop, and is cleared only after the last add.
    std::atomic< bool > changing{ true };
    std::thread changer{ [ & ] {
        // Counting from 1 puts the start over right after the 500th, 1000th and later multiples,
        // so the list never holds more than 500 items.
        for ( std::uint32_t item = 1; item <= kItems; ++item ) {
            writer.addFile( content, std::to_string( item ) );
            if ( item % kItemsBeforeStartingOver == 0 ) {
                writer.startOver();
            }
        }
        changing = false;
    } };
    int faults = 0;
    while ( changing ) {
        std::vector< byte_t > archive;
        writer.writeOwnWay( archive );
        // The list may be read between an add and the start over that follows it: a full list is
        // sound, one past it is not.
        faults += ZolArchiveReader{ lib, archive, ZolFormat::Tar }.itemsCount() <= kItemsBeforeStartingOver ? 0 : 1;
    }
    // From here on nothing changes the list, so the archive written next has an exact expected
    // count.
    changer.join();
    std::vector< byte_t > archive;
    writer.writeOwnWay( archive );
    // The last start over comes at item 3000, which leaves items 3001 to 3250: 250, the same as
    // 3250 % 500.
    CHECK( ZolArchiveReader{ lib, archive, ZolFormat::Tar }.itemsCount() == kItems % kItemsBeforeStartingOver );
    CHECK( faults == 0 );
}

TEST_CASE( "Shared objects: views into an archive are refused on a temporary reader", "[lifetimes]" ) {
    CHECK( every_view_of< const ZolArchiveReader& > );
    CHECK( every_view_of< ZolArchiveReader& > );
    CHECK( every_view_of< const ZolInputArchive& > );
    // A plain type counts as a temporary here, because declval turns it into an rvalue reference.
    CHECK_FALSE( any_view_of< ZolArchiveReader > );
    CHECK_FALSE( any_view_of< ZolArchiveReader&& > );
    // A const temporary is asked about separately, since it would bind to an accessor overload
    // meant for const named objects.
    CHECK_FALSE( any_view_of< const ZolArchiveReader&& > );
    CHECK_FALSE( any_view_of< ZolInputArchive&& > );
}

TEST_CASE( "Shared objects: references into an object are refused on a temporary one", "[lifetimes]" ) {
    // The kept form is a const reference, so this also requires that the accessors can be called
    // on a const object. On a temporary the returned reference would outlive the object it points
    // into.
    CHECK( references_only_into_kept< const ZolArchiveReader&, ZolArchiveReader&&, ArchivePathOf, HandlerOf,
                                      EngineArchiveOf, FormatOf, ExtractionFormatOf > );
    CHECK( references_only_into_kept< const ZolInputArchive&, ZolInputArchive&&, ArchivePathOf, HandlerOf,
                                      EngineArchiveOf > );
    CHECK( references_only_into_kept< const ZolFileExtractor&, ZolFileExtractor&&, FormatOf, ExtractionFormatOf > );
    CHECK( references_only_into_kept< const ZolArchiveWriter&, ZolArchiveWriter&&, FormatOf, CompressionFormatOf > );
    CHECK( references_only_into_kept< const ZolMemCompressor&, ZolMemCompressor&&, FormatOf, CompressionFormatOf > );
    CHECK( references_only_into_kept< const ZolAbstractArchiveHandler&, ZolAbstractArchiveHandler&&, FormatOf > );
    CHECK( references_only_into_kept< const ZolException&, ZolException&&, FailedFilesOf > );
}

TEST_CASE( "Shared objects: getters give whole values while another thread sets them", "[lifetimes][threads]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    ZolMemExtractor extractor{ lib, ZolFormat::SevenZip };
    ZolArchiveWriter writer{ lib, ZolFormat::SevenZip };
    // Long enough to live on the heap, so that a torn read shows.
    const std::vector< tstring > passwords{ tstring( 64, 'a' ), tstring( 80, 'b' ) };
    // The callback owns a copy of its tag and answers true only for the two lengths in use, 64 and
    // 80, so a damaged copy can be noticed when it is called.
    const auto progressOf = []( const tstring& tag ) {
        return [ tag ]( std::uint64_t ) { return tag.size() == 64 || tag.size() == 80; };
    };
    // Has no answer to check; calling it still uses a callback that was copied while the setter
    // was replacing it.
    const auto fileOf = []( const tstring& tag ) { return [ tag ]( const tstring& ) {}; };
    // Set before the thread starts, so that a defined password can be demanded from the very first
    // read.
    extractor.setPassword( passwords[ 0 ] );
    writer.setPassword( passwords[ 0 ] );

    constexpr int kRounds = 20000;
    std::atomic< bool > setting{ true };
    std::thread setter{ [ & ] {
        for ( int round = 0; round < kRounds; ++round ) {
            // Even rounds use the 64 letters "a" and odd rounds the 80 letters "b"; level and
            // volume size alternate in step.
            const tstring& password = passwords[ round % 2 ];
            extractor.setPassword( password );
            extractor.setProgressCallback( progressOf( password ) );
            extractor.setFileCallback( fileOf( password ) );
            writer.setPassword( password );
            writer.setCompressionLevel( round % 2 == 0 ? ZolCompressionLevel::Fast : ZolCompressionLevel::Ultra );
            writer.setVolumeSize( round % 2 == 0 ? 1000 : 2000 );
        }
        setting = false;
    } };
    int faults = 0;
    int reads = 0;
    // The second condition guarantees one read even if the setter finishes before this loop
    // begins.
    while ( setting || reads == 0 ) {
        ++reads;
        const tstring password = extractor.password();
        const tstring written = writer.password();
        const ProgressCallback progress = extractor.progressCallback();
        const FileCallback file = extractor.fileCallback();
        const ZolCompressionLevel level = writer.compressionLevel();
        const std::uint64_t volumeSize = writer.volumeSize();
        if ( file ) {
            file( password );
        }
        // Each value is judged by itself, never against another, because two getters may see
        // different rounds. Normal, 0 and an empty progress callback are accepted too, since a
        // read may come before the setter's first round has set them.
        const bool whole = ( password == passwords[ 0 ] || password == passwords[ 1 ] ) &&
                           ( written == passwords[ 0 ] || written == passwords[ 1 ] ) &&
                           extractor.isPasswordDefined() && ( !progress || progress( 0 ) ) &&
                           ( level == ZolCompressionLevel::Normal || level == ZolCompressionLevel::Fast ||
                             level == ZolCompressionLevel::Ultra ) &&
                           ( volumeSize == 0 || volumeSize == 1000 || volumeSize == 2000 );
        faults += whole ? 0 : 1;
    }
    setter.join();
    CHECK( faults == 0 );
}

TEST_CASE( "Shared objects: an extractor runs one call at a time from its opening on", "[lifetimes][threads]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const tstring password = "shared secret";
    ZolArchiveWriter writer{ lib, ZolFormat::SevenZip };
    writer.setPassword( password, true );
    const std::vector< byte_t > content{ 'z', 'o', 'l' };
    writer.addFile( content, "secret.txt" );
    std::vector< byte_t > archive;
    writer.compressTo( archive );

    ZolMemExtractor extractor{ lib, ZolFormat::SevenZip };
    CallbackGate gate;
    // Both calls need the password, so both can reach the gate: a second one opening the archive
    // during the first one's wait is noted in pass().
    extractor.setPasswordCallback( [ & ] {
        gate.pass();
        return password;
    } );
    std::vector< byte_t > second;
    const bool overlapped = calls_overlap(
        gate, [ & ] { extractor.test( archive ); }, [ & ] { extractor.extract( archive, second, 0 ); } );
    CHECK_FALSE( overlapped );
    // Having waited, the second call must still deliver its own complete result.
    CHECK( second == content );
}

TEST_CASE( "Shared objects: a reader's accessors wait while another thread extracts from it", "[lifetimes][threads]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const auto files = noisy_files( 2, 1024 );
    const std::vector< byte_t > archive = archive_of( lib, ZolFormat::SevenZip, files );
    ZolArchiveReader reader{ lib, archive, ZolFormat::SevenZip };

    using Accessor = std::pair< const char*, std::function< bool( const ZolArchiveReader& ) > >;
    // The test runs anew for each accessor, with its own reader and gate. Each entry also checks
    // the answer against the two files made above: file0.bin at index 0, file1.bin at index 1,
    // 1024 bytes each.
    const Accessor accessor = GENERATE( values< Accessor >( {
        { "itemsCount", []( const ZolArchiveReader& read ) { return read.itemsCount() == 2; } },
        { "itemProperty",
          []( const ZolArchiveReader& read ) {
              return read.itemProperty( 1, ZolProperty::Path ).getString() == "file1.bin";
          } },
        { "itemAtIndex", []( const ZolArchiveReader& read ) { return read.itemAtIndex( 0 ).path() == "file0.bin"; } },
        { "find", []( const ZolArchiveReader& read ) { return read.find( "file1.bin" ) != read.cend(); } },
        { "iteration", []( const ZolArchiveReader& read ) { return read.begin()->size() == 1024; } },
        { "archiveProperty",
          []( const ZolArchiveReader& read ) { return !read.archiveProperty( ZolProperty::PhySize ).isEmpty(); } },
        { "isItemFolder", []( const ZolArchiveReader& read ) { return !read.isItemFolder( 1 ); } },
    } ) );
    CAPTURE( accessor.first );
    CallbackGate gate;
    // Holds the extraction at its first file. The accessors do not go through the gate, so an
    // overlap here is found by noteReturn() alone.
    reader.setFileCallback( [ &gate ]( const tstring& ) { gate.pass(); } );
    std::map< tstring, std::vector< byte_t > > extracted;
    // Written on the test's own thread, since calls_overlap runs its second call there.
    bool answered = false;
    const bool overlapped = calls_overlap(
        gate, [ & ] { reader.extractTo( extracted ); }, [ & ] { answered = accessor.second( reader ); } );
    CHECK_FALSE( overlapped );
    CHECK( answered );
    // The accessor that came in between must not have disturbed the extraction.
    CHECK( extracted == files );
}

TEST_CASE( "Shared objects: a reader answers inside callbacks that the engine runs on threads of its own",
           "[lifetimes][threads]" ) {
    const ZoltaLibrary lib{ sevenzip_lib_path() };
    const ScratchDirectory scratch{ "zolta-engine-threads" };
    const auto files = noisy_files( 2, 256 * 1024 );
    std::vector< std::string > arguments{ "a", "-m0=BCJ", "-m1=LZMA", "-bd", ( scratch.path() / "filtered.7z" ).string() };
    for ( const auto& file : files ) {
        const fs::path path = scratch.path() / file.first;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // 7z reads it.
        std::ofstream{ path, std::ios::binary }.write( reinterpret_cast< const char* >( file.second.data() ),
                                                       static_cast< std::streamsize >( file.second.size() ) );
        arguments.push_back( path.string() );
    }
    // With a filter ahead of the decoder the engine writes the items, and asks for their
    // streams, from a thread of its own.
    REQUIRE( run_7z( arguments ).exitCode == 0 );
    ZolArchiveReader reader{ lib, ( scratch.path() / "filtered.7z" ).string(), ZolFormat::SevenZip };

    const std::thread::id testThread = std::this_thread::get_id();
    // Atomic, like the flag below, because the callback may run on a thread other than this one.
    std::atomic< int > answered{ 0 };
    std::atomic< bool > calledFromEngineThread{ false };
    // The callback asks the very reader that is extracting. If its accessors made this thread wait
    // for the extraction to end, neither would finish, as the extraction itself waits for the
    // callback. The previous test demands the opposite for an unrelated thread.
    reader.setFileCallback( [ & ]( const tstring& path ) {
        calledFromEngineThread = calledFromEngineThread || std::this_thread::get_id() != testThread;
        if ( reader.itemsCount() == files.size() && reader.filesCount() == files.size() &&
             reader.find( path ) != reader.cend() ) {
            ++answered;
        }
    } );
    std::map< tstring, std::vector< byte_t > > extracted;
    reader.extractTo( extracted );
    reader.test();
    reader.extractTo( ( scratch.path() / "out" ).string() );
    // Only shown next to a failure and not required: which thread runs the callback is up to the
    // engine.
    INFO( "called back from an engine thread: " << calledFromEngineThread );
    CHECK( extracted == files );
    // Three operations, each calling back once for each of the 2 files, make 6; fewer means that
    // some callback got a wrong answer or was not run.
    CHECK( answered == 3 * static_cast< int >( files.size() ) );
}
