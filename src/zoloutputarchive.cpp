/*
 * Hands out the new items together with a lock taken first, so the list stays guarded as long as
 * the caller keeps the returned object.
 */
#include "zolta/zoloutputarchive.hpp"

#include "internal/zolitemsvector.hpp"

namespace zolta {

ZolOutputArchive::ZolOutputArchive() : mNewItems{ std::make_unique< ZolItemsVector >() } {}

ZolOutputArchive::~ZolOutputArchive() = default;

ZolOutputArchive::LockedItems< ZolItemsVector > ZolOutputArchive::newItems() {
    auto lock = lockItems();
    return { std::move( lock ), *mNewItems };
}

ZolOutputArchive::LockedItems< const ZolItemsVector > ZolOutputArchive::newItems() const {
    auto lock = lockItems();
    return { std::move( lock ), *mNewItems };
}

void ZolOutputArchive::clearNewItems() {
    // Allocated before locking: if this throws, the old items stay untouched.
    auto emptyItems = std::make_unique< ZolItemsVector >();
    const auto lock = lockItems();
    mNewItems = std::move( emptyItems );
}

} // namespace zolta
