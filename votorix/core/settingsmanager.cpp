/*
 * Keeps the program's options in global variables, loads them from a per-user INI file and saves
 * them back, and hands out the paths of the working, scratch and template folders. Loading reads
 * each key through a typed reader that falls back to a default, so a missing or malformed entry
 * affects only its own option. Saving gathers the globals into a map and passes it to write_store,
 * which builds and checks the new file in a scratch folder before replacing the old one. The
 * globals are shared without locking, and changing or resetting them reaches the disk only through
 * saveSettings.
 */
#include "settingsmanager.h"

#include "appinfo.h"
#include "initext.h"
#include "regxexception.h"
#include "safefile.h"
#include "updates.h"
#include "workingfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariantMap>

#include <cerrno>
#include <cmath>
#include <memory>

namespace settings {

// These come before the variables that copy them, because globals in one source file are
// initialised from top to bottom.
const QColor default_chartcolor(QStringLiteral("#075EF7"));
const QColor default_insuffcolor(QStringLiteral("#FF0000"));
const QColor default_suffcolor(QStringLiteral("#00AA00"));

namespace {
const int default_toolbar = 3;
const double default_twoplus = 0.5;
const double default_oneplus = 0.25;
const double default_oneminus = -0.25;
const double default_twominus = -0.5;
const double default_slash = 0.6;
} // namespace

// The starting values hold until loadSettings runs. The literal true of the two switches is
// repeated in loadSettings and restoreDefaults, so a changed default must be changed in all three
// places.
int toolbar = default_toolbar;
QString startfile;
bool checkupdates = true;
QColor chartcolor = default_chartcolor;
QColor insuffcolor = default_insuffcolor;
QColor suffcolor = default_suffcolor;
bool showarea = true;
double twoplus = default_twoplus;
double oneplus = default_oneplus;
double oneminus = default_oneminus;
double twominus = default_twominus;
double slash = default_slash;
QString updateserver = updates::defaultServer;

} // namespace settings

