#ifndef ZOLTA_ZOLABSTRACTARCHIVEOPENER_HPP
#define ZOLTA_ZOLABSTRACTARCHIVEOPENER_HPP

#include "zolta/zolabstractarchivehandler.hpp"
#include "zolta/zolformat.hpp"

namespace zolta {

// The reading side's handler: it also keeps the format that archives are opened with.
class ZolAbstractArchiveOpener : public ZolAbstractArchiveHandler {
  public:
    const ZolInFormat& format() const& noexcept override;
    const ZolInFormat& format() const&& = delete;

    const ZolInFormat& extractionFormat() const& noexcept;
    const ZolInFormat& extractionFormat() const&& = delete;

  protected:
    ZolAbstractArchiveOpener( const ZoltaLibrary& library, const ZolInFormat& format, const tstring& password = {} );

  private:
    // A copy: a format written in place at the call (ZolInFormat{ 0x08 }) lives no longer.
    ZolInFormat mFormat;
};

} // namespace zolta

#endif // ZOLTA_ZOLABSTRACTARCHIVEOPENER_HPP
