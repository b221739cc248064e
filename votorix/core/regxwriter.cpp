#include "regxwriter.h"

#include "regxdocument.h"
#include "regxexception.h"
#include "regxxml.h"
#include "safefile.h"
#include "settingsmanager.h"
#include "sevenzipprogram.h"
#include "workingcopy.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

namespace {

const QString cannot_save = QStringLiteral("Impossibile salvare il file: ");
const QString save_error = QStringLiteral("Errore nel salvataggio del file: ");

// A document waiting for its password (recovered from a protected one) takes the answer as
// its password: it is never written without one.
std::optional<QString> document_password(RegxDocument& document, const std::function<QString()>& askPassword)
{
    if (!document.hasProtection() && !document.isProtectionPending())
        return std::nullopt;
    const QString answer = askPassword ? askPassword() : QString();
    if (document.isProtectionPending()) {
        if (answer.isEmpty())
            throw RegxException(save_error + QStringLiteral("password necessaria!"));
        document.setPassword(QString(), answer);
        return answer;
    }
    if (!document.checkPassword(answer))
        throw RegxException(save_error + QStringLiteral("password sbagliata!"));
    return answer;
}

// Puts the archive in place of the old file, or leaves the old one as it was; the identity
// of the file put in place.
FileIdentity replace_file(const QString& path, const QByteArray& content)
{
    bool created = false;
    FileIdentity written;
    const QString error = SafeFile::replace(path, content, &created, &written);
    if (!error.isEmpty())
        throw RegxException((created ? save_error : cannot_save) + error);
    return written;
}

QByteArray read_archive(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw RegxException(cannot_save + file.errorString());
    const QByteArray content = file.readAll();
    // A short read would put a damaged archive in place of a good file.
    if (content.isEmpty() || content.size() != file.size())
        throw RegxException(save_error + QStringLiteral("archivio incompleto!"));
    return content;
}

} // namespace

bool RegxWriter::writeFile(RegxDocument& document, const QString& path, std::function<QString()> askPassword,
                           std::function<bool()> replaceChanged)
{
    RegxXml::checkWritable(document);
    const QString target = QFileInfo(path).absoluteFilePath();
    const QString workingDir = SettingsManager::privateTempDir();
    if (target == QFileInfo(SettingsManager::tempFileName()).absoluteFilePath())
        throw RegxException(cannot_save + QStringLiteral("il file di lavoro non può essere usato come destinazione!"));
    const std::optional<QString> password = document_password(document, askPassword);

    const QString copyError = WorkingCopy::replace(document);
    if (!copyError.isEmpty())
        throw RegxException(cannot_save + copyError);

    // A new archive each time: updating an old one would keep its items and password.
    QTemporaryDir packDir(workingDir + QStringLiteral("pack-XXXXXX"));
    if (!packDir.isValid())
        throw RegxException(cannot_save + QStringLiteral("impossibile creare una cartella temporanea!"));
    const QString archive = packDir.filePath(QStringLiteral("document.7z"));
    const SevenZipResult result = SevenZipProgram::pack(archive, SettingsManager::tempFileName(), password);
    if (!result.succeeded())
        throw RegxException(save_error + result.errorText());

    // The archive takes the old file's place in one rename inside the target directory.
    // Asked as late as can be, so that little time is left for another save in between.
    const QByteArray content = read_archive(archive);
    if (replaceChanged && target == document.filePath() && document.fileChangedOnDisk() && !replaceChanged())
        return false;
    const FileIdentity written = replace_file(target, content);
    document.setStatus(Saved);
    document.setFileInfo(QFileInfo(target), written);
    return true;
}
