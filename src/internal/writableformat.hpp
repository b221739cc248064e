#ifndef ZOLTA_INTERNAL_WRITABLEFORMAT_HPP
#define ZOLTA_INTERNAL_WRITABLEFORMAT_HPP

#include "zolta/zolformat.hpp"

namespace zolta {

// The writable format that has the id of `format` (with its extension and features), or null
// for a format that the engine only reads.
const ZolInOutFormat* writable_format( const ZolInFormat& format ) noexcept;

} // namespace zolta

#endif // ZOLTA_INTERNAL_WRITABLEFORMAT_HPP
