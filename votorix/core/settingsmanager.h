#ifndef SETTINGSMANAGER_H
#define SETTINGSMANAGER_H

#include <QColor>
#include <QString>

#include <memory>

class QTemporaryDir;

// The current option values; SettingsManager loads and saves them.
namespace settings {

extern const QColor default_chartcolor;
extern const QColor default_insuffcolor;
extern const QColor default_suffcolor;

extern int toolbar;            // "toolbar": the main tool bar's Qt::ToolButtonStyle
extern QString startfile;      // "startfile": opened at start when no file is named
extern bool checkupdates;      // "checkupdates"
extern QColor chartcolor;      // "chartcolor"
extern QColor insuffcolor;     // "insuffcolor": failing averages
extern QColor suffcolor;       // "suffcolor": passing averages
extern bool showarea;          // "showarea": fill the area under chart lines
extern double twoplus;         // "plusplus": added for "++"
extern double oneplus;         // "plus"
extern double oneminus;        // "minus": held negative
extern double twominus;        // "minusminus": held negative
extern double slash;           // "slash": added to the lower number of "6/7"
extern QString updateserver;   // "updateserver": base address of the update check

} // namespace settings

// Options store and the application's directories.
class SettingsManager
{
public:
    SettingsManager() = delete;

    // This instance's working directory (WorkingFolder::path()): the system temporary path
    // + "/VXTemp/" while it is the user's private folder and this instance holds it.
    static QString tempDir();
    // Gives the working directory up (WorkingFolder::release()); the next tempDir() takes it
    // anew. Called at the end, while the directory is still there, and before anything
    // removes it.
    static void releaseTempDir();
    // The XML working copy of the open document.
    static QString tempFileName();
    // tempDir() when it is a private directory of ours, else throws RegxException.
    static QString privateTempDir();
    // A new folder for scratch files inside privateTempDir(), removed with the returned
    // object; what a run that was killed left there goes at the next start. Throws
    // RegxException without a private directory or when the folder cannot be made.
    static std::unique_ptr<QTemporaryDir> scratchDir();

    static QString templateDir();
    static QString localTemplateDir();

    // Missing or unreadable keys take their defaults.
    static void loadSettings();
    // False when the options could not be written, with the system's reason in error; the
    // old store then stays as it was.
    static bool saveSettings(QString* error = nullptr);
    // Puts every option back to its default (the store is untouched).
    static void restoreDefaults();
};

#endif // SETTINGSMANAGER_H
