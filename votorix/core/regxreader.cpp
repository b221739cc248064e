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

bool is_xml_space(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Where a growing content ends without its trailing XML white space. Each look reads only
// the bytes that came since the last one: a document may be padded with megabytes of blanks,
// which arrive in thousands of pieces.
class TrimmedEnd
{
public:
    int of(const QByteArray& content)
    {
        int end = content.size();
        while (end > m_seen && is_xml_space(content[end - 1]))
            --end;
        if (end > m_seen)
            m_end = end;
        m_seen = content.size();
        return m_end;
    }

private:
    int m_seen = 0;
    int m_end = 0;
};

// The content without the white space after the line end of its last markup, which is the
// same document; a content that does not end with markup (another encoding among them) is
// left whole.
QByteArray without_trailing_space(const QByteArray& content, int trimmedEnd)
{
    if (trimmedEnd == 0 || content[trimmedEnd - 1] != '>')
        return content;
    int end = trimmedEnd;
    if (end < content.size() && content[end] == '\r')
        ++end;
    if (end < content.size() && content[end] == '\n')
        ++end;
    return QByteArray::fromRawData(content.constData(), end);
}

// A document read from the content while the 7-Zip program ends: the program is slower to
// end than the content is to read. It counts only when the program succeeds and the content
// did not grow after it but by white space. One per run of the program, whose content only
// grows at its end. A content is read again only once it has doubled, so that however often
// it seems whole on the way, all the readings together cost at most two of the last.
class EarlyDocument
{
public:
    SevenZipProgram::ContentWatcher watcher()
    {
        return [this](const QByteArray& content) { readIfWhole(content); };
    }

    // The document of the content that the program left, or none when it was not read early.
    std::unique_ptr<RegxDocument> take(const QByteArray& content)
    {
        if (m_readEnd == 0 || m_end.of(content) != m_readEnd)
            return nullptr;
        m_readEnd = 0;
        if (m_error)
            std::rethrow_exception(m_error);
        return std::move(m_document);
    }

    // The XML of the content that the program left, without its trailing white space.
    QByteArray xml(const QByteArray& content) { return without_trailing_space(content, m_end.of(content)); }

private:
    TrimmedEnd m_end;
    int m_readEnd = 0;
    int m_lastTry = 0;
    std::unique_ptr<RegxDocument> m_document;
    std::exception_ptr m_error;

    void readIfWhole(const QByteArray& content)
    {
        const int end = m_end.of(content);
        // Only a content that ends with the end of its root can be whole.
        if (end < 2 * m_lastTry || !QByteArray::fromRawData(content.constData(), end).endsWith("</regx>"))
            return;
        m_lastTry = end;
        m_readEnd = end;
        m_document.reset();
        m_error = nullptr;
        try {
            m_document = RegxXml::fromXml(QByteArray::fromRawData(content.constData(), end));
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
    EarlyDocument withoutPassword;
    EarlyDocument withPassword;
    EarlyDocument* early = &withoutPassword;
    SevenZipResult result = SevenZipProgram::unpack(archive, std::nullopt, maxDocumentSize, early->watcher());
    QString password;
    if (result.neededPassword()) {
        password = askPassword ? askPassword() : QString();
        if (password.isEmpty())
            throw RegxException(extraction_error + QStringLiteral("password necessaria!"));
        if (regxutil::hasLineBreak(password))
            throw RegxException(extraction_error + QStringLiteral("password sbagliata!"));
        early = &withPassword;
        result = SevenZipProgram::unpack(archive, password, maxDocumentSize, early->watcher());
        if (result.hadWrongPassword() || result.neededPassword())
            throw RegxException(extraction_error + QStringLiteral("password sbagliata!"));
    }
    if (result.tooLarge)
        too_large_failure();
    if (!result.succeeded())
        throw RegxException(extraction_error + result.errorText());

    const QByteArray xml = early->xml(result.data);
    std::unique_ptr<RegxDocument> document = early->take(result.data);
    if (!document)
        document = RegxXml::fromXml(xml);
    if (!password.isEmpty())
        document->setPassword(QString(), password);
    const QString copyError = WorkingCopy::replace(xml, !password.isEmpty(), true);
    if (!copyError.isEmpty())
        throw RegxException(QStringLiteral("Impossibile creare la copia di lavoro del file: ") + copyError);
    record_file(*document, archive, identity);
    return document.release();
}
