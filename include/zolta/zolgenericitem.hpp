#ifndef ZOLTA_ZOLGENERICITEM_HPP
#define ZOLTA_ZOLGENERICITEM_HPP

#include "zolta/zolproperty.hpp"
#include "zolta/zolpropvariant.hpp"
#include "zolta/zoltatypes.hpp"

#include <cstdint>

namespace zolta {

// What items of an opened archive and items to be put into an archive have in common.
class ZolGenericItem {
  public:
    ZolGenericItem() = default;
    ZolGenericItem( const ZolGenericItem& ) = default;
    ZolGenericItem( ZolGenericItem&& ) = default;
    ZolGenericItem& operator=( const ZolGenericItem& ) = default;
    ZolGenericItem& operator=( ZolGenericItem&& ) = default;
    virtual ~ZolGenericItem() = default;

    virtual bool isDir() const = 0;

    virtual bool isSymLink() const = 0;

    virtual std::uint64_t size() const = 0;

    virtual tstring name() const = 0;

    virtual tstring path() const = 0;

    // Windows attribute bits; with 0x8000 set the high 16 bits hold the POSIX mode.
    virtual std::uint32_t attributes() const = 0;

    // The item's value of the property, empty when it has none.
    virtual ZolPropVariant itemProperty( ZolProperty property ) const = 0;
};

} // namespace zolta

#endif // ZOLTA_ZOLGENERICITEM_HPP
