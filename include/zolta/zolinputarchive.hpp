#ifndef ZOLTA_ZOLINPUTARCHIVE_HPP
#define ZOLTA_ZOLINPUTARCHIVE_HPP

#include "zolta/zolabstractarchivehandler.hpp"
#include "zolta/zolarchiveitemoffset.hpp"
#include "zolta/zolexception.hpp"
#include "zolta/zolproperty.hpp"
#include "zolta/zolpropvariant.hpp"
#include "zolta/zoltatypes.hpp"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <vector>

namespace zolta {

struct IInArchive;
struct IInStream;

// Where the engine looks for the start of the archive in the input.
enum struct ArchiveStartOffset : std::uint8_t {
    None = 0,     // anywhere: the engine may find it further into the input
    FileStart = 1 // at the first byte of the input only
};

// An archive opened by the engine: its items and properties, testing and extraction.
// The input (a file, the caller's buffer or stream) is read while the archive lives, so a
// buffer or stream must outlive it; so must the handler whose settings it uses. Every call,
// the opening included, holds the handler's lock (see ZolAbstractArchiveHandler); the item and
// archive accessors may also be called from the callbacks of a running operation, on whichever
// thread the engine runs them. Items, iterators and the references that the accessors return
// (path, handler, the engine's handler) point into the archive: they are refused on a temporary
// one.
class ZolInputArchive {
  public:
    class ConstIterator final {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ZolArchiveItemOffset;
        using difference_type = std::ptrdiff_t;
        using pointer = const ZolArchiveItemOffset*;
        using reference = const ZolArchiveItemOffset&;

        ConstIterator& operator++() noexcept;

        ConstIterator operator++( int ) noexcept;

        // Positions compare by item index only.
        bool operator==( const ConstIterator& other ) const noexcept;

        bool operator!=( const ConstIterator& other ) const noexcept;

        reference operator*() const noexcept;

        pointer operator->() const noexcept;

      private:
        ConstIterator( std::uint32_t itemIndex, const ZolInputArchive& archive ) noexcept;

        ZolArchiveItemOffset mItemOffset;

        friend class ZolInputArchive;
    };

    // Each throws ZolException "Could not open the archive" when the engine refuses the input,
    // with OperationResult::OpenErrorEncrypted when it asked for a password; the path form also
    // "Failed to open the archive file" when the file cannot be read. A path ending in ".001"
    // is read as numbered volumes unless the format is ZolFormat::Split.
    ZolInputArchive( const ZolAbstractArchiveHandler& handler,
                     const tstring& inFile,
                     ArchiveStartOffset startOffset = ArchiveStartOffset::None );

    ZolInputArchive( const ZolAbstractArchiveHandler& handler,
                     const std::vector< byte_t >& inBuffer,
                     ArchiveStartOffset startOffset = ArchiveStartOffset::None );

    ZolInputArchive( const ZolAbstractArchiveHandler& handler,
                     std::istream& inStream,
                     ArchiveStartOffset startOffset = ArchiveStartOffset::None );

    // The buffer is read while the archive lives: a temporary one would be gone at once.
    ZolInputArchive( const ZolAbstractArchiveHandler& handler,
                     std::vector< byte_t >&& inBuffer,
                     ArchiveStartOffset startOffset = ArchiveStartOffset::None ) = delete;

    ZolInputArchive( const ZolInputArchive& ) = delete;
    ZolInputArchive( ZolInputArchive&& ) = delete;
    ZolInputArchive& operator=( const ZolInputArchive& ) = delete;
    ZolInputArchive& operator=( ZolInputArchive&& ) = delete;

    virtual ~ZolInputArchive();

    // The path given for a path input; empty for buffers and streams.
    const tstring& archivePath() const& noexcept;
    const tstring& archivePath() const&& = delete;

    const ZolAbstractArchiveHandler& handler() const& noexcept;
    const ZolAbstractArchiveHandler& handler() const&& = delete;

    std::uint32_t itemsCount() const;

    ZolPropVariant archiveProperty( ZolProperty property ) const;

    // These four throw ZolException with ZolError::InvalidIndex for an index not below
    // itemsCount().
    ZolPropVariant itemProperty( std::uint32_t index, ZolProperty property ) const;

    ZolArchiveItemOffset itemAtIndex( std::uint32_t index ) const&;
    ZolArchiveItemOffset itemAtIndex( std::uint32_t index ) const&& = delete;

