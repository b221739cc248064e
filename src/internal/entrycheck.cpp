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

// Why the name cannot be a file item's in the format; empty when it can.
tstring name_problem( const tstring& name, const ZolInFormat& format ) {
    if ( name.empty() ) {
        return holds_several_items( format ) ? "the archive holds several items, each under its own name" : tstring{};
    }
    return name.back() == '/' ? "a file's name may not end in '/'" : tstring{};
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
    if ( item.isDir() ) {
        return {};
    }
    const tstring name = entry.newPath.empty() ? item.inArchivePath().generic_string() : entry.newPath;
    const tstring problem = name_problem( name, format );
    if ( problem.empty() ) {
        return {};
    }
    const tstring what = item.path() != name ? "'" + item.path() + "' as '" + name + "'"
                         : name.empty()      ? tstring{ "a file without a name" }
                                             : "the file '" + name + "'";
    return { "Cannot store " + what + ": " + problem, item.path(), make_error_code( ZolError::InvalidItemPath ) };
}

} // namespace

void check_file_rename( const tstring& oldPath, const tstring& newPath, const ZolInFormat& format ) {
    const tstring problem = name_problem( newPath, format );
    if ( !problem.empty() ) {
        throw ZolException( "Cannot rename the file '" + oldPath + "' to '" + newPath + "': " + problem,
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
