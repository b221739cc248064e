#include "sevenzipprogram.h"

#include "regxexception.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

const QString program_name = QStringLiteral("7za");
const int max_error_length = 600;
const int kill_wait_ms = 3000;
int timeout_ms = SevenZipProgram::defaultTimeoutMs;

// The same decoding of names and passwords whatever the user's locale.
QProcessEnvironment child_environment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

QString absolute(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

void send_password(QProcess& process, const std::optional<QString>& password, int lines)
{
    if (password) {
        const QByteArray line = password->toUtf8() + '\n';
        for (int i = 0; i < lines; ++i)
            process.write(line);
    }
    process.closeWriteChannel();
}

void stop(QProcess& process)
{
    process.kill();
    process.waitForFinished(kill_wait_ms);
}

} // namespace

bool SevenZipResult::neededPassword() const
{
    return !succeeded() && output.contains(QLatin1String("Enter password"));
}

bool SevenZipResult::hadWrongPassword() const
{
    return !succeeded() && (errors.contains(QLatin1String("Wrong password")) || output.contains(QLatin1String("Wrong password")));
}

QString SevenZipResult::errorText() const
{
    QStringList lines;
    for (const QString& line : errors.split(QLatin1Char('\n'))) {
        const QString text = line.trimmed();
        if (!text.isEmpty())
            lines.append(text);
    }
    QString text = lines.isEmpty() ? QStringLiteral("codice di uscita %1").arg(exitCode) : lines.join(QLatin1Char(' '));
    if (text.size() > max_error_length)
        text = text.left(max_error_length) + QStringLiteral("...");
    return text;
}

int SevenZipProgram::timeoutMs()
{
    return timeout_ms;
}

void SevenZipProgram::setTimeoutMs(int milliseconds)
{
    timeout_ms = milliseconds;
}

QString SevenZipProgram::programPath()
{
    const QString path = QStandardPaths::findExecutable(program_name);
    if (path.isEmpty())
        throw RegxException(QStringLiteral("Impossibile trovare il programma %1: installare p7zip-full!").arg(program_name));
    return path;
}

SevenZipResult SevenZipProgram::run(const QStringList& arguments, const QString& workingDir,
                                    const std::optional<QString>& password, int passwordLines)
{
    QProcess process;
    process.setProcessEnvironment(child_environment());
    process.setWorkingDirectory(workingDir);
    process.start(programPath(), arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(timeout_ms)) {
        stop(process);
        throw RegxException(QStringLiteral("Impossibile avviare il programma %1: %2").arg(program_name, process.errorString()));
    }
    send_password(process, password, passwordLines);
    if (!process.waitForFinished(timeout_ms)) {
        stop(process);
        throw RegxException(QStringLiteral("Il programma %1 non ha terminato entro %2 secondi!")
                                    .arg(program_name).arg(timeout_ms / 1000.0));
    }
    SevenZipResult result;
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.errors = QString::fromUtf8(process.readAllStandardError());
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

SevenZipResult SevenZipProgram::extract(const QString& archive, const QString& outputDir,
                                        const std::optional<QString>& password)
{
    const QString output = absolute(outputDir);
    const QStringList arguments = { QStringLiteral("e"), QStringLiteral("-y"), QStringLiteral("-bd"),
                                    QStringLiteral("-spd"), QStringLiteral("-o") + output,
                                    QStringLiteral("--"), absolute(archive) };
    // The program prompts for the password once, and only when the archive needs one.
    return run(arguments, output, password, 1);
}

SevenZipResult SevenZipProgram::pack(const QString& archive, const QString& file, const std::optional<QString>& password)
{
    QStringList arguments = { QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-y"),
                              QStringLiteral("-bd"), QStringLiteral("-spd") };
    if (password)
        arguments << QStringLiteral("-mhe=on") << QStringLiteral("-p");
    arguments << QStringLiteral("--") << absolute(archive) << absolute(file);
    // Builds that ask to verify a new password read the second line.
    return run(arguments, QFileInfo(file).absolutePath(), password, 2);
}
