#ifndef ZOLTA_INTERNAL_STDINPUTITEM_HPP
#define ZOLTA_INTERNAL_STDINPUTITEM_HPP

#include "genericinputitem.hpp"

#include <istream>

namespace zolta {

// An input item whose content is read from the caller's stream, from its current position to
// its end. The stream is not copied: it must outlive every use of the item.
class StdInputItem final : public GenericInputItem {
  public:
    StdInputItem( std::istream& stream, const tstring& name );

    bool isDir() const override;
    bool isSymLink() const override;

    // The bytes from the current read position to the end; the position and the stream's state
    // are left as they were. 0 when the stream cannot seek.
    std::uint64_t size() const override;

    tstring path() const override;
    std::uint32_t attributes() const override;

    fs::path inArchivePath() const override;
    FILETIME creationTime() const override;
    FILETIME lastAccessTime() const override;
    FILETIME lastWriteTime() const override;

    ComPtr< ISequentialInStream > openStream() const override;

  private:
    std::istream& mStream;
    tstring mName;
    FILETIME mTime;  // when the item was made
};

} // namespace zolta

#endif // ZOLTA_INTERNAL_STDINPUTITEM_HPP
