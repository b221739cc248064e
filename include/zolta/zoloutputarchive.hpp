#ifndef ZOLTA_ZOLOUTPUTARCHIVE_HPP
#define ZOLTA_ZOLOUTPUTARCHIVE_HPP

#include <memory>
#include <mutex>
#include <utility>

namespace zolta {

class ZolItemsVector;

// The items that a writer is going to put into an archive.
//
// Another thread may add items, or start the list over, at any time: the list is only reached
// through a view that holds the deriving writer's call lock while it lives. A reference taken
// from a view is valid, and safe, only while the view lives.
class ZolOutputArchive {
  public:
    ZolOutputArchive( const ZolOutputArchive& ) = delete;
    ZolOutputArchive( ZolOutputArchive&& ) = delete;
    ZolOutputArchive& operator=( const ZolOutputArchive& ) = delete;
    ZolOutputArchive& operator=( ZolOutputArchive&& ) = delete;
    virtual ~ZolOutputArchive();

  protected:
    // The item list, with the lock held.
    template< typename Items >
    class LockedItems final {
      public:
        LockedItems( std::unique_lock< std::recursive_mutex > lock, Items& items ) noexcept
            : mLock{ std::move( lock ) }, mItems{ &items } {}

        Items& operator*() const noexcept { return *mItems; }
        Items* operator->() const noexcept { return mItems; }

      private:
        std::unique_lock< std::recursive_mutex > mLock;
        Items* mItems;
    };

    ZolOutputArchive();

    // The lock that the writer's own calls hold, so that a view waits for them and they for it.
    virtual std::unique_lock< std::recursive_mutex > lockItems() const = 0;

    LockedItems< ZolItemsVector > newItems();
    LockedItems< const ZolItemsVector > newItems() const;
    void clearNewItems();

  private:
    std::unique_ptr< ZolItemsVector > mNewItems;
};

} // namespace zolta

#endif // ZOLTA_ZOLOUTPUTARCHIVE_HPP
