/*
 * Finds a format among the seven listed here by comparing them in turn; the pointer returned is to
 * the listed object, not a copy.
 */
#include "internal/writableformat.hpp"

#include <initializer_list>

namespace zolta {

const ZolInOutFormat* writable_format( const ZolInFormat& format ) noexcept {
    for ( const ZolInOutFormat* known : { &ZolFormat::SevenZip, &ZolFormat::Zip, &ZolFormat::Tar, &ZolFormat::Wim,
                                          &ZolFormat::BZip2, &ZolFormat::GZip, &ZolFormat::Xz } ) {
        if ( *known == format ) {
            return known;
        }
    }
    return nullptr;
}

} // namespace zolta
