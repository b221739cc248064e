#include "zolta/zolarchiveiteminfo.hpp"

#include <utility>

namespace zolta {

ZolArchiveItemInfo::ZolArchiveItemInfo( std::uint32_t itemIndex ) : ZolArchiveItem{ itemIndex } {}

ZolPropVariant ZolArchiveItemInfo::itemProperty( ZolProperty property ) const {
    const auto found = mItemProperties.find( property );
    return found != mItemProperties.end() ? found->second : ZolPropVariant{};
}

const std::map< ZolProperty, ZolPropVariant >& ZolArchiveItemInfo::itemProperties() const noexcept {
    return mItemProperties;
}

void ZolArchiveItemInfo::setProperty( ZolProperty property, ZolPropVariant value ) {
    mItemProperties[ property ] = std::move( value );
}

} // namespace zolta
