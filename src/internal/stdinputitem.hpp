#ifndef ZOLTA_INTERNAL_STDINPUTITEM_HPP
#define ZOLTA_INTERNAL_STDINPUTITEM_HPP

#include "genericinputitem.hpp"

#include <istream>

namespace zolta {

// An input item whose content is read from the caller's stream, from its current position to
// its end. The stream is not copied: it must outlive every use of the item.
class StdInputItem final : public NamedContentItem {
  public:
    StdInputItem( std::istream& stream, const tstring& name );

    // The bytes from the current read position to the end; the position and the stream's state
    // are left as they were. 0 when the stream cannot seek.
    std::uint64_t size() const override;

    ComPtr< ISequentialInStream > openStream() const override;

  private:
    std::istream& mStream;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_STDINPUTITEM_HPP
