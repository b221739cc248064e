#include "regxwriter.h"

#include "regxdocument.h"
#include "regxexception.h"
#include "regxxml.h"
#include "settingsmanager.h"
#include "sevenzipprogram.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <optional>

namespace {

const QString cannot_save = QStringLiteral("Impossibile salvare il file: ");

std::optional<QString> document_password(const RegxDocument& document, const std::function<QString()>& askPassword)
{
    if (!document.hasProtection())
        return std::nullopt;
    const QString answer = askPassword ? askPassword() : QString();
    if (!document.checkPassword(answer))
        throw RegxException(QStringLiteral("Errore nel salvataggio del file: password sbagliata!"));
    return answer;
}

// Writes the whole file or, on failure, leaves the old one as it was.
void write_whole_file(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw RegxException(cannot_save + file.errorString());
    if (file.write(content) != content.size() || !file.commit())
        throw RegxException(cannot_save + file.errorString());
}

QByteArray read_archive(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw RegxException(cannot_save + file.errorString());
    return file.readAll();
}

} // namespace

void RegxWriter::writeFile(RegxDocument& document, const QString& path, std::function<QString()> askPassword)
{
    const std::optional<QString> password = document_password(document, askPassword);
    RegxXml::checkWritable(document);
    const QString target = QFileInfo(path).absoluteFilePath();
    const QString workingDir = SettingsManager::privateTempDir();
    if (target == QFileInfo(SettingsManager::tempFileName()).absoluteFilePath())
        throw RegxException(cannot_save + QStringLiteral("il file di lavoro non può essere usato come destinazione!"));

    write_whole_file(SettingsManager::tempFileName(), RegxXml::toXml(document));

    // A new archive each time: updating an old one would keep its items and password.
    QTemporaryDir packDir(workingDir + QStringLiteral("pack-XXXXXX"));
    if (!packDir.isValid())
        throw RegxException(cannot_save + QStringLiteral("impossibile creare una cartella temporanea!"));
    const QString archive = packDir.filePath(QStringLiteral("document.7z"));
    const SevenZipResult result = SevenZipProgram::pack(archive, SettingsManager::tempFileName(), password);
    if (!result.succeeded())
        throw RegxException(QStringLiteral("Errore nel salvataggio del file: ") + result.errorText());

    // The archive takes the old file's place in one rename inside the target directory.
    write_whole_file(target, read_archive(archive));
    document.setStatus(Saved);
    document.setFileInfo(QFileInfo(target));
}
