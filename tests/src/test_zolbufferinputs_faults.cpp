/*
 * Checks which buffer arguments the writer, editor, reader and input archive accept, without
 * building any of these objects. Calls to methods are probed with std::void_t and constructors
 * with std::is_constructible, and the single test case reports the resulting booleans at run time.
 * A plain const reference parameter would also bind to a temporary, so a refusal needs something
 * more than that, such as a deleted rvalue overload.
 */
#include <catch2/catch.hpp>

#include <zolta/zolarchiveeditor.hpp>
#include <zolta/zolarchivereader.hpp>
#include <zolta/zolarchivewriter.hpp>
#include <zolta/zolinputarchive.hpp>
#include <zolta/zoltalibrary.hpp>

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

using namespace zolta;

namespace {

// Each buffer kind as a call would pass it: a named buffer, or a temporary.
using Named = const std::vector< byte_t >&;
using Temporary = std::vector< byte_t >&&;

// The primary template is the fallback answer. When the decltype in the specialization names a
// call that does not compile, or one that resolves to a deleted overload, substitution fails and
// this false_type is chosen instead of a build error.
template< typename Buffer, typename = void >
struct WriterTakes : std::false_type {};
template< typename Buffer >
struct WriterTakes< Buffer, std::void_t< decltype( std::declval< ZolArchiveWriter& >().addFile( std::declval< Buffer >(), tstring{} ) ) > >
    : std::true_type {};

template< typename Buffer, typename = void >
struct EditorTakesByIndex : std::false_type {};
template< typename Buffer >
struct EditorTakesByIndex<
    Buffer,
    std::void_t< decltype( std::declval< ZolArchiveEditor& >().updateItem( std::uint32_t{ 0 }, std::declval< Buffer >() ) ) > >
    : std::true_type {};

template< typename Buffer, typename = void >
struct EditorTakesByPath : std::false_type {};
template< typename Buffer >
struct EditorTakesByPath<
    Buffer,
    std::void_t< decltype( std::declval< ZolArchiveEditor& >().updateItem( tstring{}, std::declval< Buffer >() ) ) > >
    : std::true_type {};

// Both constructor forms, with and without the trailing tstring, must accept the buffer for this
// to be true.
template< typename Buffer >
constexpr bool reader_takes = std::is_constructible< ZolArchiveReader, const ZoltaLibrary&, Buffer, const ZolInFormat& >::value &&
                              std::is_constructible< ZolArchiveReader, const ZoltaLibrary&, Buffer, const ZolInFormat&, const tstring& >::value;

template< typename Buffer >
constexpr bool reader_from_start_takes =
    std::is_constructible< ZolArchiveReader, const ZoltaLibrary&, Buffer, ArchiveStartOffset, const ZolInFormat& >::value;

template< typename Buffer >
constexpr bool input_archive_takes =
    std::is_constructible< ZolInputArchive, const ZolAbstractArchiveHandler&, Buffer >::value;

} // namespace

TEST_CASE( "Buffer inputs: the buffers that are kept by reference cannot be temporaries", "[buffers]" ) {
    // CHECK goes on after a failure, so one run lists each combination that has changed.
    CHECK( reader_takes< Named > );
    CHECK_FALSE( reader_takes< Temporary > );
    CHECK( reader_from_start_takes< Named > );
    CHECK_FALSE( reader_from_start_takes< Temporary > );
    CHECK( input_archive_takes< Named > );
    CHECK_FALSE( input_archive_takes< Temporary > );
    CHECK( WriterTakes< Named >::value );
    CHECK_FALSE( WriterTakes< Temporary >::value );
    CHECK( EditorTakesByIndex< Named >::value );
    CHECK_FALSE( EditorTakesByIndex< Temporary >::value );
    CHECK( EditorTakesByPath< Named >::value );
    CHECK_FALSE( EditorTakesByPath< Temporary >::value );
}
