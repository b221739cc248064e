/*
 * Passes the library and password to the handler base class and keeps one input format, which
 * format() and extractionFormat() both return, the latter naming its role in extraction.
 */
#include "zolta/zolabstractarchiveopener.hpp"

namespace zolta {

ZolAbstractArchiveOpener::ZolAbstractArchiveOpener( const ZoltaLibrary& library,
                                                    const ZolInFormat& format,
                                                    const tstring& password )
    : ZolAbstractArchiveHandler{ library, password }, mFormat{ format } {}

const ZolInFormat& ZolAbstractArchiveOpener::format() const& noexcept {
    return mFormat;
}

const ZolInFormat& ZolAbstractArchiveOpener::extractionFormat() const& noexcept {
    return mFormat;
}

} // namespace zolta
