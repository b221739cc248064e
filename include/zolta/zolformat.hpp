/*
 * Describes archive formats as compile-time constants and splits them by type into readable and
 * writable ones. A format that can be written derives from the read-only kind, so it fits wherever
 * a readable format is expected, while the reverse does not compile. The handler id identifies a
 * format; the extension, default method and feature bits only describe what can be done when
 * writing. The feature operators come before the constants because the feature sets are combined
 * from them at compile time.
 */
#ifndef ZOLTA_ZOLFORMAT_HPP
#define ZOLTA_ZOLFORMAT_HPP

#include "zolta/zolcompressionmethod.hpp"

#include <cstdint>

namespace zolta {

// A format the engine can read, told by the engine's one-byte handler id.
class ZolInFormat {
  public:
    // Explicit, so that a plain number is not silently converted to a format where one is
    // expected.
    constexpr explicit ZolInFormat( std::uint8_t id ) noexcept : mId{ id } {}

    constexpr std::uint8_t id() const noexcept { return mId; }

  private:
    std::uint8_t mId;
};

// Only the id counts: a writable format binds here through its base, so SevenZip equals
// ZolInFormat{ 0x07 } although the latter has no extension or features.
constexpr bool operator==( const ZolInFormat& first, const ZolInFormat& second ) noexcept {
    return first.id() == second.id();
}

constexpr bool operator!=( const ZolInFormat& first, const ZolInFormat& second ) noexcept {
    return first.id() != second.id();
}

// What a writable format can hold; a bit set.
enum struct ZolFormatFeature : std::uint32_t {
    NoFeature = 0,
    MultipleFiles = 1u << 0u,
    SolidArchive = 1u << 1u,
    CompressionLevel = 1u << 2u,
    HeaderEncryption = 1u << 3u,
    MultipleMethods = 1u << 4u,
    Encryption = 1u << 5u
};

// A scoped enum has no built-in bit operators; constexpr lets the feature sets below be constants.
constexpr ZolFormatFeature operator|( ZolFormatFeature first, ZolFormatFeature second ) noexcept {
    return static_cast< ZolFormatFeature >( static_cast< std::uint32_t >( first ) |
                                            static_cast< std::uint32_t >( second ) );
}

constexpr ZolFormatFeature operator&( ZolFormatFeature first, ZolFormatFeature second ) noexcept {
    return static_cast< ZolFormatFeature >( static_cast< std::uint32_t >( first ) &
                                            static_cast< std::uint32_t >( second ) );
}

// A format the engine can also write.
class ZolInOutFormat final : public ZolInFormat {
  public:
    constexpr ZolInOutFormat( std::uint8_t id,
                              const char* extension,
                              ZolCompressionMethod defaultMethod,
                              ZolFormatFeature features ) noexcept
        : ZolInFormat{ id }, mExtension{ extension }, mDefaultMethod{ defaultMethod }, mFeatures{ features } {}

    // With the leading dot, e.g. ".7z".
    constexpr const char* extension() const noexcept { return mExtension; }

    constexpr ZolCompressionMethod defaultMethod() const noexcept { return mDefaultMethod; }

    constexpr ZolFormatFeature features() const noexcept { return mFeatures; }

    constexpr bool hasFeature( ZolFormatFeature feature ) const noexcept {
        // Every requested bit must be present, not just one of them. Zip holds 1 + 4 + 16 + 32 =
        // 53, so asking for SolidArchive (2) gives 53 & 2 = 0, which is false. Asking for
        // NoFeature is true for every format.
        return ( mFeatures & feature ) == feature;
    }

  private:
    // Only the pointer is kept, so the text must outlive the format and its copies; string
    // literals do.
    const char* mExtension;
    ZolCompressionMethod mDefaultMethod;
    ZolFormatFeature mFeatures;
};

namespace ZolFormat {

namespace detail {
constexpr ZolFormatFeature kAllFeatures = ZolFormatFeature::MultipleFiles | ZolFormatFeature::SolidArchive |
                                          ZolFormatFeature::CompressionLevel |
                                          ZolFormatFeature::HeaderEncryption |
                                          ZolFormatFeature::MultipleMethods | ZolFormatFeature::Encryption;
constexpr ZolFormatFeature kZipFeatures = ZolFormatFeature::MultipleFiles | ZolFormatFeature::CompressionLevel |
                                          ZolFormatFeature::MultipleMethods | ZolFormatFeature::Encryption;
} // namespace detail

inline constexpr ZolInOutFormat Zip{ 0x01, ".zip", ZolCompressionMethod::Deflate, detail::kZipFeatures };
inline constexpr ZolInOutFormat BZip2{ 0x02, ".bz2", ZolCompressionMethod::BZip2, ZolFormatFeature::CompressionLevel };
// Declared as read-only, so passing it to ZoltaLibrary::initOutArchive fails to compile.
inline constexpr ZolInFormat Rar{ 0x03 };
inline constexpr ZolInFormat Lzh{ 0x06 };
inline constexpr ZolInOutFormat SevenZip{ 0x07, ".7z", ZolCompressionMethod::Lzma2, detail::kAllFeatures };
inline constexpr ZolInFormat Lzma{ 0x0A };
inline constexpr ZolInOutFormat Xz{ 0x0C, ".xz", ZolCompressionMethod::Lzma2, ZolFormatFeature::CompressionLevel };
inline constexpr ZolInFormat Rar5{ 0xCC };
inline constexpr ZolInOutFormat Wim{ 0xE6, ".wim", ZolCompressionMethod::Copy, ZolFormatFeature::MultipleFiles };
inline constexpr ZolInFormat Iso{ 0xE7 };
// The engine's handler of files split into numbered pieces (.001, .002, ...).
inline constexpr ZolInFormat Split{ 0xEA };
inline constexpr ZolInOutFormat Tar{ 0xEE, ".tar", ZolCompressionMethod::Copy, ZolFormatFeature::MultipleFiles };
inline constexpr ZolInOutFormat GZip{ 0xEF, ".gz", ZolCompressionMethod::Deflate, ZolFormatFeature::CompressionLevel };

} // namespace ZolFormat

} // namespace zolta

#endif // ZOLTA_ZOLFORMAT_HPP
