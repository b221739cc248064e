#ifndef ZOLTA_ZOLARCHIVEITEMINFO_HPP
#define ZOLTA_ZOLARCHIVEITEMINFO_HPP

#include "zolta/zolarchiveitem.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace zolta {

class ZolArchiveReader;

// An archive item whose properties were read once, when it was listed.
class ZolArchiveItemInfo final : public ZolArchiveItem {
  public:
    explicit ZolArchiveItemInfo( std::uint32_t itemIndex );

    ZolArchiveItemInfo( const ZolArchiveItemInfo& other ) = default;
    ZolArchiveItemInfo( ZolArchiveItemInfo&& other ) noexcept = default;
    ZolArchiveItemInfo& operator=( const ZolArchiveItemInfo& other ) = default;
    ZolArchiveItemInfo& operator=( ZolArchiveItemInfo&& other ) noexcept = default;
    ~ZolArchiveItemInfo() override = default;

    ZolPropVariant itemProperty( ZolProperty property ) const override;

    // As every item answers them, read in place.
    bool isDir() const override;
    std::uint32_t attributes() const override;

    // Every property the item holds, by id.
    std::map< ZolProperty, ZolPropVariant > itemProperties() const;

    void setProperty( ZolProperty property, ZolPropVariant value );

  private:
    bool stringProperty( ZolProperty property, tstring& text ) const override;

    // Takes a finished block of packed properties (see the reader's listing).
    ZolArchiveItemInfo( std::uint32_t itemIndex, std::shared_ptr< const std::uint8_t > packedProperties ) noexcept;

    // One block for all of the item's properties, never changed once made, so copies share
    // it; the blocks of one listing lie side by side: listings of many items stay small.
    std::shared_ptr< const std::uint8_t > mPackedProperties;

    friend class ZolArchiveReader;
};

} // namespace zolta

#endif // ZOLTA_ZOLARCHIVEITEMINFO_HPP