    bool isItemFolder( std::uint32_t index ) const;

    bool isItemEncrypted( std::uint32_t index ) const;

    // The engine's integrity check of every item, or of one; throws ZolException on failure.
    // This and every extraction also fail for an archive that the engine found damaged while
    // opening it (cut short, missing volumes, ...), which can still be listed; an extraction
    // into a folder first writes what the engine can give.
    void test() const;

    void testItem( std::uint32_t index ) const;

    // Extraction into a folder (created when missing; "" is the working directory). No item is
    // written outside it: paths climbing out, absolute paths and writes through symbolic links
    // are refused, and a link is restored, with its target as the archive holds it, only when
    // that target stays inside and passes through no link of the archive. Files and folders
    // are readable by their owner only until they are complete and take their own mode; a file
    // already at an item's path is replaced only by the complete new one. An item that cannot
    // be written (damaged data, a missing or wrong password, a write error such as a full disk,
    // a refused path or link) is left out and the others are still written; then one
    // ZolException names every failed item with its own error code in failedFiles(). Its code
    // is the failure's own when one item failed, else ZolError::ExtractionFailed. When the
    // engine stops early, the item it was on and every item it never reached are named too,
    // with the engine's error, which is then the exception's code. test() and extraction into
    // memory or a stream stay all or nothing. An output folder holding a zero byte is refused
    // (ZolError::InvalidOutputPath) before anything is written.
    void extractTo( const tstring& outDir ) const;

    void extractTo( const tstring& outDir, std::vector< std::uint32_t > indices ) const;

    // The contents of one file item.
    void extractTo( std::vector< byte_t >& outBuffer, std::uint32_t index = 0 ) const;

    // The contents of every file item, by item path.
    void extractTo( std::map< tstring, std::vector< byte_t > >& outBuffers ) const;

    // The contents of one file item, written to the stream.
    void extractTo( std::ostream& outStream, std::uint32_t index = 0 ) const;

    // The first item whose path equals the argument byte for byte, else cend().
    ConstIterator find( const tstring& path ) const&;
    ConstIterator find( const tstring& path ) const&& = delete;

    bool contains( const tstring& path ) const;

    ConstIterator begin() const& noexcept;
    ConstIterator end() const&;
    ConstIterator cbegin() const& noexcept;
    ConstIterator cend() const&;
    ConstIterator begin() const&& = delete;
    ConstIterator end() const&& = delete;
    ConstIterator cbegin() const&& = delete;
    ConstIterator cend() const&& = delete;

    // The engine's handler of the opened archive (to update it), owned by this object.
    IInArchive* engineArchive() const& noexcept;
    IInArchive* engineArchive() const&& = delete;

  protected:
    // The handler's lock for an accessor; none inside the engine's callbacks of an operation,
    // which already holds it.
    std::unique_lock< std::recursive_mutex > lockAccess() const;

  private:
    void openArchive( IInStream* inStream, ArchiveStartOffset startOffset );

    // Throws ZolError::InvalidIndex, the message followed by the index, past the last item.
    void checkIndex( std::uint32_t index, const char* message ) const;

    // Whether an item of a volume goes on in a further volume that was not given.
    bool continuesPastInput() const;

    // Whether the archive, by the size the engine gives it, reaches past the end of the input.
    bool endsPastInput() const;

    // Failed files already known (items an extraction lost) follow the archive's own.
    void throwIfDamaged( const FailedFiles& lostItems = {} ) const;

    // Writes what the engine can give, then throws for the items lost and, before that, for
    // an archive found damaged (which is then what lost them).
    void extractToFolder( const std::vector< std::uint32_t >& indices, const tstring& outDir ) const;

    // Closes and releases the engine's handler of the archive.
    struct EngineArchiveRelease {
        void operator()( IInArchive* archive ) const noexcept;
    };

    const ZolAbstractArchiveHandler& mHandler;
    std::unique_ptr< IInArchive, EngineArchiveRelease > mInArchive;
    tstring mArchivePath;
    bool mIsMultiVolumeInput;
    std::vector< tstring > mMissingVolumes;
    // The size of the input; unknown when the engine read further volumes beside it.
    std::optional< std::uint64_t > mInputSize;
};

} // namespace zolta

#endif // ZOLTA_ZOLINPUTARCHIVE_HPP
