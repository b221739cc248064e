#ifndef ZOLTA_INTERNAL_ARCHIVEDAMAGE_HPP
#define ZOLTA_INTERNAL_ARCHIVEDAMAGE_HPP

#include "zolta/zoltatypes.hpp"

#include <cstdint>
#include <vector>

namespace zolta {

// What the engine found wrong while opening an archive: its error flags (warnings are left
// out), its own error text, the volumes it asked for in vain, whether an item goes on past
// the last volume given (the engine asks for none when it has no file name to go by), and
// whether the archive's own size reaches past the end of the input (some handlers list a cut
// archive without flagging it).
struct ArchiveDamage {
    std::uint32_t errorFlags = 0;
    tstring engineError;
    std::vector< tstring > missingVolumes;
    bool continuesPastInput = false;
    bool endsPastInput = false;
};

// Throws ZolException saying what was found, one text a fault, with the archive's path when it
// has one; returns for a sound archive.
void throw_if_damaged( const ArchiveDamage& damage, const tstring& archivePath );

} // namespace zolta

#endif // ZOLTA_INTERNAL_ARCHIVEDAMAGE_HPP
