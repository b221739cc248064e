/*
 * Checks that a ZolPropVariant keeps the kind and value it was given, whichever way they were set:
 * by constructor, by writing the raw fields, by assignment, or by assignment over another value.
 * Each section only prepares the variant; control then falls through to shared checks of getters,
 * predicates, text form and clearing. Non-integer kinds share one checking function, while the
 * integer cases use small templates that map a C++ type to its getter, kind and raw field. The
 * last cases cover copying, moving and equality, where the identity of the string pointer matters
 * as well as the text.
 */
#include <catch2/catch.hpp>

#include <zolta/zolpropvariant.hpp>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <limits>
#include <sstream>
#include <string>

using namespace zolta;

namespace {

// Expected results of getString and toString on one side and getNativeString on the other. Both
// are initialized from narrow literals, so this compiles only where tchar is char.
constexpr const tchar* kTestTstring = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr const tchar* kTestNativeString = "abcdefghijklmnopqrstuvwxyz0123456789";
// The UTF-8 form of the eight-character non-ASCII text in the string case, three bytes per
// character and 24 in total. Written as escapes, it does not depend on the encoding of the source
// file.
constexpr const char* kTestOutputEncoding = "\xE3\x82\xB5\xE3\x82\xAF\xE3\x83\xA9\xE3\x83\x8E"
                                            "\xE3\x83\x8F\xE3\x83\x8A\xE3\x83\x93\xE3\x83\xA9";

// Meant for the Empty, Bool, String and FileTime kinds only: it demands that every integer
// predicate is false and every integer getter throws, so an integer variant would always fail
// here. The getter that fits the kind is not called; callers check its value themselves.
void require_variant_kind( const ZolPropVariant& propVariant, ZolPropVariantType type ) {
    REQUIRE( propVariant.type() == type );

    // Comparing each predicate with the expected kind proves both directions at once: the matching
    // one must be true and the others false.
    REQUIRE( propVariant.isEmpty() == ( type == ZolPropVariantType::Empty ) );
    REQUIRE( propVariant.isBool() == ( type == ZolPropVariantType::Bool ) );
    REQUIRE( propVariant.isString() == ( type == ZolPropVariantType::String ) );
    REQUIRE( !propVariant.isUInt8() );
    REQUIRE( !propVariant.isUInt16() );
    REQUIRE( !propVariant.isUInt32() );
    REQUIRE( !propVariant.isUInt64() );
    REQUIRE( !propVariant.isInt8() );
    REQUIRE( !propVariant.isInt16() );
    REQUIRE( !propVariant.isInt32() );
    REQUIRE( !propVariant.isInt64() );
    REQUIRE( propVariant.isFileTime() == ( type == ZolPropVariantType::FileTime ) );

    // A getter of the wrong kind must throw rather than convert or return a default. For an empty
    // variant this means that all getters throw.
    if ( type != ZolPropVariantType::Bool ) {
        REQUIRE_THROWS( propVariant.getBool() );
    }
    if ( type != ZolPropVariantType::String ) {
        REQUIRE_THROWS( propVariant.getString() );
        REQUIRE_THROWS( propVariant.getNativeString() );
    }
    REQUIRE_THROWS( propVariant.getUInt64() );
    REQUIRE_THROWS( propVariant.getUInt32() );
    REQUIRE_THROWS( propVariant.getUInt16() );
    REQUIRE_THROWS( propVariant.getUInt8() );
    REQUIRE_THROWS( propVariant.getInt64() );
    REQUIRE_THROWS( propVariant.getInt32() );
    REQUIRE_THROWS( propVariant.getInt16() );
    REQUIRE_THROWS( propVariant.getInt8() );
    if ( type != ZolPropVariantType::FileTime ) {
        REQUIRE_THROWS( propVariant.getFileTime() );
    }
}

// The 64-bit parameter matters: streaming a std::uint8_t directly would print a character, so 42
// would come out as "*" instead of "42".
tstring uint_to_tstring( std::uint64_t value ) {
    std::ostringstream stream;
    stream << std::dec << value;
    return stream.str();
}

// Widening keeps the sign, so a std::int8_t of -42 arrives as the 64-bit -42 and prints as "-42".
tstring int_to_tstring( std::int64_t value ) {
    std::ostringstream stream;
    stream << std::dec << value;
    return stream.str();
}

// Declared without a body, so using a type that has no specialization below fails the build
// instead of picking some default getter.
template< typename TestType >
TestType get_value( const ZolPropVariant& propVariant );

// The specializations differ only in their return type, from which TestType is deduced. Callers
// must name the type explicitly, as in get_value< TestType >( propVariant ).
template<>
std::uint8_t get_value( const ZolPropVariant& propVariant ) {
    return propVariant.getUInt8();
}

template<>
std::uint16_t get_value( const ZolPropVariant& propVariant ) {
    return propVariant.getUInt16();
}

template<>
std::uint32_t get_value( const ZolPropVariant& propVariant ) {
    return propVariant.getUInt32();
}

template<>
std::uint64_t get_value( const ZolPropVariant& propVariant ) {
    return propVariant.getUInt64();
}

template<>
std::int8_t get_value( const ZolPropVariant& propVariant ) {
    return propVariant.getInt8();
}

template<>
std::int16_t get_value( const ZolPropVariant& propVariant ) {
    return propVariant.getInt16();
}

template<>
std::int32_t get_value( const ZolPropVariant& propVariant ) {
    return propVariant.getInt32();
}

template<>
std::int64_t get_value( const ZolPropVariant& propVariant ) {
    return propVariant.getInt64();
}

// Gives the exact kind expected for a C++ integer type. With nothing in the signature to deduce
// the type from, each specialization names it; a type without one fails the build.
template< typename TestType >
ZolPropVariantType variant_type();

template<>
ZolPropVariantType variant_type< std::uint8_t >() {
    return ZolPropVariantType::UInt8;
}

template<>
ZolPropVariantType variant_type< std::uint16_t >() {
    return ZolPropVariantType::UInt16;
}

template<>
ZolPropVariantType variant_type< std::uint32_t >() {
    return ZolPropVariantType::UInt32;
}

template<>
ZolPropVariantType variant_type< std::uint64_t >() {
    return ZolPropVariantType::UInt64;
}

template<>
ZolPropVariantType variant_type< std::int8_t >() {
    return ZolPropVariantType::Int8;
}

template<>
ZolPropVariantType variant_type< std::int16_t >() {
    return ZolPropVariantType::Int16;
}

template<>
ZolPropVariantType variant_type< std::int32_t >() {
    return ZolPropVariantType::Int32;
}

template<>
ZolPropVariantType variant_type< std::int64_t >() {
    return ZolPropVariantType::Int64;
}

// Writes the kind and the value field of the integer's width by hand, as a caller may.
template< typename TestType >
void set_integer_fields( ZolPropVariant& propVariant, TestType value ) {
    // Only the branch for the given type is compiled. The kind in vt says which value field is
    // valid, so the two must be set together. Writing them directly releases nothing, so the
    // variant must not own a string at this point; both callers pass a newly constructed one. The
    // final branch takes every type not named before it, here std::int64_t.
    if constexpr ( std::is_same< TestType, std::uint8_t >::value ) {
        propVariant.vt = VT_UI1;
        propVariant.bVal = value;
    } else if constexpr ( std::is_same< TestType, std::uint16_t >::value ) {
        propVariant.vt = VT_UI2;
        propVariant.uiVal = value;
    } else if constexpr ( std::is_same< TestType, std::uint32_t >::value ) {
        propVariant.vt = VT_UI4;
        propVariant.ulVal = value;
    } else if constexpr ( std::is_same< TestType, std::uint64_t >::value ) {
        propVariant.vt = VT_UI8;
        propVariant.uhVal = value;
    } else if constexpr ( std::is_same< TestType, std::int8_t >::value ) {
        propVariant.vt = VT_I1;
        propVariant.cVal = value;
    } else if constexpr ( std::is_same< TestType, std::int16_t >::value ) {
        propVariant.vt = VT_I2;
        propVariant.iVal = value;
    } else if constexpr ( std::is_same< TestType, std::int32_t >::value ) {
        propVariant.vt = VT_I4;
        propVariant.lVal = value;
    } else {
        propVariant.vt = VT_I8;
        propVariant.hVal = value;
    }
}

} // namespace

