#ifndef ZOLTA_COMPRESSIONPROPERTIES_HPP
#define ZOLTA_COMPRESSIONPROPERTIES_HPP

#include "zolta/zolcompressionmethod.hpp"
#include "zolta/zolformat.hpp"
#include "zolta/zolpropvariant.hpp"
#include "zolta/zoltatypes.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zolta {

struct IOutArchive;

// A creator's settings, as the engine's output handlers take them.
struct CompressionProperties {
    const ZolInOutFormat* format = nullptr;
    ZolCompressionLevel level = ZolCompressionLevel::Normal;
    ZolCompressionMethod method = ZolCompressionMethod::Copy;
    std::uint32_t dictionarySize = 0;
    std::uint32_t wordSize = 0;
    bool solidMode = false;
    std::uint32_t threadsCount = 0;
    bool cryptHeaders = false;
};

struct NamedProperty {
    std::wstring name;
    ZolPropVariant value;
};

// The engine's named properties for the settings, in the order they are passed.
std::vector< NamedProperty > compression_properties( const CompressionProperties& settings );

// Passes the settings, then the extra properties, in one call; throws when the engine refuses.
void set_compression_properties( IOutArchive* outArchive,
                                 const CompressionProperties& settings,
                                 const std::map< tstring, ZolPropVariant >& extraProperties );

} // namespace zolta

#endif // ZOLTA_COMPRESSIONPROPERTIES_HPP
