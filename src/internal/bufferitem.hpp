#ifndef ZOLTA_INTERNAL_BUFFERITEM_HPP
#define ZOLTA_INTERNAL_BUFFERITEM_HPP

#include "genericinputitem.hpp"

#include <vector>

namespace zolta {

// An input item whose content is the caller's byte buffer. The bytes are not copied: the
// buffer must outlive every use of the item.
class BufferItem final : public NamedContentItem {
  public:
    BufferItem( const std::vector< byte_t >& buffer, const tstring& name );

    std::uint64_t size() const override;

    ComPtr< ISequentialInStream > openStream() const override;

  private:
    const std::vector< byte_t >& mBuffer;
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_BUFFERITEM_HPP
