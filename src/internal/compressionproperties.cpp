/*
 * Turns the library's compression settings into the named options an archive handler understands
 * and hands them over. compression_properties builds the list, leaving out what the format or
 * method does not take, and set_compression_properties appends the caller's extra options and
 * passes everything in one call. The helpers append to one shared vector and decide by
 * effective_method, so the method name and its tuning options agree. settings.format must point to
 * a format, as it is dereferenced without a test.
 */
#include "internal/compressionproperties.hpp"

#include "zolta/zolexception.hpp"
#include "internal/com.hpp"
#include "internal/stringutil.hpp"

namespace zolta {

namespace {

const wchar_t* method_name( ZolCompressionMethod method ) {
    switch ( method ) {
        case ZolCompressionMethod::Copy:
            return L"Copy";
        case ZolCompressionMethod::Deflate:
            return L"Deflate";
        case ZolCompressionMethod::Deflate64:
            return L"Deflate64";
        case ZolCompressionMethod::BZip2:
            return L"BZip2";
        case ZolCompressionMethod::Lzma:
            return L"LZMA";
        case ZolCompressionMethod::Lzma2:
            return L"LZMA2";
        case ZolCompressionMethod::Ppmd:
            return L"PPMd";
    }
    // Reached only by a value outside the enumerators. Having no default case lets a compiler warn
    // when a new method is not handled.
    return L"Copy";
}

// A byte count with its unit: a bare number would be read as a power of two.
std::wstring byte_size( std::uint32_t size ) {
    // 16 MiB becomes "16777216b"; the same size as a bare number would be "24", for 2 to the power
    // of 24.
    return std::to_wstring( size ) + L"b";
}

// Level None stores: an explicit method would otherwise still compress at its lowest level.
ZolCompressionMethod effective_method( const CompressionProperties& settings ) {
    return settings.level == ZolCompressionLevel::None ? ZolCompressionMethod::Copy : settings.method;
}

// Formats other than 7z and Zip get no method option, so a method set for them does not reach the
// engine by this route.
void add_method( std::vector< NamedProperty >& properties, const CompressionProperties& settings ) {
    const wchar_t* name = method_name( effective_method( settings ) );
    if ( *settings.format == ZolFormat::SevenZip ) {
        properties.push_back( { L"0", ZolPropVariant{ name } } );
    } else if ( *settings.format == ZolFormat::Zip ) {
        properties.push_back( { L"m", ZolPropVariant{ name } } );
    }
}

void add_dictionary_size( std::vector< NamedProperty >& properties,
                          const CompressionProperties& settings,
                          const std::wstring& coder ) {
    // Zero means not set, and the engine picks a size to suit the level.
    if ( settings.dictionarySize == 0 ) {
        return;
    }
    // Level None arrives here as Copy, so a dictionary size set beside it is dropped.
    switch ( effective_method( settings ) ) {
        case ZolCompressionMethod::BZip2:
        case ZolCompressionMethod::Lzma:
        case ZolCompressionMethod::Lzma2:
            // The prefix makes this "0d" for 7z and plain "d" for the other formats.
            properties.push_back( { coder + L"d", ZolPropVariant{ byte_size( settings.dictionarySize ) } } );
            break;
        case ZolCompressionMethod::Ppmd:
            // For PPMd the same setting is the size of its model memory, under another name.
            properties.push_back( { coder + L"mem", ZolPropVariant{ byte_size( settings.dictionarySize ) } } );
            break;
        case ZolCompressionMethod::Copy:
        case ZolCompressionMethod::Deflate:
        case ZolCompressionMethod::Deflate64:
            // Copy has no dictionary, and the window of Deflate and Deflate64 is fixed by the
            // method.
            break;
    }
}

void add_word_size( std::vector< NamedProperty >& properties,
                    const CompressionProperties& settings,
                    const std::wstring& coder ) {
    if ( settings.wordSize == 0 ) {
        return;
    }
    switch ( effective_method( settings ) ) {
        case ZolCompressionMethod::Deflate:
        case ZolCompressionMethod::Deflate64:
        case ZolCompressionMethod::Lzma:
        case ZolCompressionMethod::Lzma2:
            // A plain number without the "b" suffix, because it is a match length and not a memory
            // size.
            properties.push_back( { coder + L"fb", ZolPropVariant{ settings.wordSize } } );
            break;
        case ZolCompressionMethod::Ppmd:
            // For PPMd the word size is sent as the model order.
            properties.push_back( { coder + L"o", ZolPropVariant{ settings.wordSize } } );
            break;
        case ZolCompressionMethod::Copy:
        case ZolCompressionMethod::BZip2:
            break;
    }
}

} // namespace

std::vector< NamedProperty > compression_properties( const CompressionProperties& settings ) {
    const ZolInOutFormat& format = *settings.format;
    std::vector< NamedProperty > properties;
    properties.push_back( { L"x", ZolPropVariant{ static_cast< std::uint32_t >( settings.level ) } } );
    add_method( properties, settings );
    // 7z numbers its coders; the other formats have one.
    const std::wstring coder = format == ZolFormat::SevenZip ? L"0" : L"";
    add_dictionary_size( properties, settings, coder );
    add_word_size( properties, settings, coder );
    if ( format.hasFeature( ZolFormatFeature::SolidArchive ) ) {
        // Sent for false as well as true, so the handler's own default does not decide.
        properties.push_back( { L"s", ZolPropVariant{ settings.solidMode } } );
    }
    // Zero leaves the number of threads to the engine.
    if ( settings.threadsCount > 0 ) {
        properties.push_back( { L"mt", ZolPropVariant{ settings.threadsCount } } );
    }
    // A format without header encryption drops the request silently; no error is raised here.
    if ( settings.cryptHeaders && format.hasFeature( ZolFormatFeature::HeaderEncryption ) ) {
        properties.push_back( { L"he", ZolPropVariant{ true } } );
    }
    return properties;
}

void set_compression_properties( IOutArchive* outArchive,
                                 const CompressionProperties& settings,
                                 const std::map< tstring, ZolPropVariant >& extraProperties ) {
    std::vector< NamedProperty > properties = compression_properties( settings );
    for ( const auto& extra : extraProperties ) {
        // Appended, not merged: an extra option with a name already in the list reaches the
        // handler as a second, later entry.
        properties.push_back( { widen( extra.first ), extra.second } );
    }

    ComPtr< ISetProperties > setProperties;
    HRESULT result = outArchive->QueryInterface( ISetProperties::iid, setProperties.putVoid() );
    if ( result != S_OK || !setProperties ) {
        return;  // A handler without options writes with its defaults.
    }

    std::vector< const wchar_t* > names;
    std::vector< PROPVARIANT > values;
    names.reserve( properties.size() );
    values.reserve( properties.size() );
    for ( const auto& property : properties ) {
        // Borrowed pointers into properties, which must not change or go away before SetProperties
        // returns.
        names.push_back( property.name.c_str() );
        values.push_back( property.value );
    }
    // The list holds at least the level, so the arrays are never empty.
    result = setProperties->SetProperties( names.data(), values.data(), static_cast< UInt32 >( names.size() ) );
    if ( result != S_OK ) {
        // A refused option stops the work here, before an archive is written with settings the
        // caller did not ask for.
        throw ZolException( "Failed to set the compression properties", make_hresult_code( result ) );
    }
}

} // namespace zolta
