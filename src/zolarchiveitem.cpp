/*
 * Turns the raw property variants of one archive entry into typed answers such as a name, a size
 * or a time. The property accessors ask itemProperty, which the derived classes implement, and
 * replace a missing value with a default. Text goes through stringProperty, and name, path and
 * extension fall back to a second source when the first has no text. The link test combines a text
 * property with the attribute word.
 */
#include "zolta/zolarchiveitem.hpp"

#include "internal/dateutil.hpp"

#include <chrono>

namespace zolta {

namespace {

// Marks an attribute word whose upper 16 bits hold a POSIX file mode.
constexpr std::uint32_t kPosixModeFlag = 0x8000;
constexpr std::uint32_t kReparsePointFlag = 0x0400;
constexpr std::uint32_t kSymlinkFileType = 0xA; // the top four bits of S_IFLNK (0120000)

} // namespace

ZolArchiveItem::ZolArchiveItem( std::uint32_t itemIndex ) noexcept : mIndex{ itemIndex } {}

std::uint32_t ZolArchiveItem::index() const noexcept {
    return mIndex;
}

// Leaves text untouched when the property is not a string, so name and path can hand the same
// variable to their second attempt.
bool ZolArchiveItem::stringProperty( ZolProperty property, tstring& text ) const {
    const ZolPropVariant value = itemProperty( property );
    if ( !value.isString() ) {
        return false;
    }
    text = value.getString();
    return true;
}

tstring ZolArchiveItem::name() const {
    tstring text;
    if ( stringProperty( ZolProperty::Name, text ) ) {
        return text;
    }
    // Without a stored name the last component of the path serves: "docs/a.txt" gives "a.txt".
    if ( stringProperty( ZolProperty::Path, text ) ) {
        return fs::path{ text }.filename().string();
    }
    return {};
}

tstring ZolArchiveItem::path() const {
    tstring text;
    if ( stringProperty( ZolProperty::Path, text ) || stringProperty( ZolProperty::Name, text ) ) {
        return text;
    }
    return {};
}

tstring ZolArchiveItem::extension() const {
    if ( isDir() ) {
        return {};
    }
    tstring text;
    if ( stringProperty( ZolProperty::Extension, text ) ) {
        return text;
    }
    // The extension comes with its dot, so "a.tar.gz" yields ".gz" and then "gz". The empty check
    // matters because substr( 1 ) throws on an empty string.
    const tstring dottedExtension = fs::path{ name() }.extension().string();
    return dottedExtension.empty() ? dottedExtension : dottedExtension.substr( 1 );
}

bool ZolArchiveItem::isDir() const {
    const ZolPropVariant isDir = itemProperty( ZolProperty::IsDir );
    return !isDir.isEmpty() && isDir.getBool();
}

bool ZolArchiveItem::isSymLink() const {
    if ( itemProperty( ZolProperty::SymLink ).isString() ) {
        return true;
    }
    // With the POSIX flag set the file type alone decides and the reparse bit is ignored:
    // 0xA1FF8000 >> 28 is 0xA, a link, while 0x81A48000 gives 8, a regular file.
    const std::uint32_t attributeWord = attributes();
    if ( ( attributeWord & kPosixModeFlag ) != 0 ) {
        return ( attributeWord >> 28U ) == kSymlinkFileType;
    }
    return ( attributeWord & kReparsePointFlag ) != 0;
}

bool ZolArchiveItem::isEncrypted() const {
    const ZolPropVariant isEncrypted = itemProperty( ZolProperty::Encrypted );
    return isEncrypted.isBool() && isEncrypted.getBool();
}

std::uint64_t ZolArchiveItem::size() const {
    const ZolPropVariant size = itemProperty( ZolProperty::Size );
    return size.isEmpty() ? 0 : size.getUInt64();
}

std::uint64_t ZolArchiveItem::packSize() const {
    const ZolPropVariant packSize = itemProperty( ZolProperty::PackSize );
    return packSize.isEmpty() ? 0 : packSize.getUInt64();
}

std::uint32_t ZolArchiveItem::crc() const {
    const ZolPropVariant crc = itemProperty( ZolProperty::CRC );
    // Zero is returned for a missing checksum, so it cannot be told apart from a real checksum of
    // zero.
    return crc.isUInt32() ? crc.getUInt32() : 0;
}

std::uint32_t ZolArchiveItem::attributes() const {
    const ZolPropVariant attributes = itemProperty( ZolProperty::Attrib );
    return attributes.isUInt32() ? attributes.getUInt32() : 0;
}

time_type ZolArchiveItem::itemTime( ZolProperty property ) const {
    const ZolPropVariant time = itemProperty( property );
    // An item without this time reports the moment of the call, so two calls can return different
    // values.
    return time.isFileTime() ? filetime_to_system_time( time.getFileTime() ) : std::chrono::system_clock::now();
}

time_type ZolArchiveItem::creationTime() const {
    return itemTime( ZolProperty::CTime );
}

time_type ZolArchiveItem::lastAccessTime() const {
    return itemTime( ZolProperty::ATime );
}

time_type ZolArchiveItem::lastWriteTime() const {
    return itemTime( ZolProperty::MTime );
}

ZolPropVariant ZolArchiveItem::propertyValue( std::uint32_t propertyId ) const {
    return itemProperty( static_cast< ZolProperty >( propertyId ) );
}

ZolPropVariant ZolArchiveItem::propertyValue( ZolProperty property ) const {
    return itemProperty( property );
}

} // namespace zolta