TEST_CASE( "ZolPropVariant: Empty variant", "[ZolPropVariant][empty]" ) {
    ZolPropVariant propVariant;

    REQUIRE( propVariant.vt == VT_EMPTY );
    // Unlike the typed getters, toString does not throw on an empty variant but gives an empty
    // text.
    REQUIRE( propVariant.toString().empty() );
    require_variant_kind( propVariant, ZolPropVariantType::Empty );
    // Clearing a variant that is already empty must be harmless and leave it empty.
    REQUIRE_NOTHROW( propVariant.clear() );
    REQUIRE( propVariant.isEmpty() );
}

TEST_CASE( "ZolPropVariant: Boolean variant", "[ZolPropVariant][boolean]" ) {
    // Catch2 runs the case once for each innermost section, each time with a new variant, so no
    // value leaks from one way of setting into the next.
    ZolPropVariant propVariant;

    SECTION( "Setting to true" ) {
        SECTION( "Using the constructor" ) {
            // The temporary is assigned to the existing variant, so this path exercises the
            // constructor and the assignment from another variant together.
            propVariant = ZolPropVariant{ true };
        }

        SECTION( "Using manual assignment" ) {
            propVariant.vt = VT_BOOL;
            // VARIANT_TRUE is -1 in a 16-bit field, not 1, so getBool has to map that value to
            // true.
            propVariant.boolVal = VARIANT_TRUE;
        }

        SECTION( "Using assignment" ) {
            propVariant = true;
        }

        SECTION( "Using double assignment" ) {
            // Starting from the opposite value shows that the final result comes from the second
            // assignment and is not left over from the first.
            propVariant = false;
            REQUIRE( !propVariant.getBool() );
            propVariant = true;
        }

        SECTION( "Using double assignment (different type)" ) {
            // The variant holds a string before the boolean arrives, so the assignment must
            // replace the kind as well as the value. If the old kind stayed, getBool below would
            // throw.
            propVariant = L"grape ocean!";
            propVariant = true;
        }

        REQUIRE( propVariant.getBool() );
        REQUIRE( propVariant.toString() == "true" );
    }

    SECTION( "Setting to false" ) {
        SECTION( "Using the constructor" ) {
            propVariant = ZolPropVariant{ false };
        }

        SECTION( "Using manual assignment" ) {
            propVariant.vt = VT_BOOL;
            propVariant.boolVal = VARIANT_FALSE;
        }

        SECTION( "Using assignment" ) {
            propVariant = false;
        }

        SECTION( "Using double assignment" ) {
            propVariant = true;
            REQUIRE( propVariant.getBool() );
            propVariant = false;
        }

        SECTION( "Using double assignment (different type)" ) {
            propVariant = L"grape ocean!";
            propVariant = false;
        }

        REQUIRE( !propVariant.getBool() );
        REQUIRE( propVariant.toString() == "false" );
    }

    // Reached after both the true and the false sections: a false value is still a Bool and must
    // not count as empty.
    require_variant_kind( propVariant, ZolPropVariantType::Bool );
    REQUIRE_NOTHROW( propVariant.clear() );
    REQUIRE( propVariant.isEmpty() );
}

