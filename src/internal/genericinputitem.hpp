#ifndef ZOLTA_INTERNAL_GENERICINPUTITEM_HPP
#define ZOLTA_INTERNAL_GENERICINPUTITEM_HPP

#include "internal/com.hpp"

#include "zolta/windows.hpp"
#include "zolta/zolgenericitem.hpp"
#include "zolta/zolpropvariant.hpp"
#include "zolta/zoltatypes.hpp"

#include <cstdint>

namespace zolta {

// An item that a writer puts into an archive: a file-system entry, a byte buffer or a stream.
class GenericInputItem : public ZolGenericItem {
  public:
    // The path under which the item is stored in the archive.
    virtual fs::path inArchivePath() const = 0;

    // Whether the item is neither a regular file, a folder nor a symbolic link.
    virtual bool isSpecialFile() const;

    virtual FILETIME creationTime() const = 0;
    virtual FILETIME lastAccessTime() const = 0;
    virtual FILETIME lastWriteTime() const = 0;

    // The item's content for the engine, with one reference owned by the result; null for a
    // folder. Throws ZolException, with the item's path as the failed file, when the content
    // cannot be opened.
    virtual ComPtr< ISequentialInStream > openStream() const = 0;

    // The last component of the in-archive path.
    tstring name() const override;

    // The values the engine's update callback asks for: path, name, folder flag, size,
    // attributes (also as a plain POSIX mode), the three times and the anti-item flag.
    ZolPropVariant itemProperty( ZolProperty property ) const override;

  protected:
    GenericInputItem() = default;
};

// An input item whose content the caller hands over under a name (a buffer or a stream): stored
// as a regular file at that name, with all three times set to when the item was made.
class NamedContentItem : public GenericInputItem {
  public:
    bool isDir() const override;
    bool isSymLink() const override;
    tstring path() const override;
    std::uint32_t attributes() const override;

    fs::path inArchivePath() const override;
    FILETIME creationTime() const override;
    FILETIME lastAccessTime() const override;
    FILETIME lastWriteTime() const override;

  protected:
    explicit NamedContentItem( const tstring& name );

  private:
    tstring mName;
    FILETIME mTime;  // when the item was made
};

// The in-archive path as the engine is given it: "/" between components, without "." or empty
// components, ".." resolved against what precedes it, and without a trailing separator
// ("./folder/" is stored as "folder", "dir/../a" as "a").
tstring engine_item_path( const fs::path& inArchivePath );

// The engine's attribute word of a POSIX file mode.
std::uint32_t posix_mode_to_attributes( std::uint32_t mode ) noexcept;

} // namespace zolta

#endif // ZOLTA_INTERNAL_GENERICINPUTITEM_HPP
