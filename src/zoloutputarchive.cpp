#include "zolta/zoloutputarchive.hpp"

#include "internal/zolitemsvector.hpp"

namespace zolta {

ZolOutputArchive::ZolOutputArchive() : mNewItems{ std::make_unique< ZolItemsVector >() } {}

ZolOutputArchive::~ZolOutputArchive() = default;

ZolItemsVector& ZolOutputArchive::newItems() noexcept {
    return *mNewItems;
}

const ZolItemsVector& ZolOutputArchive::newItems() const noexcept {
    return *mNewItems;
}

void ZolOutputArchive::clearNewItems() {
    mNewItems = std::make_unique< ZolItemsVector >();
}

} // namespace zolta
