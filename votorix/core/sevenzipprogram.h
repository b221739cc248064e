#ifndef SEVENZIPPROGRAM_H
#define SEVENZIPPROGRAM_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What one run of the 7-Zip command-line program left behind.
struct SevenZipResult
{
    int exitCode = -1;
    // The signal that ended the program, 0 when it exited by itself.
    int signal = 0;
    QString output;
    QString errors;
    // What an unpacking wrote on the standard output: the archive's content.
    QByteArray data;
    // The content grew beyond the limit; the program was stopped there.
    bool tooLarge = false;

    // Only exit code 0 is success; warnings (1) are failures too.
    bool succeeded() const { return exitCode == 0; }
    // The program asked for a password that it was not given.
    bool neededPassword() const;
    bool hadWrongPassword() const;
    // The program's own error lines, or what ended it, for the user.
    QString errorText() const;
};

// Runs the "7za" program as a child process: an argument list (never a shell), "--" before
// the file operands, wildcards off (-spd), absolute paths. A password never appears on the
// command line: the bare -p switch (packing) or the program's own prompt (unpacking) makes
// it read the password as one line of its standard input, which is then closed. Each run
// is waited for at most timeoutMs() and killed after that.
class SevenZipProgram
{
public:
    SevenZipProgram() = delete;

    static const int defaultTimeoutMs = 30000;
    static int timeoutMs();
    static void setTimeoutMs(int milliseconds);

    // The program found on the search path; throws RegxException when there is none.
    static QString programPath();

    // Called with the content unpacked so far each time it has grown while the program still
    // runs, so that the caller can start on a content that may be whole while the program
    // ends; only the result tells whether it was. The content only grows at its end: what
    // one call saw is the start of the next one's and of the result's.
    using ContentWatcher = std::function<void(const QByteArray& content)>;

    // Unpacks the archive's items, one after the other, into result.data, never more than
    // maxBytes: the program is stopped as soon as the content grows beyond that. Nothing is
    // written to disk.
    static SevenZipResult unpack(const QString& archive, const std::optional<QString>& password, qint64 maxBytes,
                                 const ContentWatcher& watcher = nullptr);
    // Makes a new 7z archive holding the file under its bare name; with a password the
    // content and the headers are encrypted.
    static SevenZipResult pack(const QString& archive, const QString& file, const std::optional<QString>& password);

private:
    static SevenZipResult run(const QStringList& arguments, const QString& workingDir,
                              const std::optional<QString>& password, int passwordLines, qint64 maxData = -1,
                              const ContentWatcher& watcher = nullptr);
};

#endif // SEVENZIPPROGRAM_H
