#ifndef ZOLTA_ZOLARCHIVEITEM_HPP
#define ZOLTA_ZOLARCHIVEITEM_HPP

#include "zolta/zolgenericitem.hpp"
#include "zolta/zolproperty.hpp"
#include "zolta/zolpropvariant.hpp"
#include "zolta/zoltatypes.hpp"

#include <cstdint>

namespace zolta {

// An item of an opened archive: its index and what its properties say about it.
class ZolArchiveItem : public ZolGenericItem {
  public:
    std::uint32_t index() const noexcept;

    // Property 4, else the file name of property 3, else empty.
    tstring name() const override;

    // Property 3, else property 4, else empty.
    tstring path() const override;

    // Empty for folders; else property 5, else the extension of name() without the dot.
    tstring extension() const;

    bool isDir() const override;

    bool isSymLink() const override;

    bool isEncrypted() const;

    std::uint64_t size() const override;

    std::uint64_t packSize() const;

    std::uint32_t crc() const;

    std::uint32_t attributes() const override;

    // The item's times; the current time when the archive stores none.
    time_type creationTime() const;
    time_type lastAccessTime() const;
    time_type lastWriteTime() const;

    // The value of an engine property id (for example 12, the modification time).
    ZolPropVariant propertyValue( std::uint32_t propertyId ) const;

    ZolPropVariant propertyValue( ZolProperty property ) const;

  protected:
    explicit ZolArchiveItem( std::uint32_t itemIndex ) noexcept;

    // The property's text as getString() gives it; false when the property is no string.
    // Items that keep their properties answer it without making the value.
    virtual bool stringProperty( ZolProperty property, tstring& text ) const;

    std::uint32_t mIndex;

  private:
    time_type itemTime( ZolProperty property ) const;
};

} // namespace zolta

#endif // ZOLTA_ZOLARCHIVEITEM_HPP