TEST_CASE( "ZolPropVariant: String variant", "[ZolPropVariant][string]" ) {
    ZolPropVariant propVariant;
    // A typed null pointer selects the wide string overload; a bare nullptr carries no character
    // type.
    const wchar_t* const nullWideString = nullptr;

    SECTION( "Initializing with an empty string" ) {
        SECTION( "Using the constructor (with empty wstring)" ) {
            propVariant = ZolPropVariant{ std::wstring{} };
        }

        SECTION( "Using the constructor (with empty C wide string)" ) {
            // A pointer converts implicitly to bool, so without a matching string overload a
            // literal could silently become a boolean. The String kind check at the end of the
            // case rules that out.
            propVariant = ZolPropVariant{ L"" };
        }

        SECTION( "Using the constructor (with nullptr C wide string)" ) {
            propVariant = ZolPropVariant{ nullWideString };
        }

        SECTION( "Manually setting to nullptr" ) {
            propVariant.vt = VT_BSTR;
            // By COM convention a null BSTR stands for an empty string. The getters must accept
            // it, and the variant still counts as a String.
            propVariant.bstrVal = nullptr;
        }

        SECTION( "Assigning an empty wstring" ) {
            propVariant = std::wstring{};
        }

        SECTION( "Assigning an empty C wide string" ) {
            propVariant = L"";
        }

        SECTION( "Assigning a nullptr C wide string" ) {
            propVariant = nullWideString;
        }

        SECTION( "Double assignment" ) {
            // The first text is not empty, so an assignment that left the old string in place
            // would fail the checks below.
            propVariant = L"lorem ipsum";
            REQUIRE( !propVariant.getString().empty() );
            propVariant = L"";
        }

        // An empty string is a value of its own: the getters return empty text instead of
        // throwing, and the shared check below requires isEmpty to be false.
        REQUIRE( propVariant.getString().empty() );
        REQUIRE( propVariant.getNativeString().empty() );
        REQUIRE( propVariant.toString().empty() );
    }

    SECTION( "Initializing with a non-empty string" ) {
        SECTION( "Using the constructor (with a wstring)" ) {
            propVariant = ZolPropVariant{ std::wstring{ L"abcdefghijklmnopqrstuvwxyz0123456789" } };
        }

        SECTION( "Using the constructor (with a C string)" ) {
            propVariant = ZolPropVariant{ L"abcdefghijklmnopqrstuvwxyz0123456789" };
        }

        SECTION( "Assigning a wstring" ) {
            propVariant = std::wstring{ L"abcdefghijklmnopqrstuvwxyz0123456789" };
        }

        SECTION( "Assigning a C string" ) {
            propVariant = L"abcdefghijklmnopqrstuvwxyz0123456789";
        }

        SECTION( "Double assignment" ) {
            propVariant = L"lorem ipsum";
            REQUIRE( propVariant.getString() == "lorem ipsum" );
            propVariant = L"abcdefghijklmnopqrstuvwxyz0123456789";
        }

        // Text that is not empty needs an actual allocation, whereas the empty sections above
        // accept a null pointer.
        REQUIRE( propVariant.bstrVal != nullptr );
        REQUIRE( propVariant.getString() == kTestTstring );
        REQUIRE( propVariant.getNativeString() == kTestNativeString );
        REQUIRE( propVariant.toString() == kTestTstring );
    }

    SECTION( "Initializing with non-ASCII encoded string" ) {
        SECTION( "String literal constructor" ) {
            propVariant = ZolPropVariant{ L"サクラノハナビラ" };
        }

        SECTION( "Wide string constructor" ) {
            propVariant = ZolPropVariant{ std::wstring{ L"サクラノハナビラ" } };
        }

        // The wide characters must come back as UTF-8 bytes, which a comparison of ASCII text
        // alone could not show.
        const tstring encodedString = propVariant.getString();
        REQUIRE( encodedString == kTestOutputEncoding );
    }

    require_variant_kind( propVariant, ZolPropVariantType::String );
    REQUIRE_NOTHROW( propVariant.clear() );
    REQUIRE( propVariant.isEmpty() );
    // Besides resetting the kind, clearing must null the pointer, so that no stale address of the
    // old string remains in the variant.
    REQUIRE( propVariant.bstrVal == nullptr );
}

