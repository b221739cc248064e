#ifndef TEMPLATESMANAGER_H
#define TEMPLATESMANAGER_H

#include <QMap>
#include <QString>
#include <QStringList>

// The subject templates: ".regm" files in the built-in and in the user's template directory.
// A ".regm" file is UTF-8 text with one line per subject: <sub name="NAME"/>
class TemplatesManager
{
public:
    TemplatesManager() = delete;

    // Template name -> built-in flag; a user template replaces a built-in one of the same name.
    static QMap<QString, bool> templateMap;

    // The names in ascending order (UTF-16 code units). The first call reads both
    // directories; later calls return the map as the mutators keep it.
    static QStringList loadTemplatesList();
    // Forgets the map, so that the next loadTemplatesList() reads the directories again.
    static void reset();

    static QString templateDir(QString name);
    static QString templateFile(QString name);
    // Compared without regard to letter case.
    static bool checkExists(QString name);
    // Map only; touches no file.
    static void addTemplate(QString name, bool isDefault);
    // Removes the file and, only when that succeeded, the map entry; a built-in template
    // that the removed user's copy had replaced takes its place again. On failure the
    // system's reason goes to reason when it is given.
    static bool deleteTemplate(QString name, QString* reason = nullptr);
    // Renames the file first and moves the map entry only when that succeeded; refuses a
    // new name that is taken, reserved or not a valid template name. On failure the
    // system's reason goes to reason when it is given.
    static bool renameTemplate(QString oldName, QString newName, QString* reason = nullptr);

    // A name that can be a file name in the template directory: not empty, no path
    // separator, no NUL, no leading dot.
    static bool isValidName(const QString& name);
    // The new-document wizard's own entries beside the template names, told apart by their
    // exact text: no template may be named like them.
    static QString emptyEntryName();
    static QString newEntryName();
    static bool isReservedName(const QString& name);

    // The subjects of a template file, in file order; an empty list when it can't be read.
    static QStringList readSubjects(const QString& filePath, bool* ok = nullptr);
    // Writes the whole file atomically; false (the old file intact) on failure, with the
    // system's reason in reason when it is given.
    static bool writeSubjects(const QString& filePath, const QStringList& subjects, QString* reason = nullptr);
    // One subject as a ".regm" line, without the line end.
    static QString subjectLine(const QString& subject);

private:
    static bool loaded;
    static void readDirectory(const QString& directory, bool isDefault);
};

#endif // TEMPLATESMANAGER_H
