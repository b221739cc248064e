/*
 * Opens an archive from a file, a buffer or a stream and answers questions about its contents as a
 * whole. The constructors set up the opener base, which carries the library, format and password,
 * and then the input archive base that uses it. The static encryption checks open a temporary
 * reader and judge by its answer or by the error thrown. The queries on an open reader hold the
 * access lock throughout, so that a series of engine calls is not interleaved with another
 * thread's. items first works out which properties the handler can hold, then packs them item by
 * item.
 */
#include "zolta/zolarchivereader.hpp"

#include "internal/com.hpp"
#include "internal/engineproperty.hpp"
#include "internal/listingblocks.hpp"
#include "internal/util.hpp"
#include "internal/volumepath.hpp"
#include "zolta/zolerrorcode.hpp"
#include "zolta/zolexception.hpp"
#include "zolta/zolformat.hpp"

#include <bitset>
#include <vector>
#include <system_error>

namespace zolta {

namespace {

// The ids that the handlers of the known formats answer without declaring them, besides the
// path, which some formats derive from the archive's name. Each id asked costs a call into the
// engine for every item, so a listing asks for no more than the handler can hold.
struct UndeclaredProperties {
    // Points at one of the static format objects and does not own it; the lookup compares the
    // formats themselves, not their addresses.
    const ZolInFormat* format;
    std::vector< ZolProperty > properties;
};

// An empty list is a statement too: that format needs nothing beyond the path. Removing such an
// entry would send the format to the broad fallback list and make its listings slower.
const std::vector< UndeclaredProperties >& undeclared_properties() {
    static const std::vector< UndeclaredProperties > kUndeclared{
        { &ZolFormat::SevenZip, { ZolProperty::IsDir, ZolProperty::IsAnti } },
        { &ZolFormat::Zip, { ZolProperty::TimeType, ZolProperty::PosixAttrib } },
        { &ZolFormat::GZip, { ZolProperty::TimeType } },
        { &ZolFormat::Wim, { ZolProperty::Name, ZolProperty::StreamId } },
        { &ZolFormat::Split, { ZolProperty::PackSize } },
        { &ZolFormat::BZip2, {} },
        { &ZolFormat::Xz, {} },
        { &ZolFormat::Lzma, {} },
        { &ZolFormat::Tar, {} },
        { &ZolFormat::Iso, {} },
        { &ZolFormat::Rar, {} },
        { &ZolFormat::Rar5, {} },
        { &ZolFormat::Lzh, {} } };
    return kUndeclared;
}

// For the handler of any other format: what the item accessors read and what the handlers
// above answer undeclared.
constexpr ZolProperty kOtherFormatProperties[] = {
    ZolProperty::Name,      ZolProperty::Extension, ZolProperty::IsDir,     ZolProperty::Size,
    ZolProperty::PackSize,  ZolProperty::Attrib,    ZolProperty::CTime,     ZolProperty::ATime,
    ZolProperty::MTime,     ZolProperty::Encrypted, ZolProperty::CRC,       ZolProperty::IsAnti,
    ZolProperty::Method,    ZolProperty::TimeType,  ZolProperty::PosixAttrib, ZolProperty::SymLink,
    ZolProperty::HardLink,  ZolProperty::StreamId };

// One more than the last id, because ids start at zero and the last one needs a bit as well.
constexpr std::uint32_t kIdCount = static_cast< std::uint32_t >( kLastListedProperty ) + 1;

void set_undeclared_properties( const ZolInFormat& format, std::bitset< kIdCount >& listed ) {
    listed.set( static_cast< std::uint32_t >( ZolProperty::Path ) );
    for ( const UndeclaredProperties& known : undeclared_properties() ) {
        if ( *known.format == format ) {
            for ( const ZolProperty property : known.properties ) {
                listed.set( static_cast< std::uint32_t >( property ) );
            }
            // A known format stops here; the broad list below is for formats that matched no
            // entry.
            return;
        }
    }
    for ( const ZolProperty property : kOtherFormatProperties ) {
        listed.set( static_cast< std::uint32_t >( property ) );
    }
}

// The item properties to read for a listing, in id order: those the handler declares and those
// it answers undeclared. Asking for each of the listed ids instead costs most of a listing's time.
std::vector< ZolProperty > listed_item_properties( IInArchive* archive, const ZolInFormat& format ) {
    std::bitset< kIdCount > listed;
    set_undeclared_properties( format, listed );
    UInt32 declaredCount = 0;
    if ( archive->GetNumberOfProperties( &declaredCount ) != S_OK ) {
        // With the number of declared ids unknown, every id is selected. The loop condition then
        // fails at once, so no declaration is queried.
        listed.set();
    }
    for ( UInt32 declared = 0; declared < declaredCount && !listed.all(); ++declared ) {
        BSTR name = nullptr;
        PROPID id = 0;
        VARTYPE type = VT_EMPTY;
        const HRESULT result = archive->GetPropertyInfo( declared, &name, &id, &type );
        // Frees the name before the result is looked at, so that a failed call does not skip the
        // release. SysFreeString accepts a null pointer.
        SysFreeString( name );
        if ( result != S_OK ) {
            listed.set(); // unsure what the handler holds: read every id
        } else if ( id < kIdCount ) {
            listed.set( id );
        }
    }
    std::vector< ZolProperty > properties;
    // Walking the bits upwards gives ascending ids without duplicates, even when a property is
    // both declared and in the undeclared list.
    for ( std::uint32_t id = 0; id < kIdCount; ++id ) {
        if ( listed.test( id ) ) {
            properties.push_back( static_cast< ZolProperty >( id ) );
        }
    }
    return properties;
}

// Tries to open the input without supplying a password. An archive that opens has readable
// headers, so the answer is false; a failure counts as encryption only when it carries the
// encrypted open error. Any other ZolException also gives false.
template< typename Input >
bool header_encrypted( const ZoltaLibrary& library, Input& input, const ZolInFormat& format ) {
    try {
        const ZolArchiveReader reader{ library, input, format };
        return false;
    } catch ( const ZolException& exception ) {
        return is_open_error_encrypted( exception.code() );
    }
}

template< typename Input >
bool encrypted( const ZoltaLibrary& library, Input& input, const ZolInFormat& format ) {
    try {
        const ZolArchiveReader reader{ library, input, format };
        // The headers could be read without a password, so the items themselves are examined. When
        // the headers are encrypted the constructor throws instead, and the handler below returns
        // true.
        return reader.isEncrypted();
    } catch ( const ZolException& exception ) {
        return is_open_error_encrypted( exception.code() );
    }
}

} // namespace

ZolArchiveReader::ZolArchiveReader( const ZoltaLibrary& library, const tstring& inFile, const ZolInFormat& format,
                                    const tstring& password )
    : ZolArchiveReader{ library, inFile, ArchiveStartOffset::None, format, password } {}

ZolArchiveReader::ZolArchiveReader( const ZoltaLibrary& library, const std::vector< byte_t >& inBuffer,
                                    const ZolInFormat& format, const tstring& password )
    : ZolArchiveReader{ library, inBuffer, ArchiveStartOffset::None, format, password } {}

ZolArchiveReader::ZolArchiveReader( const ZoltaLibrary& library, std::istream& inStream, const ZolInFormat& format,
                                    const tstring& password )
    : ZolArchiveReader{ library, inStream, ArchiveStartOffset::None, format, password } {}

// The input archive base receives *this as its opener, so the opener base must already be
// constructed. The order in which the class declares its bases decides that, not the order of this
// list.
ZolArchiveReader::ZolArchiveReader( const ZoltaLibrary& library, const tstring& inFile,
                                    ArchiveStartOffset startOffset, const ZolInFormat& format,
                                    const tstring& password )
    : ZolAbstractArchiveOpener{ library, format, password }, ZolInputArchive{ *this, inFile, startOffset } {}

ZolArchiveReader::ZolArchiveReader( const ZoltaLibrary& library, const std::vector< byte_t >& inBuffer,
                                    ArchiveStartOffset startOffset, const ZolInFormat& format,
                                    const tstring& password )
    : ZolAbstractArchiveOpener{ library, format, password }, ZolInputArchive{ *this, inBuffer, startOffset } {}

ZolArchiveReader::ZolArchiveReader( const ZoltaLibrary& library, std::istream& inStream,
                                    ArchiveStartOffset startOffset, const ZolInFormat& format,
                                    const tstring& password )
    : ZolAbstractArchiveOpener{ library, format, password }, ZolInputArchive{ *this, inStream, startOffset } {}

bool ZolArchiveReader::isHeaderEncrypted( const ZoltaLibrary& library, const tstring& inFile, const ZolInFormat& format ) {
    return header_encrypted( library, inFile, format );
}

bool ZolArchiveReader::isHeaderEncrypted( const ZoltaLibrary& library, const std::vector< byte_t >& inBuffer,
                                          const ZolInFormat& format ) {
    return header_encrypted( library, inBuffer, format );
}

bool ZolArchiveReader::isHeaderEncrypted( const ZoltaLibrary& library, std::istream& inStream, const ZolInFormat& format ) {
    return header_encrypted( library, inStream, format );
}

bool ZolArchiveReader::isEncrypted( const ZoltaLibrary& library, const tstring& inFile, const ZolInFormat& format ) {
    return encrypted( library, inFile, format );
}

bool ZolArchiveReader::isEncrypted( const ZoltaLibrary& library, const std::vector< byte_t >& inBuffer,
                                    const ZolInFormat& format ) {
    return encrypted( library, inBuffer, format );
}

bool ZolArchiveReader::isEncrypted( const ZoltaLibrary& library, std::istream& inStream, const ZolInFormat& format ) {
    return encrypted( library, inStream, format );
}

std::map< ZolProperty, ZolPropVariant > ZolArchiveReader::archiveProperties() const {
    const auto lock = lockAccess();
    std::map< ZolProperty, ZolPropVariant > properties;
    for ( std::uint32_t id = 0; id <= static_cast< std::uint32_t >( kLastListedProperty ); ++id ) {
        const auto property = static_cast< ZolProperty >( id );
        ZolPropVariant value = archiveProperty( property );
        // Properties the archive does not have are left out, so a missing key in the result means
        // an empty value.
        if ( !value.isEmpty() ) {
            properties.emplace( property, std::move( value ) );
        }
    }
    return properties;
}

// Takes a snapshot: the returned items read from their own packed blocks and do not go back to the
// engine. The lock covers both the choice of properties and the reading of the items.
std::vector< ZolArchiveItemInfo > ZolArchiveReader::items() const {
    const auto lock = lockAccess();
    const std::vector< ZolProperty > properties = listed_item_properties( engineArchive(), format() );
    const std::uint32_t count = itemsCount();
    std::vector< ZolArchiveItemInfo > result;
    result.reserve( count );
    IInArchive* const engine = engineArchive();
    // The writer is given the property list once, and add refers to an entry by its slot. Slots
    // must therefore follow the order of this same vector.
    ListingBlockWriter writer{ properties };
    ZolPropVariant value;
    for ( std::uint32_t index = 0; index < count; ++index ) {
        for ( std::size_t slot = 0; slot < properties.size(); ++slot ) {
            read_item_property( engine, *this, index, properties[ slot ], value );
            writer.add( slot, value );
        }
        // finish hands over the block of the current item, and the writer is then reused for the
        // next one.
        result.push_back( ZolArchiveItemInfo{ index, writer.finish() } );
    }
    return result;
}

std::uint32_t ZolArchiveReader::foldersCount() const {
    const auto lock = lockAccess();
    const std::uint32_t count = itemsCount();
    std::uint32_t folders = 0;
    for ( std::uint32_t index = 0; index < count; ++index ) {
        folders += isItemFolder( index ) ? 1 : 0;
    }
    return folders;
}

std::uint32_t ZolArchiveReader::filesCount() const {
    const auto lock = lockAccess();
    // Whatever is not a folder counts as a file: 10 items with 3 folders give 7. foldersCount
    // locks again while this lock is held, so the lock must be one that the same thread can take
    // twice.
    return itemsCount() - foldersCount();
}

std::uint64_t ZolArchiveReader::size() const {
    const auto lock = lockAccess();
    std::uint64_t total = 0;
    for ( const auto& item : *this ) {
        // Folders add nothing, even if the archive stores a size for them.
        total += item.isDir() ? 0 : item.size();
    }
    return total;
}

std::uint64_t ZolArchiveReader::packSize() const {
    const auto lock = lockAccess();
    std::uint64_t total = 0;
    for ( const auto& item : *this ) {
        total += item.isDir() ? 0 : item.packSize();
    }
    return total;
}

// True as soon as one file is encrypted, whereas the member isEncrypted requires it of all files.
bool ZolArchiveReader::hasEncryptedItems() const {
    const auto lock = lockAccess();
    for ( const auto& item : *this ) {
        if ( !item.isDir() && item.isEncrypted() ) {
            return true;
        }
    }
    return false;
}

// Folders are skipped and a single plain file settles the answer as false. hasFiles keeps an
// archive that is empty or holds only folders from being reported as encrypted.
bool ZolArchiveReader::isEncrypted() const {
    const auto lock = lockAccess();
    bool hasFiles = false;
    for ( const auto& item : *this ) {
        if ( item.isDir() ) {
            continue;
        }
        if ( !item.isEncrypted() ) {
            return false;
        }
        hasFiles = true;
    }
    return hasFiles;
}

bool ZolArchiveReader::isSolid() const {
    const auto lock = lockAccess();
    const ZolPropVariant solid = archiveProperty( ZolProperty::Solid );
    return solid.isBool() && solid.getBool();
}

bool ZolArchiveReader::isMultiVolume() const {
    const auto lock = lockAccess();
    // Either sign is enough: the split format itself or a path that looks like a first volume. The
    // archive's own property is asked only after both have failed.
    if ( format() == ZolFormat::Split || is_first_volume_path( archivePath() ) ) {
        return true;
    }
    const ZolPropVariant isVolume = archiveProperty( ZolProperty::IsVolume );
    return isVolume.isBool() && isVolume.getBool();
}

std::uint32_t ZolArchiveReader::volumesCount() const {
    const auto lock = lockAccess();
    if ( format() != ZolFormat::Split && is_first_volume_path( archivePath() ) ) {
        // Counting starts at 2 because the open archive is volume 1. The loop stops at the first
        // volume not found: with volumes 1 to 3 present it ends at 4 and returns 3, and a missing
        // volume 2 gives 1 whatever follows it.
        std::uint32_t volume = 2;
        // The overload with an error code makes a failed lookup end the count instead of throwing.
        std::error_code error;
        while ( fs::exists( volume_path( volume_set_path( fs::path{ archivePath() } ), volume ), error ) ) {
            ++volume;
        }
        return volume - 1;
    }
    const ZolPropVariant volumes = archiveProperty( ZolProperty::NumVolumes );
    // An archive that does not report a count is taken to be a single volume.
    return volumes.isEmpty() ? 1 : clamp_cast< std::uint32_t >( volumes.getUInt64() );
}

} // namespace zolta