TEMPLATE_TEST_CASE( "ZolPropVariant: Unsigned integer variant",
                    "[ZolPropVariant][unsigned]",
                    uint8_t,
                    uint16_t,
                    uint32_t,
                    uint64_t ) {
    ZolPropVariant propVariant;
    // Held as int: the maxima of the 32 and 64-bit types come back from -1.
    const auto value =
        static_cast< TestType >( GENERATE( 0, 42, static_cast< int >( std::numeric_limits< TestType >::max() ) ) );

    SECTION( "Using the unsigned integer constructor" ) {
        propVariant = ZolPropVariant{ value };
    }

    SECTION( "Manually setting the unsigned integer value" ) {
        set_integer_fields( propVariant, value );
    }

    SECTION( "Assigning the unsigned integer value" ) {
        propVariant = value;
    }

    SECTION( "Double assignment" ) {
        // The first value is stored as a 64-bit integer, so for the three narrower types the
        // second assignment has to change the kind along with the number.
        propVariant = 84ull;
        REQUIRE( propVariant.getUInt64() == 84ull );
        propVariant = value;
    }

    REQUIRE( get_value< TestType >( propVariant ) == value );
    REQUIRE( propVariant.toString() == uint_to_tstring( value ) );
    // type() names the exact stored width, while the predicates below also accept wider targets.
    REQUIRE( propVariant.type() == variant_type< TestType >() );
    REQUIRE( !propVariant.isEmpty() );
    REQUIRE( !propVariant.isBool() );
    REQUIRE( !propVariant.isString() );
    // The stored width decides, not the number. A std::uint16_t of 42 is not a UInt8, although 42
    // would fit, but it does count as UInt16, UInt32 and UInt64.
    REQUIRE( propVariant.isUInt8() == ( sizeof( TestType ) == 1 ) );
    REQUIRE( propVariant.isUInt16() == ( sizeof( TestType ) <= 2 ) );
    REQUIRE( propVariant.isUInt32() == ( sizeof( TestType ) <= 4 ) );
    REQUIRE( propVariant.isUInt64() );
    // Signedness is never crossed: even 0 and 42, which any signed type could hold, are refused by
    // the signed predicates and getters.
    REQUIRE( !propVariant.isInt8() );
    REQUIRE( !propVariant.isInt16() );
    REQUIRE( !propVariant.isInt32() );
    REQUIRE( !propVariant.isInt64() );
    REQUIRE( !propVariant.isFileTime() );
    REQUIRE_THROWS( propVariant.getString() );
    REQUIRE_THROWS( propVariant.getNativeString() );
    REQUIRE_THROWS( propVariant.getBool() );
    REQUIRE_THROWS( propVariant.getInt8() );
    REQUIRE_THROWS( propVariant.getInt16() );
    REQUIRE_THROWS( propVariant.getInt32() );
    REQUIRE_THROWS( propVariant.getInt64() );
    REQUIRE_THROWS( propVariant.getFileTime() );
    // Getters follow the same widening rule as the predicates: those at least as wide as the
    // stored type agree on the value, narrower ones throw. For std::uint16_t, getUInt8 throws
    // while the 16, 32 and 64-bit getters match. These are plain conditions, so both branches must
    // compile for every type.
    if ( sizeof( TestType ) == 1 ) {
        REQUIRE( propVariant.getUInt8() == propVariant.getUInt16() );
        REQUIRE( propVariant.getUInt8() == propVariant.getUInt32() );
        REQUIRE( propVariant.getUInt8() == propVariant.getUInt64() );
    } else {
        REQUIRE_THROWS( propVariant.getUInt8() );
    }
    if ( sizeof( TestType ) <= 2 ) {
        REQUIRE( propVariant.getUInt16() == propVariant.getUInt32() );
        REQUIRE( propVariant.getUInt16() == propVariant.getUInt64() );
    } else {
        REQUIRE_THROWS( propVariant.getUInt16() );
    }
    if ( sizeof( TestType ) <= 4 ) {
        REQUIRE( propVariant.getUInt32() == propVariant.getUInt64() );
    } else {
        REQUIRE_THROWS( propVariant.getUInt32() );
    }
    REQUIRE_NOTHROW( propVariant.clear() );
    REQUIRE( propVariant.isEmpty() );
}

