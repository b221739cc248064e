#ifndef ZOLTA_INTERNAL_BUFFERITEM_HPP
#define ZOLTA_INTERNAL_BUFFERITEM_HPP

#include "genericinputitem.hpp"

#include <vector>

namespace zolta {

// An input item whose content is the caller's byte buffer. The bytes are not copied: the
// buffer must outlive every use of the item.
class BufferItem final : public GenericInputItem {
  public:
    BufferItem( const std::vector< byte_t >& buffer, const tstring& name );

    bool isDir() const override;
    bool isSymLink() const override;
    std::uint64_t size() const override;
    tstring path() const override;
    std::uint32_t attributes() const override;

    fs::path inArchivePath() const override;
    FILETIME creationTime() const override;
    FILETIME lastAccessTime() const override;
    FILETIME lastWriteTime() const override;

    ComPtr< ISequentialInStream > openStream() const override;

  private:
    const std::vector< byte_t >& mBuffer;
    tstring mName;
    FILETIME mTime;  // when the item was made
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_BUFFERITEM_HPP
