#ifndef ZOLTA_ZOLARCHIVEITEMOFFSET_HPP
#define ZOLTA_ZOLARCHIVEITEMOFFSET_HPP

#include "zolta/zolarchiveitem.hpp"

namespace zolta {

class ZolInputArchive;

// An archive item that asks its archive for each property when it is needed; the archive must
// outlive it.
class ZolArchiveItemOffset final : public ZolArchiveItem {
  public:
    ZolArchiveItemOffset( std::uint32_t itemIndex, const ZolInputArchive* archive ) noexcept;

    // Empty without an archive; throws ZolException when the engine fails.
    ZolPropVariant itemProperty( ZolProperty property ) const override;

    ZolArchiveItemOffset& operator++() noexcept;

    ZolArchiveItemOffset operator++( int ) noexcept;

    bool operator==( const ZolArchiveItemOffset& other ) const noexcept;

    bool operator!=( const ZolArchiveItemOffset& other ) const noexcept;

  private:
    const ZolInputArchive* mArchive;
};

} // namespace zolta

#endif // ZOLTA_ZOLARCHIVEITEMOFFSET_HPP