TEMPLATE_TEST_CASE( "ZolPropVariant: Integer variant", "[ZolPropVariant][signed]", int8_t, int16_t, int32_t, int64_t ) {
    ZolPropVariant propVariant;
    // The limits are generated in the type itself, without a detour through int, so even the
    // 64-bit extremes are exact.
    const TestType value = GENERATE( std::numeric_limits< TestType >::min(),
                                     static_cast< TestType >( -42 ),
                                     static_cast< TestType >( 0 ),
                                     static_cast< TestType >( 42 ),
                                     std::numeric_limits< TestType >::max() );

    SECTION( "Using the signed integer constructor" ) {
        propVariant = ZolPropVariant{ value };
    }

    SECTION( "Manually setting the signed integer value" ) {
        set_integer_fields( propVariant, value );
    }

    SECTION( "Assigning the signed integer value" ) {
        propVariant = value;
    }

    SECTION( "Double assignment" ) {
        // Starts from an unsigned 64-bit value, so the second assignment must switch the
        // signedness, and for the narrower types the width too.
        propVariant = 84ull;
        REQUIRE( propVariant.getUInt64() == 84ull );
        propVariant = value;
    }

    REQUIRE( get_value< TestType >( propVariant ) == value );
    REQUIRE( propVariant.toString() == int_to_tstring( value ) );
    REQUIRE( propVariant.type() == variant_type< TestType >() );
    REQUIRE( !propVariant.isEmpty() );
    REQUIRE( !propVariant.isBool() );
    REQUIRE( !propVariant.isString() );
    // The widening rule holds among signed types as well: a std::int8_t satisfies all four
    // predicates, a std::int64_t only the last.
    REQUIRE( propVariant.isInt8() == ( sizeof( TestType ) == 1 ) );
    REQUIRE( propVariant.isInt16() == ( sizeof( TestType ) <= 2 ) );
    REQUIRE( propVariant.isInt32() == ( sizeof( TestType ) <= 4 ) );
    REQUIRE( propVariant.isInt64() );
    // A positive value gets no exception: a signed 42 is refused by the unsigned predicates and
    // getters just like -42.
    REQUIRE( !propVariant.isUInt8() );
    REQUIRE( !propVariant.isUInt16() );
    REQUIRE( !propVariant.isUInt32() );
    REQUIRE( !propVariant.isUInt64() );
    REQUIRE( !propVariant.isFileTime() );
    REQUIRE_THROWS( propVariant.getString() );
    REQUIRE_THROWS( propVariant.getNativeString() );
    REQUIRE_THROWS( propVariant.getBool() );
    REQUIRE_THROWS( propVariant.getUInt8() );
    REQUIRE_THROWS( propVariant.getUInt16() );
    REQUIRE_THROWS( propVariant.getUInt32() );
    REQUIRE_THROWS( propVariant.getUInt64() );
    REQUIRE_THROWS( propVariant.getFileTime() );
    // Widening must extend the sign. A stored std::int8_t of -42 has to read as -42 through
    // getInt64; filling the upper bits with zeros would give 214.
    if ( sizeof( TestType ) == 1 ) {
        REQUIRE( propVariant.getInt8() == propVariant.getInt16() );
        REQUIRE( propVariant.getInt8() == propVariant.getInt32() );
        REQUIRE( propVariant.getInt8() == propVariant.getInt64() );
    } else {
        REQUIRE_THROWS( propVariant.getInt8() );
    }
    if ( sizeof( TestType ) <= 2 ) {
        REQUIRE( propVariant.getInt16() == propVariant.getInt32() );
        REQUIRE( propVariant.getInt16() == propVariant.getInt64() );
    } else {
        REQUIRE_THROWS( propVariant.getInt16() );
    }
    if ( sizeof( TestType ) <= 4 ) {
        REQUIRE( propVariant.getInt32() == propVariant.getInt64() );
    } else {
        REQUIRE_THROWS( propVariant.getInt32() );
    }
    REQUIRE_NOTHROW( propVariant.clear() );
    REQUIRE( propVariant.isEmpty() );
}

