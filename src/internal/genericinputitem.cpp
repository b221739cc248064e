/*
 * Answers the engine's property queries for items being added to an archive. itemProperty collects
 * its values from the virtual getters, so a subclass supplies facts and not variants;
 * NamedContentItem does this for named content without a file behind it. Paths pass through
 * engine_item_path first, and POSIX modes travel in the upper half of the attribute word.
 */
#include "genericinputitem.hpp"

#include "internal/dateutil.hpp"
#include "internal/stringutil.hpp"

#include <sys/stat.h>

namespace zolta {

tstring engine_item_path( const fs::path& inArchivePath ) {
    tstring text = inArchivePath.lexically_normal().generic_string();
    // lexically_normal keeps a trailing separator, which has to go; the size test leaves a lone
    // "/" intact.
    while ( text.size() > 1 && text.back() == '/' ) {
        text.pop_back();
    }
    return text;
}

bool GenericInputItem::isSpecialFile() const {
    return false;
}

tstring GenericInputItem::name() const {
    // The name is taken from the cleaned path, because the file name of "a/b/" would be empty,
    // whereas "a/b" gives "b".
    return fs::path{ engine_item_path( inArchivePath() ) }.filename().string();
}

ZolPropVariant GenericInputItem::itemProperty( ZolProperty property ) const {
    switch ( property ) {
        case ZolProperty::Path:
            return ZolPropVariant{ to_engine_string( engine_item_path( inArchivePath() ) ) };
        case ZolProperty::Name:
            return ZolPropVariant{ to_engine_string( name() ) };
        case ZolProperty::IsDir:
            return ZolPropVariant{ isDir() };
        case ZolProperty::Size:
            return ZolPropVariant{ size() };
        case ZolProperty::Attrib:
            return ZolPropVariant{ attributes() };
        case ZolProperty::PosixAttrib:
            // Undoes the shift in posix_mode_to_attributes: the upper 16 bits are the mode.
            return ZolPropVariant{ static_cast< std::uint32_t >( attributes() >> 16U ) };
        case ZolProperty::CTime:
            return ZolPropVariant{ creationTime() };
        case ZolProperty::ATime:
            return ZolPropVariant{ lastAccessTime() };
        case ZolProperty::MTime:
            return ZolPropVariant{ lastWriteTime() };
        case ZolProperty::IsAnti:
            return ZolPropVariant{ false };
        default:
            // A property without a case here yields an empty variant.
            return ZolPropVariant{};
    }
}

std::uint32_t posix_mode_to_attributes( std::uint32_t mode ) noexcept {
    // The mode 0100644 is 0x81A4 and becomes 0x81A40000, with the flag bits added below it.
    std::uint32_t attributes = FILE_ATTRIBUTE_UNIX_EXTENSION | ( mode << 16U );
    attributes |= S_ISDIR( mode ) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // Read-only follows the owner's write bit alone; group and others do not matter.
    if ( ( mode & S_IWUSR ) == 0 ) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    return attributes;
}

// The clock is read once, so the three times are identical and stay the same on repeated queries.
NamedContentItem::NamedContentItem( const tstring& name ) : mName{ name }, mTime{ current_filetime() } {}

bool NamedContentItem::isDir() const {
    return false;
}

bool NamedContentItem::isSymLink() const {
    return false;
}

tstring NamedContentItem::path() const {
    return mName;
}

std::uint32_t NamedContentItem::attributes() const {
    return posix_mode_to_attributes( S_IFREG | 0644 );
}

fs::path NamedContentItem::inArchivePath() const {
    return mName;
}

FILETIME NamedContentItem::creationTime() const {
    return mTime;
}

FILETIME NamedContentItem::lastAccessTime() const {
    return mTime;
}

FILETIME NamedContentItem::lastWriteTime() const {
    return mTime;
}

} // namespace zolta
