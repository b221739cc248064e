#include "workingcopy.h"

#include "regxdocument.h"
#include "regxxml.h"
#include "settingsmanager.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Scratch data in a private directory: written beside and moved into place in one rename,
// without waiting for the disk as a saved document does.
QString write_whole_file(const QString& path, const QByteArray& content)
{
    const QString part = path + QStringLiteral(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();
    if (file.write(content) != content.size() || !file.flush()) {
        const QString error = file.errorString();
        file.remove();
        return error;
    }
    file.close();
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        const QString error = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(part);
        return error;
    }
    return QString();
}

} // namespace

QString WorkingCopy::replace(const QByteArray& xml, bool isProtected)
{
    if (isProtected) {
        const QString error = write_whole_file(protectionMarkName(), QByteArray());
        if (!error.isEmpty())
            return error;
    }
    const QString error = write_whole_file(SettingsManager::tempFileName(), xml);
    if (error.isEmpty() && !isProtected)
        QFile::remove(protectionMarkName());
    return error;
}

QString WorkingCopy::replace(const RegxDocument& document)
{
    return replace(RegxXml::toXml(document), document.hasProtection() || document.isProtectionPending());
}

bool WorkingCopy::exists()
{
    return QFile::exists(SettingsManager::tempFileName());
}

bool WorkingCopy::wasProtected()
{
    return QFile::exists(protectionMarkName());
}

void WorkingCopy::remove()
{
    QFile::remove(SettingsManager::tempFileName());
    QFile::remove(protectionMarkName());
}

QString WorkingCopy::protectionMarkName()
{
    return SettingsManager::tempFileName() + QStringLiteral(".protected");
}