TEST_CASE( "ZolPropVariant: FILETIME variant", "[ZolPropVariant][FILETIME]" ) {
    FILETIME value{};
    // Both 32-bit halves are set and differ from each other, so losing or swapping one of them
    // fails the comparison below.
    value.dwHighDateTime = 0x01CDDF72;
    value.dwLowDateTime = 0xB3D5A000;

    ZolPropVariant propVariant;

    SECTION( "Using the constructor" ) {
        propVariant = ZolPropVariant{ value };
    }

    SECTION( "Manually setting" ) {
        propVariant.vt = VT_FILETIME;
        propVariant.filetime = value;
    }

    SECTION( "Assignment" ) {
        propVariant = value;
    }

    SECTION( "Double assignment" ) {
        // The integer is eight bytes wide like the FILETIME, so the kind is what tells them apart.
        // After the second assignment getUInt64 must throw, which the shared check confirms.
        propVariant = std::uint64_t{ 84 };
        REQUIRE( propVariant.getUInt64() == 84ull );
        propVariant = value;
    }

    const FILETIME result = propVariant.getFileTime();
    // FILETIME has no equality operator. It consists of two 32-bit fields without padding, so
    // comparing the raw bytes is exact.
    REQUIRE( std::memcmp( &result, &value, sizeof( FILETIME ) ) == 0 );
    require_variant_kind( propVariant, ZolPropVariantType::FileTime );
    REQUIRE_NOTHROW( propVariant.clear() );
    REQUIRE( propVariant.isEmpty() );
}

