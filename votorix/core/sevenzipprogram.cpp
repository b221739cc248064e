/*
 * Runs the 7za command-line program once per call and turns what it leaves behind into a
 * SevenZipResult. pack() and unpack() only build the argument list; run() starts the child, sends
 * the password lines, closes its input and lets collect_output() drain both output streams.
 * Starting and collecting share one deadline, taken from the time limit that setTimeoutMs() sets
 * for the whole process. A missing program, a failed start and a timeout throw, while a failing
 * exit code, a signal or too much content comes back in the result.
 */
#include "sevenzipprogram.h"

#include "regxexception.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <csignal>

namespace {

const QString program_name = QStringLiteral("7za");
const int max_error_length = 600;
const int max_error_bytes = 64 * 1024;
const int kill_wait_ms = 3000;
// The program's exit code when its password prompt met the end of the input.
const int break_exit_code = 255;
// run() makes its deadline from this at the start, so a new value does not move the deadline of a
// run under way.
int timeout_ms = SevenZipProgram::defaultTimeoutMs;

// The same decoding of names and passwords whatever the user's locale.
QProcessEnvironment child_environment()
{
    // Starts from the full environment and overrides only LC_ALL, which takes precedence over LANG
    // and the other LC_ variables. UTF-8 matches the password bytes that send_password() writes.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

// The child runs in the folder of its file, so a relative path would be looked up from the wrong
// place: "a/b.7z" would become "a/a/b.7z".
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
    // The channel closes once the pending lines are written. Without a password nothing is sent,
    // so a prompt meets the end of the input instead of waiting for the deadline.
    process.closeWriteChannel();
}

void stop(QProcess& process)
{
    process.kill();
    process.waitForFinished(kill_wait_ms);
}

int remaining_ms(const QDeadlineTimer& deadline)
{
    // QProcess takes a wait of -1 as no limit, so negative values become 0. With 30000 ms allowed
    // and 12000 used, 18000 remain.
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

// Drops what exceeds the limit: with 65000 bytes held and a limit of 65536, only 536 of 1000 new
// bytes are kept. The caller has still read them all, so the pipe does not fill up.
void append_limited(QByteArray& to, const QByteArray& more, int limit)
{
    if (to.size() < limit)
        to += more.left(limit - to.size());
}

// Takes in what the program writes as it comes, so that the content never grows beyond
// maxData (when it is not negative). False when the deadline passed first.
bool collect_output(QProcess& process, const QDeadlineTimer& deadline, qint64 maxData, QByteArray& data,
                    QByteArray& errors, bool& tooLarge, const SevenZipProgram::ContentWatcher& watcher)
{
    while (true) {
        const QByteArray more = process.readAllStandardOutput();
        data += more;
        append_limited(errors, process.readAllStandardError(), max_error_bytes);
        // Exactly maxData bytes are accepted, one more is too large. This returns true because
        // false is reserved for the timeout; run() tells the cases apart by tooLarge.
        if (maxData >= 0 && data.size() > maxData) {
            tooLarge = true;
            return true;
        }
        // Tested after the read above, so bytes that arrived together with the program's end are
        // already in data.
        if (process.state() == QProcess::NotRunning)
            return true;
        if (watcher && !more.isEmpty())
            watcher(data);
        // Both waits also return false when the program has ended, hence the state checks: only a
        // program still running after them counts as timed out.
        if (!process.waitForReadyRead(remaining_ms(deadline)) && process.state() != QProcess::NotRunning) {
            // Nothing more to read, yet still running: wait for the end.
            if (!process.waitForFinished(remaining_ms(deadline)) && process.state() != QProcess::NotRunning)
                return false;
        }
    }
}

QString signal_text(int signal)
{
    // The first two signals are raised when a process exceeds its limit on CPU time or file size.
    switch (signal) {
    case SIGXCPU:
        return QStringLiteral("il programma %1 non ha terminato entro il tempo di calcolo concesso ed è stato fermato!")
                .arg(program_name);
    case SIGXFSZ:
        return QStringLiteral("il programma %1 ha superato la dimensione massima dei file ed è stato fermato!")
                .arg(program_name);
    default:
        return QStringLiteral("il programma %1 è stato fermato dal segnale %2!").arg(program_name).arg(signal);
    }
}

} // namespace

// Packing leaves the prompt in output. Unpacking leaves output empty, so there exit code 255
// together with the break message is the sign.
bool SevenZipResult::neededPassword() const
{
    if (succeeded() || signal != 0)
        return false;
    // Unpacking to the standard output prompts silently and ends on the closed input.
    return output.contains(QLatin1String("Enter password"))
            || (exitCode == break_exit_code && errors.contains(QLatin1String("Break signaled")));
}

bool SevenZipResult::hadWrongPassword() const
{
    return !succeeded() && (errors.contains(QLatin1String("Wrong password")) || output.contains(QLatin1String("Wrong password")));
}

QString SevenZipResult::errorText() const
{
    if (signal != 0)
        return signal_text(signal);
    QStringList lines;
    for (const QString& line : errors.split(QLatin1Char('\n'))) {
        const QString text = line.trimmed();
        if (!text.isEmpty())
            lines.append(text);
    }
    // Without error lines the text falls back to the exit code. Longer texts keep 600 characters
    // plus the three dots.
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

// A negative maxData means that the standard output carries messages, gathered without limit and
// decoded into output. Otherwise it is archive content and stays as raw bytes in data.
SevenZipResult SevenZipProgram::run(const QStringList& arguments, const QString& workingDir,
                                    const std::optional<QString>& password, int passwordLines, qint64 maxData,
                                    const ContentWatcher& watcher)
{
    QProcess process;
    process.setProcessEnvironment(child_environment());
    process.setWorkingDirectory(workingDir);
    const QDeadlineTimer deadline(timeout_ms);
    process.start(programPath(), arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(remaining_ms(deadline))) {
        stop(process);
        throw RegxException(QStringLiteral("Impossibile avviare il programma %1: %2").arg(program_name, process.errorString()));
    }
    send_password(process, password, passwordLines);
    SevenZipResult result;
    QByteArray errors;
    if (!collect_output(process, deadline, maxData, result.data, errors, result.tooLarge, watcher)) {
        stop(process);
        throw RegxException(QStringLiteral("Il programma %1 non ha terminato entro %2 secondi!")
                                    .arg(program_name).arg(timeout_ms / 1000.0));
    }
    // The program may still be running here. The partial content is dropped and exitCode keeps its
    // initial -1, so succeeded() is false.
    if (result.tooLarge) {
        stop(process);
        result.data.clear();
        return result;
    }
    if (maxData < 0) {
        result.output = QString::fromUtf8(result.data);
        result.data.clear();
    }
    result.errors = QString::fromUtf8(errors);
    if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    } else {
        // For a program ended by a signal, exitCode() holds the signal number: signal 9 gives
        // exitCode -1 and signal 9.
        result.exitCode = -1;
        result.signal = process.exitCode();
    }
    return result;
}

// A negative maxBytes is raised to 0, since run() would take it as no limit; with 0 the first byte
// already makes the result tooLarge.
SevenZipResult SevenZipProgram::unpack(const QString& archive, const std::optional<QString>& password, qint64 maxBytes,
                                       const ContentWatcher& watcher)
{
    // -bso0 keeps the program's messages off the standard output, which carries the content.
    const QStringList arguments = { QStringLiteral("e"), QStringLiteral("-so"), QStringLiteral("-bso0"),
                                    QStringLiteral("-bd"), QStringLiteral("-spd"), QStringLiteral("--"),
                                    absolute(archive) };
    // The program prompts for the password once, and only when the archive needs one.
    return run(arguments, QFileInfo(archive).absolutePath(), password, 1, qMax<qint64>(0, maxBytes), watcher);
}

SevenZipResult SevenZipProgram::pack(const QString& archive, const QString& file, const std::optional<QString>& password)
{
    // The "a" command adds to an archive that already exists, so the caller must name one that
    // does not. -y answers the program's questions, which would otherwise read from the input that
    // carries the password.
    QStringList arguments = { QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-y"),
                              QStringLiteral("-bd"), QStringLiteral("-spd") };
    if (password)
        arguments << QStringLiteral("-mhe=on") << QStringLiteral("-p");
    arguments << QStringLiteral("--") << absolute(archive) << absolute(file);
    // Builds that ask to verify a new password read the second line.
    return run(arguments, QFileInfo(file).absolutePath(), password, 2);
}
