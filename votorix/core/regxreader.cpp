#include "regxreader.h"

#include "regxdocument.h"
#include "regxexception.h"
#include "regxutil.h"
#include "regxxml.h"
#include "settingsmanager.h"
#include "sevenzipprogram.h"
#include "workingcopy.h"

#include <QFile>
#include <QFileInfo>

#include <exception>
#include <memory>
#include <optional>

namespace {

const QString extraction_error = QStringLiteral("Errore nell'estrazione del file: ");

[[noreturn]] void too_large_failure()
{
    throw RegxException(QStringLiteral("Impossibile aprire il file: è troppo grande per essere un registro dei voti!"));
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
        too_large_failure();
    return RegxXml::fromXml(file.readAll());
}

// Refuses what is not a regular file, saying what it is.
void check_is_file(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw RegxException(extraction_error + QStringLiteral("%1 è una cartella, non un file!").arg(path));
    if (!info.exists())
        throw RegxException(extraction_error + QStringLiteral("il file %1 non esiste!").arg(path));
    if (!info.isFile())
        throw RegxException(extraction_error + QStringLiteral("%1 non è un file regolare!").arg(path));
}

// A document read from the content while the 7-Zip program ends: the program is slower to
// end than the content is to read. It counts only when the program succeeds and the content
// did not grow after it.
class EarlyDocument
{
public:
    SevenZipProgram::ContentWatcher watcher()
    {
        return [this](const QByteArray& content) { readIfWhole(content); };
    }

    // The document of exactly this content, or none when it was not read early.
    std::unique_ptr<RegxDocument> take(const QByteArray& content)
    {
        if (m_content.isNull() || m_content != content)
            return nullptr;
        m_content.clear();
        if (m_error)
            std::rethrow_exception(m_error);
        return std::move(m_document);
    }

private:
    QByteArray m_content;
    std::unique_ptr<RegxDocument> m_document;
    std::exception_ptr m_error;

    // Only a content that ends with the end of its root can be whole.
    static bool mayBeWhole(const QByteArray& content)
    {
        int end = content.size();
        while (end > 0 && (content[end - 1] == '\n' || content[end - 1] == '\r' || content[end - 1] == ' '
                           || content[end - 1] == '\t'))
            --end;
        return QByteArray::fromRawData(content.constData(), end).endsWith("</regx>");
    }

    void readIfWhole(const QByteArray& content)
    {
        if (!mayBeWhole(content))
            return;
        m_content = content;
        m_document.reset();
        m_error = nullptr;
        try {
            m_document = RegxXml::fromXml(content);
        } catch (const RegxException&) {
            m_error = std::current_exception();
        }
    }
};

void record_file(RegxDocument& document, const QString& path, const FileIdentity& identity)
{
    document.setStatus(Saved);
    document.setFileInfo(QFileInfo(path), identity);
}

} // namespace

RegxDocument* RegxReader::readFile(const QString& path, std::function<QString()> askPassword)
{
    if (is_working_copy(path)) {
        std::unique_ptr<RegxDocument> document = parse_file(path);
        if (WorkingCopy::wasProtected())
            document->setProtectionPending(true);
        record_file(*document, path, FileIdentity::ofPath(path));
        return document.release();
    }

    const QString archive = QFileInfo(path).absoluteFilePath();
    check_is_file(archive);
    // Taken before unpacking: a file replaced meanwhile then counts as changed since.
    const FileIdentity identity = FileIdentity::ofPath(archive);
    // The working copy will go to the private directory: without one nothing is unpacked.
    SettingsManager::privateTempDir();

    // The content is unpacked to memory and never beyond the limit, so that a small archive
    // of a huge content is refused before it fills the disk.
    EarlyDocument early;
    SevenZipResult result = SevenZipProgram::unpack(archive, std::nullopt, maxDocumentSize, early.watcher());
    QString password;
    if (result.neededPassword()) {
        password = askPassword ? askPassword() : QString();
        if (password.isEmpty())
            throw RegxException(extraction_error + QStringLiteral("password necessaria!"));
        if (regxutil::hasLineBreak(password))
            throw RegxException(extraction_error + QStringLiteral("password sbagliata!"));
        result = SevenZipProgram::unpack(archive, password, maxDocumentSize, early.watcher());
        if (result.hadWrongPassword() || result.neededPassword())
            throw RegxException(extraction_error + QStringLiteral("password sbagliata!"));
    }
    if (result.tooLarge)
        too_large_failure();
    if (!result.succeeded())
        throw RegxException(extraction_error + result.errorText());

    std::unique_ptr<RegxDocument> document = early.take(result.data);
    if (!document)
        document = RegxXml::fromXml(result.data);
    if (!password.isEmpty())
        document->setPassword(QString(), password);
    const QString copyError = WorkingCopy::replace(result.data, !password.isEmpty(), true);
    if (!copyError.isEmpty())
        throw RegxException(QStringLiteral("Impossibile creare la copia di lavoro del file: ") + copyError);
    record_file(*document, archive, identity);
    return document.release();
}
