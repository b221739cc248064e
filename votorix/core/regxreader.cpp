#include "regxreader.h"

#include "regxdocument.h"
#include "regxexception.h"
#include "regxxml.h"
#include "settingsmanager.h"
#include "sevenzipprogram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

const QString extraction_error = QStringLiteral("Errore nell'estrazione del file: ");

[[noreturn]] void parse_failure()
{
    throw RegxException(QStringLiteral("Cannot parse the file!"));
}

bool is_working_copy(const QString& path)
{
    return QFileInfo(path).absoluteFilePath() == QFileInfo(SettingsManager::tempFileName()).absoluteFilePath();
}

std::unique_ptr<RegxDocument> parse_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw RegxException(QStringLiteral("Impossibile aprire il file: ") + file.errorString());
    if (file.size() > RegxReader::maxDocumentSize)
        parse_failure();
    return RegxXml::fromXml(file.readAll());
}

// A fresh directory for one unpacking, inside the private working directory.
std::unique_ptr<QTemporaryDir> new_unpack_dir(const QString& workingDir)
{
    auto dir = std::make_unique<QTemporaryDir>(workingDir + QStringLiteral("unpack-XXXXXX"));
    if (!dir->isValid())
        throw RegxException(extraction_error + QStringLiteral("impossibile creare una cartella temporanea!"));
    return dir;
}

// The archive must hold exactly one item, a regular file (no link, no directory).
QString single_document(const QTemporaryDir& dir)
{
    const QFileInfoList entries = QDir(dir.path()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                 | QDir::NoDotAndDotDot);
    if (entries.size() != 1 || entries.first().isSymLink() || !entries.first().isFile())
        parse_failure();
    return entries.first().absoluteFilePath();
}

void replace_working_copy(const QString& document)
{
    const QByteArray from = QFile::encodeName(document);
    const QByteArray to = QFile::encodeName(SettingsManager::tempFileName());
    if (std::rename(from.constData(), to.constData()) != 0)
        throw RegxException(QStringLiteral("Impossibile creare la copia di lavoro del file!"));
}

void record_file(RegxDocument& document, const QString& path)
{
    document.setStatus(Saved);
    document.setFileInfo(QFileInfo(path));
}

} // namespace

RegxDocument* RegxReader::readFile(const QString& path, std::function<QString()> askPassword)
{
    if (is_working_copy(path)) {
        std::unique_ptr<RegxDocument> document = parse_file(path);
        record_file(*document, path);
        return document.release();
    }

    const QString archive = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo(archive).isFile())
        throw RegxException(extraction_error + QStringLiteral("il file %1 non esiste!").arg(archive));
    const QString workingDir = SettingsManager::privateTempDir();

    std::unique_ptr<QTemporaryDir> unpackDir = new_unpack_dir(workingDir);
    SevenZipResult result = SevenZipProgram::extract(archive, unpackDir->path(), std::nullopt);
    QString password;
    if (result.neededPassword()) {
        password = askPassword ? askPassword() : QString();
        if (password.isEmpty())
            throw RegxException(extraction_error + QStringLiteral("password necessaria!"));
        if (password.contains(QLatin1Char('\n')) || password.contains(QLatin1Char('\r')))
            throw RegxException(extraction_error + QStringLiteral("password sbagliata!"));
        unpackDir = new_unpack_dir(workingDir);
        result = SevenZipProgram::extract(archive, unpackDir->path(), password);
        if (result.hadWrongPassword() || result.neededPassword())
            throw RegxException(extraction_error + QStringLiteral("password sbagliata!"));
    }
    if (!result.succeeded())
        throw RegxException(extraction_error + result.errorText());

    const QString extracted = single_document(*unpackDir);
    std::unique_ptr<RegxDocument> document = parse_file(extracted);
    if (!password.isEmpty())
        document->setPassword(QString(), password);
    replace_working_copy(extracted);
    record_file(*document, archive);
    return document.release();
}
