#ifndef ZOLTA_INTERNAL_ARCHIVEDAMAGE_HPP
#define ZOLTA_INTERNAL_ARCHIVEDAMAGE_HPP

#include "zolta/zolexception.hpp"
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

// Throws ZolException saying what was found, one text a fault; its failed files are the
// archive's path when it has one, then the items already known to be lost. Returns for a sound
// archive.
void throw_if_damaged( const ArchiveDamage& damage, const tstring& archivePath, const FailedFiles& lostItems = {} );

} // namespace zolta

#endif // ZOLTA_INTERNAL_ARCHIVEDAMAGE_HPP
