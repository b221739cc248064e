#include "internal/entrycheck.hpp"

#include "internal/cfileinstream.hpp"
#include "internal/genericinputitem.hpp"
#include "internal/writableformat.hpp"
#include "zolta/zolerrorcode.hpp"
#include "zolta/zolexception.hpp"

#include <string>
#include <system_error>

namespace zolta {

namespace {

bool holds_several_items( const ZolInFormat& format ) {
    const ZolInOutFormat* writable = writable_format( format );
    return writable == nullptr || writable->hasFeature( ZolFormatFeature::MultipleFiles );
}

bool climbs_out( const tstring& normalName ) {
    return normalName == ".." || normalName.compare( 0, 3, "../" ) == 0;
}

// Why an item cannot be stored under the name, as the library's own extraction would refuse it
// or the engine would cut it; empty when it can.
tstring name_problem( const tstring& name, bool isFolder, const ZolInFormat& format ) {
    if ( name.find( '\0' ) != tstring::npos ) {
        return "a name may not hold a zero byte";
    }
    if ( !isFolder && name.empty() ) {
        return holds_several_items( format ) ? "the archive holds several items, each under its own name" : tstring{};
    }
    if ( !isFolder && name.back() == '/' ) {
        return "a file's name may not end in '/'";
    }
    if ( name.empty() ) {
        return {};
    }
    const tstring normalName = engine_item_path( name );
    if ( normalName.front() == '/' ) {
        return "a name may not be an absolute path";
    }
    if ( climbs_out( normalName ) ) {
        return "a name may not lead out of the archive with '..'";
    }
    // A folder there is the extraction folder itself, which extraction leaves as it is.
    if ( !isFolder && normalName == "." ) {
        return "a file's name may not stand for the archive's root";
    }
    return {};
}

struct Refusal {
    tstring message;
    tstring failedFile;
    std::error_code code;
};

// Why the entry's new item cannot be stored; an empty message when it can.
Refusal refusal_of( const UpdateEntry& entry, const ZolInFormat& format ) {
    const GenericInputItem& item = *entry.item;
    if ( item.isSpecialFile() ) {
        return { "Cannot compress '" + item.path() + "': it is not a regular file, a folder or a symbolic link",
                 item.path(),
                 std::error_code{ kNotAFileError, std::system_category() } };
    }
    const bool isFolder = item.isDir();
    const tstring name = entry.newPath.empty() ? item.inArchivePath().generic_string() : entry.newPath;
    const tstring problem = name_problem( name, isFolder, format );
    if ( problem.empty() ) {
        return {};
    }
    const tstring kind = isFolder ? "folder" : "file";
    const tstring what = item.path() != name ? "'" + shown_name( item.path() ) + "' as '" + shown_name( name ) + "'"
                         : name.empty()      ? "a " + kind + " without a name"
                                             : "the " + kind + " '" + shown_name( name ) + "'";
    return { "Cannot store " + what + ": " + problem, item.path(), make_error_code( ZolError::InvalidItemPath ) };
}

} // namespace

tstring shown_name( const tstring& name ) {
    tstring shown;
    for ( const char character : name ) {
        if ( character == '\0' ) {
            shown += "\\0";
        } else {
            shown += character;
        }
    }
    return shown;
}

void check_source_path( const tstring& path ) {
    if ( path.find( '\0' ) != tstring::npos ) {
        throw ZolException( "Cannot read '" + shown_name( path ) + "': a path may not hold a zero byte",
                            make_error_code( ZolError::InvalidItemPath ),
                            path );
    }
}

void check_item_rename( const tstring& oldPath, const tstring& newPath, bool isFolder, const ZolInFormat& format ) {
    const tstring problem = name_problem( newPath, isFolder, format );
    if ( !problem.empty() ) {
        throw ZolException( "Cannot rename the " + tstring{ isFolder ? "folder" : "file" } + " '" + oldPath + "' to '" +
                                shown_name( newPath ) + "': " + problem,
                            make_error_code( ZolError::InvalidItemPath ),
                            oldPath );
    }
}

void check_new_entries( const std::vector< UpdateEntry >& entries, const ZolInFormat& format ) {
    tstring firstMessage;
    FailedFiles refused;
    for ( const UpdateEntry& entry : entries ) {
        if ( entry.item == nullptr ) {
            continue;
        }
        Refusal refusal = refusal_of( entry, format );
        if ( refusal.message.empty() ) {
            continue;
        }
        if ( firstMessage.empty() ) {
            firstMessage = std::move( refusal.message );
        }
        refused.emplace_back( std::move( refusal.failedFile ), refusal.code );
    }
    if ( refused.empty() ) {
        return;
    }
    if ( refused.size() > 1 ) {
        firstMessage += " (and " + std::to_string( refused.size() - 1 ) + " more that cannot be stored)";
    }
    const std::error_code code = refused.front().second;
    throw ZolException( firstMessage, code, std::move( refused ) );
}

} // namespace zolta
