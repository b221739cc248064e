#ifndef ZOLTA_ZOLOUTPUTARCHIVE_HPP
#define ZOLTA_ZOLOUTPUTARCHIVE_HPP

#include <memory>

namespace zolta {

class ZolItemsVector;

// The items that a writer is going to put into an archive.
class ZolOutputArchive {
  public:
    ZolOutputArchive( const ZolOutputArchive& ) = delete;
    ZolOutputArchive( ZolOutputArchive&& ) = delete;
    ZolOutputArchive& operator=( const ZolOutputArchive& ) = delete;
    ZolOutputArchive& operator=( ZolOutputArchive&& ) = delete;
    virtual ~ZolOutputArchive();

  protected:
    ZolOutputArchive();

    ZolItemsVector& newItems() noexcept;
    const ZolItemsVector& newItems() const noexcept;
    void clearNewItems();

  private:
    std::unique_ptr< ZolItemsVector > mNewItems;
};

} // namespace zolta

#endif // ZOLTA_ZOLOUTPUTARCHIVE_HPP
