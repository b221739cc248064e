#ifndef ZOLTA_ZOLABSTRACTARCHIVEHANDLER_HPP
#define ZOLTA_ZOLABSTRACTARCHIVEHANDLER_HPP

#include "zolta/zolformat.hpp"
#include "zolta/zoltatypes.hpp"

#include <cstdint>
#include <functional>
#include <mutex>

namespace zolta {

class ZoltaLibrary;

// What extraction does with a file that already exists at an item's output path.
enum struct OverwriteMode {
    None, // replace it
    Skip  // keep it and leave the item out
};

// Progress reports; the engine may call them from its worker threads.
using TotalCallback = std::function< void( std::uint64_t totalSize ) >;
// Returns false to stop the operation, which then throws ZolException (E_ABORT). A folder
// extraction stopped so keeps the files completed before, removes the one being written and
// restores no symbolic link, since links are made once every item is written.
using ProgressCallback = std::function< bool( std::uint64_t processedSize ) >;
// The in-archive path of the item about to be processed.
using FileCallback = std::function< void( const tstring& itemPath ) >;
// Asked when the engine wants a password and none is set.
using PasswordCallback = std::function< tstring() >;

// The settings and callbacks that one operation works with: a copy taken when it starts, so
// that the engine's threads never read what a setter changes.
struct ZolHandlerSettings {
    tstring password;
    OverwriteMode overwriteMode;
    bool retainFolderStructure;
    TotalCallback totalCallback;
    ProgressCallback progressCallback;
    FileCallback fileCallback;
    PasswordCallback passwordCallback;
};

// What every reader, extractor and creator holds: the engine, the password, the options and
// the caller's callbacks.
//
// One object may be shared between threads: its operations (an extractor's from the opening of
// the archive on, a reader's accessors included) and setters are serialised by the object
// itself (a call waits while another thread's call on the same object runs), while separate
// objects run in parallel. Getters return copies and never wait for a running operation: any of
// them is safe beside a setter on another thread, and within a callback. A callback runs inside
// the operation that calls it, maybe on one of the engine's threads: it must not call the
// object's setters or operations.
class ZolAbstractArchiveHandler {
  public:
    ZolAbstractArchiveHandler( const ZolAbstractArchiveHandler& ) = delete;
    ZolAbstractArchiveHandler( ZolAbstractArchiveHandler&& ) = delete;
    ZolAbstractArchiveHandler& operator=( const ZolAbstractArchiveHandler& ) = delete;
    ZolAbstractArchiveHandler& operator=( ZolAbstractArchiveHandler&& ) = delete;
    virtual ~ZolAbstractArchiveHandler() = default;

    const ZoltaLibrary& library() const noexcept;

    // Refused on a temporary handler, which would be gone before the format is used (the
    // library is the caller's and outlives it).
    virtual const ZolInFormat& format() const& = 0;
    const ZolInFormat& format() const&& = delete;

    tstring password() const;

    bool isPasswordDefined() const noexcept;

    // Replaces the password; one holding a NUL character is refused (invalid argument).
    virtual void setPassword( const tstring& password );

    void clearPassword() noexcept;

    // Extraction to files: true keeps the items' folders, false puts every file directly into
    // the output directory.
    bool retainFolderStructure() const noexcept;

    void setRetainFolderStructure( bool retain ) noexcept;

    OverwriteMode overwriteMode() const noexcept;

    void setOverwriteMode( OverwriteMode mode ) noexcept;

    TotalCallback totalCallback() const;
    void setTotalCallback( const TotalCallback& callback );

    ProgressCallback progressCallback() const;
    void setProgressCallback( const ProgressCallback& callback );

    FileCallback fileCallback() const;
    void setFileCallback( const FileCallback& callback );

    PasswordCallback passwordCallback() const;
    void setPasswordCallback( const PasswordCallback& callback );

  protected:
    explicit ZolAbstractArchiveHandler( const ZoltaLibrary& library,
                                        tstring password = {},
                                        OverwriteMode overwriteMode = OverwriteMode::None );

    // Held for the whole of one call on the object; a thread may take it again inside it.
    std::unique_lock< std::recursive_mutex > lockCalls() const;

    // Held only while a setting is read or written (inside lockCalls() for a write): never
    // while calling out.
    std::unique_lock< std::mutex > lockSettings() const;

    // A setting of a derived handler, read whole beside a setter on another thread.
    template< typename Setting >
    Setting readSetting( const Setting& setting ) const {
        const auto lock = lockSettings();
        return setting;
    }

  private:
    // Sets a callback once a running operation has ended; the one it replaces is destroyed
    // outside the settings lock, since its captures may call anything.
    template< typename Callback >
    void replaceCallback( Callback ZolHandlerSettings::*member, const Callback& callback );

    // Archives opened with this handler serialise their operations on its lock.
    friend class ZolInputArchive;
    // A copy of the settings taken at once, for the library's own callbacks (found by argument
    // lookup only).
    friend ZolHandlerSettings handler_settings( const ZolAbstractArchiveHandler& handler );

    mutable std::recursive_mutex mCallMutex;
    mutable std::mutex mSettingsMutex;
    const ZoltaLibrary& mLibrary;
    ZolHandlerSettings mSettings;
};

} // namespace zolta

#endif // ZOLTA_ZOLABSTRACTARCHIVEHANDLER_HPP
