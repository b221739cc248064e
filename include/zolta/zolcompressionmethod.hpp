/*
 * Scoped enums that name a compression method and a level, each enumerator with a fixed number.
 */
#ifndef ZOLTA_ZOLCOMPRESSIONMETHOD_HPP
#define ZOLTA_ZOLCOMPRESSIONMETHOD_HPP

namespace zolta {

enum struct ZolCompressionMethod {
    Copy = 0,
    Deflate = 1,
    Deflate64 = 2,
    BZip2 = 3,
    Lzma = 4,
    Lzma2 = 5,
    Ppmd = 6
};

// Values skip 2, 4, 6 and 8, so adding one to a level can give a number without a name.
enum struct ZolCompressionLevel {
    None = 0,
    Fastest = 1,
    Fast = 3,
    Normal = 5,
    Max = 7,
    Ultra = 9
};

} // namespace zolta

#endif // ZOLTA_ZOLCOMPRESSIONMETHOD_HPP