TEST_CASE( "ZolPropVariant: Copying string variants", "[ZolPropVariant][copy]" ) {
    ZolPropVariant propVariant{ std::wstring{ L"abcdefghijklmnopqrstuvwxyz0123456789" } };

    SECTION( "Copy constructor" ) {
        ZolPropVariant copyVar( propVariant );

        REQUIRE( !copyVar.isEmpty() );
        REQUIRE( copyVar.vt == propVariant.vt );
        REQUIRE( copyVar.type() == propVariant.type() );
        // Different pointers with equal text show that the string itself was duplicated. With a
        // shared pointer, clearing one variant would invalidate the text of the other.
        REQUIRE( copyVar.bstrVal != propVariant.bstrVal );
        REQUIRE( wcscmp( copyVar.bstrVal, propVariant.bstrVal ) == 0 );
        REQUIRE( copyVar.getString() == propVariant.getString() );
        REQUIRE( copyVar.getNativeString() == propVariant.getNativeString() );
    }

    SECTION( "Copy assignment" ) {
        ZolPropVariant copyVar = propVariant;

        REQUIRE( !copyVar.isEmpty() );
        REQUIRE( copyVar.vt == propVariant.vt );
        REQUIRE( copyVar.type() == propVariant.type() );
        REQUIRE( copyVar.bstrVal != propVariant.bstrVal );
        REQUIRE( wcscmp( copyVar.bstrVal, propVariant.bstrVal ) == 0 );
        REQUIRE( copyVar.getString() == propVariant.getString() );
        REQUIRE( copyVar.getNativeString() == propVariant.getNativeString() );
    }
}

