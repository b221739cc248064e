/*
 * Lists the subject templates found as files in the built-in and the user's folder, and reads,
 * writes, renames and deletes them. templateMap holds true for a built-in name and false for a
 * user's one. loadTemplatesList() fills it once; adding, renaming and deleting then update it
 * without reading the folders again until reset(). Path building, checkExists() and
 * renameTemplate() rely on the map, so the list must be loaded before them.
 */
#include "templatesmanager.h"

#include "safefile.h"
#include "settingsmanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

const QString template_suffix = QStringLiteral(".regm");
// Reading and writing share these two markers, so changing them makes existing template files
// unreadable as plain names.
const QString line_start = QStringLiteral("<sub name=\"");
const QString line_end = QStringLiteral("\"/>");

// Removes the markers wherever they stand rather than parsing XML. A line without them comes back
// whole, and a blank line gives an empty subject.
QString subject_from_line(QString line)
{
    line.remove(QLatin1Char('\r'));
    line.remove(QLatin1Char('\n'));
    line.remove(line_start);
    line.remove(line_end);
    return line;
}

// Gives the system's reason for the error when reason is given; always false.
bool failed_for(int error, QString* reason)
{
    if (reason)
        *reason = SafeFile::systemReason(error);
    return false;
}

} // namespace

QMap<QString, bool> TemplatesManager::templateMap;
bool TemplatesManager::loaded = false;

void TemplatesManager::readDirectory(const QString& directory, bool isDefault)
{
    const QFileInfoList files = QDir(directory).entryInfoList(QStringList{ QStringLiteral("*") + template_suffix },
                                                              QDir::Files | QDir::Readable);
    // Only the last suffix is dropped, so "a.b.regm" is listed as "a.b".
    for (const QFileInfo& file : files)
        templateMap.insert(file.completeBaseName(), isDefault);
}

QStringList TemplatesManager::loadTemplatesList()
{
    if (!loaded) {
        templateMap.clear();
        readDirectory(SettingsManager::templateDir(), true);
        // Read second on purpose: insert() replaces the entry, so a user's template hides the
        // built-in one of the same name.
        readDirectory(SettingsManager::localTemplateDir(), false);
        loaded = true;
    }
    return templateMap.keys();
}

void TemplatesManager::reset()
{
    templateMap.clear();
    loaded = false;
}

QString TemplatesManager::templateDir(QString name)
{
    // A name not in the map leads to the user's folder, which is also where a new template's path
    // points.
    return templateMap.value(name, false) ? SettingsManager::templateDir() : SettingsManager::localTemplateDir();
}

QString TemplatesManager::templateFile(QString name)
{
    // Nothing is put between folder and name, so both folder strings must end with a slash.
    return templateDir(name) + name + template_suffix;
}

// Ignores case, unlike the map's own lookups: "storia" is found when "Storia" is listed.
bool TemplatesManager::checkExists(QString name)
{
    for (auto it = templateMap.constBegin(); it != templateMap.constEnd(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Updates the map only; no file is created or checked.
void TemplatesManager::addTemplate(QString name, bool isDefault)
{
    templateMap.insert(name, isDefault);
}

bool TemplatesManager::deleteTemplate(QString name, QString* reason)
{
    // The map is touched only after the file is gone, so a failure leaves the list as it was.
    if (::unlink(QFile::encodeName(templateFile(name)).constData()) != 0)
        return failed_for(errno, reason);
    // A user's copy only hid the built-in template of its name, which now shows again.
    if (QFileInfo::exists(SettingsManager::templateDir() + name + template_suffix))
        templateMap.insert(name, true);
    else
        templateMap.remove(name);
    return true;
}

// The file stays in its folder and keeps its built-in or user's flag. Giving the same name again
// fails with EEXIST.
bool TemplatesManager::renameTemplate(QString oldName, QString newName, QString* reason)
{
    if (!templateMap.contains(oldName))
        return failed_for(ENOENT, reason);
    if (!isValidName(newName) || isReservedName(newName))
        return failed_for(EINVAL, reason);
    const bool isDefault = templateMap.value(oldName);
    const QString oldFile = templateFile(oldName);
    const QString newFile = QFileInfo(oldFile).absolutePath() + QLatin1Char('/') + newName + template_suffix;
    // rename() would silently replace an existing file. The disk is checked too, since a file may
    // have appeared after the list was read.
    if (templateMap.contains(newName) || QFileInfo::exists(newFile))
        return failed_for(EEXIST, reason);
    if (std::rename(QFile::encodeName(oldFile).constData(), QFile::encodeName(newFile).constData()) != 0)
        return failed_for(errno, reason);
    templateMap.remove(oldName);
    templateMap.insert(newName, isDefault);
    return true;
}

bool TemplatesManager::isValidName(const QString& name)
{
    // The name becomes part of a path: a slash would lead to another folder and a null character
    // would cut the path short. Names with a leading dot are hidden files, which readDirectory()
    // does not list.
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'))
            && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString TemplatesManager::emptyEntryName()
{
    return QStringLiteral("Modello Vuoto");
}

QString TemplatesManager::newEntryName()
{
    return QStringLiteral("Crea un nuovo modello...");
}

bool TemplatesManager::isReservedName(const QString& name)
{
    // The comparison is exact, so "modello vuoto" is not reserved.
    return name == emptyEntryName() || name == newEntryName();
}

QStringList TemplatesManager::readSubjects(const QString& filePath, bool* ok)
{
    QFile file(filePath);
    const bool opened = file.open(QIODevice::ReadOnly);
    // Tells a file that could not be opened from an empty one, as both return an empty list.
    if (ok)
        *ok = opened;
    QStringList subjects;
    if (!opened)
        return subjects;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    QString line;
    while (stream.readLineInto(&line))
        subjects.append(subject_from_line(line));
    return subjects;
}

QString TemplatesManager::subjectLine(const QString& subject)
{
    return line_start + subject + line_end;
}

bool TemplatesManager::writeSubjects(const QString& filePath, const QStringList& subjects, QString* reason)
{
    QByteArray content;
    for (const QString& subject : subjects)
        content += subjectLine(subject).toUtf8() + '\n';
    // An empty return means success. Unlike in the other methods, reason is then overwritten with
    // that empty text.
    const QString error = SafeFile::replace(filePath, content);
    if (reason)
        *reason = error;
    return error.isEmpty();
}
