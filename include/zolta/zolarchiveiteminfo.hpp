#ifndef ZOLTA_ZOLARCHIVEITEMINFO_HPP
#define ZOLTA_ZOLARCHIVEITEMINFO_HPP

#include "zolta/zolarchiveitem.hpp"

#include <map>

namespace zolta {

// An archive item whose properties were read once, when it was listed.
class ZolArchiveItemInfo final : public ZolArchiveItem {
  public:
    explicit ZolArchiveItemInfo( std::uint32_t itemIndex );

    ZolPropVariant itemProperty( ZolProperty property ) const override;

    const std::map< ZolProperty, ZolPropVariant >& itemProperties() const noexcept;

    void setProperty( ZolProperty property, ZolPropVariant value );

  private:
    std::map< ZolProperty, ZolPropVariant > mItemProperties;
};

} // namespace zolta

#endif // ZOLTA_ZOLARCHIVEITEMINFO_HPP
