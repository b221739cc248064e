#ifndef ZOLTA_ZOLARCHIVEREADER_HPP
#define ZOLTA_ZOLARCHIVEREADER_HPP

#include "zolta/zolabstractarchiveopener.hpp"
#include "zolta/zolarchiveiteminfo.hpp"
#include "zolta/zolinputarchive.hpp"

#include <cstdint>
#include <istream>
#include <map>
#include <vector>

namespace zolta {

// Opens one archive at construction (from a path, the caller's buffer or stream) and reads,
// tests and extracts it. The library, and a buffer or stream input, must outlive the reader.
// The engine seeks in its input: a stream that cannot seek (a pipe) does not open.
// An archive path holding a zero byte is refused (ZolError::InvalidArchivePath), never opened up
// to that byte; so is an editor's.
class ZolArchiveReader final : public ZolAbstractArchiveOpener, public ZolInputArchive {
  public:
    ZolArchiveReader( const ZoltaLibrary& library, const tstring& inFile, const ZolInFormat& format,
                      const tstring& password = {} );

    ZolArchiveReader( const ZoltaLibrary& library, const std::vector< byte_t >& inBuffer, const ZolInFormat& format,
                      const tstring& password = {} );

    ZolArchiveReader( const ZoltaLibrary& library, std::istream& inStream, const ZolInFormat& format,
                      const tstring& password = {} );

    ZolArchiveReader( const ZoltaLibrary& library, const tstring& inFile, ArchiveStartOffset startOffset,
                      const ZolInFormat& format, const tstring& password = {} );

    ZolArchiveReader( const ZoltaLibrary& library, const std::vector< byte_t >& inBuffer,
                      ArchiveStartOffset startOffset, const ZolInFormat& format, const tstring& password = {} );

    ZolArchiveReader( const ZoltaLibrary& library, std::istream& inStream, ArchiveStartOffset startOffset,
                      const ZolInFormat& format, const tstring& password = {} );

    // The reader reads the buffer while it lives: a temporary one would be gone at once.
    ZolArchiveReader( const ZoltaLibrary& library, std::vector< byte_t >&& inBuffer, const ZolInFormat& format,
                      const tstring& password = {} ) = delete;
    ZolArchiveReader( const ZoltaLibrary& library, std::vector< byte_t >&& inBuffer, ArchiveStartOffset startOffset,
                      const ZolInFormat& format, const tstring& password = {} ) = delete;
    // The reader uses the library while it lives: a temporary one would be unloaded at once.
    template< typename... Arguments >
    ZolArchiveReader( ZoltaLibrary&& library, Arguments&&... arguments ) = delete;

    // Whether opening without a password fails because the engine asked for one.
    static bool isHeaderEncrypted( const ZoltaLibrary& library, const tstring& inFile, const ZolInFormat& format );
    static bool isHeaderEncrypted( const ZoltaLibrary& library, const std::vector< byte_t >& inBuffer,
                                   const ZolInFormat& format );
    static bool isHeaderEncrypted( const ZoltaLibrary& library, std::istream& inStream, const ZolInFormat& format );

    // Whether every file of the archive is encrypted (true too when even its headers are).
    static bool isEncrypted( const ZoltaLibrary& library, const tstring& inFile, const ZolInFormat& format );
    static bool isEncrypted( const ZoltaLibrary& library, const std::vector< byte_t >& inBuffer,
                             const ZolInFormat& format );
    static bool isEncrypted( const ZoltaLibrary& library, std::istream& inStream, const ZolInFormat& format );

    // Every non-empty archive property among the listed ids.
    std::map< ZolProperty, ZolPropVariant > archiveProperties() const;

    // Every item, in index order, with its non-empty properties read now.
    std::vector< ZolArchiveItemInfo > items() const;

    std::uint32_t foldersCount() const;

    std::uint32_t filesCount() const;

    // Sums over the items that are not folders.
    std::uint64_t size() const;

    std::uint64_t packSize() const;

    bool hasEncryptedItems() const;

    // At least one file, and every file encrypted.
    bool isEncrypted() const;

    bool isSolid() const;

    bool isMultiVolume() const;

    std::uint32_t volumesCount() const;
};

} // namespace zolta

#endif // ZOLTA_ZOLARCHIVEREADER_HPP