TEST_CASE( "ZolPropVariant: Moving string variants", "[ZolPropVariant][copy]" ) {
    ZolPropVariant propVariant{ std::wstring{ L"abcdefghijklmnopqrstuvwxyz0123456789" } };

    SECTION( "Move constructor" ) {
        // The address is taken before the move, because the source can no longer be relied on to
        // hold it afterwards.
        BSTR testBstrVal = propVariant.bstrVal;
        ZolPropVariant moveVar( std::move( propVariant ) );

        REQUIRE( !moveVar.isEmpty() );
        REQUIRE( moveVar.vt == VT_BSTR );
        // The same address proves that the string was handed over, not copied. Nothing is required
        // here of the variant that was moved from.
        REQUIRE( moveVar.bstrVal == testBstrVal );
        REQUIRE( moveVar.getString() == kTestTstring );
        REQUIRE( moveVar.getNativeString() == kTestNativeString );
    }

    SECTION( "Move assignment" ) {
        BSTR testBstrVal = propVariant.bstrVal;
        ZolPropVariant moveVar = std::move( propVariant );

        REQUIRE( !moveVar.isEmpty() );
        REQUIRE( moveVar.vt == VT_BSTR );
        // A move that allocated a new string would still pass the text checks below; only the
        // pointer comparison reveals it.
        REQUIRE( moveVar.bstrVal == testBstrVal );
        REQUIRE( moveVar.getString() == kTestTstring );
        REQUIRE( moveVar.getNativeString() == kTestNativeString );
    }
}

TEST_CASE( "ZolPropVariant: Equality operator", "[zolpropvariant][equality]" ) {
    ZolPropVariant first;
    ZolPropVariant second;

    // Two empty variants count as equal. This runs again before each section below, as every run
    // starts with two new variants.
    REQUIRE( first == second );

    SECTION( "Comparing equal variants" ) {
        SECTION( "Same signed integers" ) {
            first = 42;
            second = 42;
        }

        SECTION( "Same unsigned integers" ) {
            first = 42u;
            second = 42u;
        }

        SECTION( "Same booleans (true)" ) {
            first = true;
            second = true;
        }

        SECTION( "Same booleans (true)" ) {
            first = false;
            second = false;
        }

        SECTION( "Same C strings" ) {
            first = L"grape world";
            second = L"grape world";
            // Each variant owns its own string, so the equality required below can only come from
            // comparing the text, not the addresses.
            REQUIRE( first.bstrVal != second.bstrVal );
        }

        SECTION( "Same std::wstrings" ) {
            first = std::wstring{ L"abcdefghijklmnopqrstuvwxyz0123456789" };
            second = std::wstring{ L"abcdefghijklmnopqrstuvwxyz0123456789" };
            REQUIRE( first.bstrVal != second.bstrVal );
        }

        REQUIRE( first == second );
    }

    SECTION( "Comparing different variants" ) {
        SECTION( "Different signed integers" ) {
            first = 42;
            second = 84;
        }

        SECTION( "Different unsigned integers" ) {
            first = 42u;
            second = 84u;
        }

        SECTION( "Integers with different signedness" ) {
            // The number is the same, but the literal 42 is stored as a signed and 42u as an
            // unsigned 32-bit integer. Equality includes the kind, so the two must differ.
            first = 42;
            second = 42u;
        }

        SECTION( "Different booleans (1)" ) {
            first = true;
            second = false;
        }

        SECTION( "Different booleans (2)" ) {
            first = false;
            second = true;
        }

        SECTION( "Integer and first string" ) {
            // The kinds already differ, so the variants are unequal whatever their value fields
            // contain.
            first = 42;
            second = L"lupo fiume";
        }

        SECTION( "Different C strings" ) {
            first = L"grape world";
            second = L"lupo fiume";
            REQUIRE( first.bstrVal != second.bstrVal );
        }

        SECTION( "Different std::wstrings" ) {
            first = std::wstring{ L"grape world" };
            second = std::wstring{ L"lupo fiume" };
            REQUIRE( first.bstrVal != second.bstrVal );
        }

        // Uses the inequality operator, so this half of the case covers != while the first half
        // covers ==.
        REQUIRE( first != second );
    }
}