namespace {

// Qt::ToolButtonStyle runs from IconOnly (0) to FollowStyle (4).
const int max_toolbar_style = 4;

QSettings open_store()
{
    // QSettings can't be copied, so this relies on the returned temporary being built directly in
    // the caller's variable.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, appinfo::organizationName, appinfo::applicationName);
}

int read_toolbar(const QSettings& store, int fallback)
{
    bool ok = false;
    const int value = store.value(QStringLiteral("toolbar")).toInt(&ok);
    // A missing key or a text that is no number leaves ok false. A number outside 0..4, such as 7,
    // is refused too, so that it is never taken for a button style.
    return ok && value >= 0 && value <= max_toolbar_style ? value : fallback;
}

bool read_bool(const QSettings& store, const QString& key, bool fallback)
{
    const QVariant value = store.value(key);
    if (!value.isValid())
        return fallback;
    // Case and outer spaces don't matter: " TRUE" counts as true, while "yes" matches neither pair
    // and gives the fallback.
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return fallback;
}

double read_double(const QSettings& store, const QString& key, double fallback)
{
    bool ok = false;
    const double value = store.value(key).toString().toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

QColor read_color(const QSettings& store, const QString& key, const QColor& fallback)
{
    const QColor value(store.value(key).toString());
    // A missing key becomes an empty text, which makes an invalid colour and so takes the same way
    // out as an unknown colour name.
    return value.isValid() ? value : fallback;
}

// Whether the store at path reads every one of the values back as written.
bool holds_values(const QString& path, const QVariantMap& values)
{
    const QSettings store(path, QSettings::IniFormat);
    if (store.status() != QSettings::NoError)
        return false;
    // Both sides are compared as text, since an INI file gives back strings: a double 0.25 matches
    // a stored "0.25". Keys of the file that are not in values are ignored.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (store.value(it.key()).toString() != it.value().toString())
            return false;
    }
    return true;
}

// The file's content, empty when there is none; false when it is there but cannot be read.
bool read_whole(const QString& path, QByteArray* content, QString* error)
{
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    *content = file.readAll();
    // readAll reports no failure by itself and returns what it got so far, so a short read shows
    // only in the size.
    if (content->size() != file.size()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// QSettings keeps no reason for a failed write: as much again is written beside it, which
// fails for the same reason (a full disk, a size limit); a plain one when it does not fail.
QString reason_for_failed_store(const QString& directory, const QVariantMap& values)
{
    // The 2 stands for the equals sign and the line end of an entry: toolbar with value 3 counts 7
    // + 1 + 2 = 10 bytes.
    int size = 0;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        size += it.key().toUtf8().size() + it.value().toString().toUtf8().size() + 2;
    const QString reason = SafeFile::write(directory + QStringLiteral("/probe"), QByteArray(size, ' '), true);
    QFile::remove(directory + QStringLiteral("/probe"));
    return reason.isEmpty() ? SafeFile::systemReason(EIO) : reason;
}

// QSettings puts its new file in place even when it could not be written whole, and
// rewrites what it cannot read of other keys: the options are written into a scratch store,
// their entries put into the old file's text in place of their old ones, the result read
// back, and only then put in place of the old file, which a failure leaves as it was.
// Returns the system's reason, empty on success.
QString write_store(const QString& path, const QVariantMap& values)
{
    // Declared outside the try block so that the folder lasts until the function returns, when its
    // destructor removes it with the files inside.
    std::unique_ptr<QTemporaryDir> scratchDir;
    try {
        scratchDir = SettingsManager::scratchDir();
    } catch (const RegxException& e) {
        return e.message();
    }
    const QString scratch = scratchDir->filePath(QStringLiteral("settings.ini"));
    {
        QSettings store(scratch, QSettings::IniFormat);
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            store.setValue(it.key(), it.value());
        // Forces the write now, since setValue only changes memory and status could not yet tell
        // of a failed write.
        store.sync();
        if (store.status() != QSettings::NoError)
            return reason_for_failed_store(scratchDir->path(), values);
    }
    QString error;
    QByteArray fresh;
    QByteArray old;
    // A settings file that doesn't exist yet counts as empty text, so a first save takes the same
    // path. One that exists but can't be read stops the save, as its other entries would be lost.
    if (!read_whole(scratch, &fresh, &error) || !read_whole(path, &old, &error))
        return error;
    const QByteArray content = IniText::withGeneralEntries(old, fresh);
    // Read back under a name of its own, which no store in memory has cached.
    const QString written = scratchDir->filePath(QStringLiteral("written.ini"));
    // No sync to disk is needed for a copy that is only read back; replace syncs the final one.
    error = SafeFile::write(written, content, false);
    if (!error.isEmpty())
        return error;
    if (!holds_values(written, values))
        return reason_for_failed_store(scratchDir->path(), values);
    // Cleared so that a value left by an earlier call isn't reported as the reason; if mkpath sets
    // none, EIO stands in.
    errno = 0;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return SafeFile::systemReason(errno != 0 ? errno : EIO);
    return SafeFile::replace(path, content);
}

QString read_string(const QSettings& store, const QString& key, const QString& fallback)
{
    const QVariant value = store.value(key);
    // Only a missing key gives the fallback; an entry stored as empty stays empty.
    return value.isValid() ? value.toString() : fallback;
}

QString with_separator(const QString& path)
{
    // The closing separator lets callers append a file name directly, as tempFileName does.
    return QDir::toNativeSeparators(path + QLatin1Char('/'));
}

} // namespace

QString SettingsManager::tempDir()
{
    return with_separator(WorkingFolder::path());
}

void SettingsManager::releaseTempDir()
{
    WorkingFolder::release();
}

QString SettingsManager::tempFileName()
{
    return tempDir() + WorkingFolder::copyName();
}

QString SettingsManager::privateTempDir()
{
    const QString dir = tempDir();
    // The folder name goes in with forward slashes and without its closing separator, which
    // cleanPath drops.
    if (!WorkingFolder::makePrivate(QDir::cleanPath(QDir::fromNativeSeparators(dir))))
        throw RegxException(QStringLiteral("Impossibile usare la cartella di lavoro %1!").arg(dir));
    return dir;
}

std::unique_ptr<QTemporaryDir> SettingsManager::scratchDir()
{
    // QTemporaryDir replaces the XXXXXX with random characters, so several scratch folders can
    // exist side by side. The caller owns the result, and destroying it deletes the folder.
    auto dir = std::make_unique<QTemporaryDir>(privateTempDir() + QStringLiteral("scratch-XXXXXX"));
    if (!dir->isValid())
        throw RegxException(QStringLiteral("Impossibile creare una cartella temporanea: ") + dir->errorString());
    return dir;
}

QString SettingsManager::templateDir()
{
    return with_separator(QCoreApplication::applicationDirPath() + QStringLiteral("/modelli"));
}

QString SettingsManager::localTemplateDir()
{
    return with_separator(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/modelli"));
}

void SettingsManager::loadSettings()
{
    const QSettings store = open_store();
    settings::toolbar = read_toolbar(store, settings::default_toolbar);
    settings::startfile = read_string(store, QStringLiteral("startfile"), QString());
    settings::checkupdates = read_bool(store, QStringLiteral("checkupdates"), true);
    settings::chartcolor = read_color(store, QStringLiteral("chartcolor"), settings::default_chartcolor);
    settings::insuffcolor = read_color(store, QStringLiteral("insuffcolor"), settings::default_insuffcolor);
    settings::suffcolor = read_color(store, QStringLiteral("suffcolor"), settings::default_suffcolor);
    settings::showarea = read_bool(store, QStringLiteral("showarea"), true);
    // The keys of the five mark values differ from the variable names in four cases, and they must
    // stay the same as in saveSettings or saved values would be ignored.
    settings::twoplus = read_double(store, QStringLiteral("plusplus"), settings::default_twoplus);
    settings::oneplus = read_double(store, QStringLiteral("plus"), settings::default_oneplus);
    settings::oneminus = read_double(store, QStringLiteral("minus"), settings::default_oneminus);
    settings::twominus = read_double(store, QStringLiteral("minusminus"), settings::default_twominus);
    settings::slash = read_double(store, QStringLiteral("slash"), settings::default_slash);
    settings::updateserver = read_string(store, QStringLiteral("updateserver"), updates::defaultServer);
}

bool SettingsManager::saveSettings(QString* error)
{
    // The store is opened only to learn its file name; nothing is written through it.
    const QString path = open_store().fileName();
    QVariantMap values;
    values.insert(QStringLiteral("toolbar"), settings::toolbar);
    values.insert(QStringLiteral("startfile"), settings::startfile);
    values.insert(QStringLiteral("checkupdates"), settings::checkupdates);
    // name() gives the form #rrggbb, which read_color accepts; any transparency is dropped.
    values.insert(QStringLiteral("chartcolor"), settings::chartcolor.name());
    values.insert(QStringLiteral("insuffcolor"), settings::insuffcolor.name());
    values.insert(QStringLiteral("suffcolor"), settings::suffcolor.name());
    values.insert(QStringLiteral("showarea"), settings::showarea);
    values.insert(QStringLiteral("plusplus"), settings::twoplus);
    values.insert(QStringLiteral("plus"), settings::oneplus);
    values.insert(QStringLiteral("minus"), settings::oneminus);
    values.insert(QStringLiteral("minusminus"), settings::twominus);
    values.insert(QStringLiteral("slash"), settings::slash);
    values.insert(QStringLiteral("updateserver"), settings::updateserver);
    const QString reason = write_store(path, values);
    // Set on success too, to an empty text, so a caller's old message doesn't survive.
    if (error)
        *error = reason;
    return reason.isEmpty();
}

void SettingsManager::restoreDefaults()
{
    // Changes memory only: the file keeps the former options until saveSettings is called, and
    // loadSettings would bring them back.
    settings::toolbar = settings::default_toolbar;
    settings::startfile.clear();
    settings::checkupdates = true;
    settings::chartcolor = settings::default_chartcolor;
    settings::insuffcolor = settings::default_insuffcolor;
    settings::suffcolor = settings::default_suffcolor;
    settings::showarea = true;
    settings::twoplus = settings::default_twoplus;
    settings::oneplus = settings::default_oneplus;
    settings::oneminus = settings::default_oneminus;
    settings::twominus = settings::default_twominus;
    settings::slash = settings::default_slash;
    settings::updateserver = updates::defaultServer;
}
