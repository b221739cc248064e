#ifndef SEVENZIPPROGRAM_H
#define SEVENZIPPROGRAM_H

#include <QString>
#include <QStringList>

#include <optional>

// What one run of the 7-Zip command-line program left behind.
struct SevenZipResult
{
    int exitCode = -1;
    QString output;
    QString errors;

    // Only exit code 0 is success; warnings (1) are failures too.
    bool succeeded() const { return exitCode == 0; }
    // The program asked for a password that it was not given.
    bool neededPassword() const;
    bool hadWrongPassword() const;
    // The program's own error lines, for the user.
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

    // Unpacks every item of the archive, without paths, into the output directory.
    static SevenZipResult extract(const QString& archive, const QString& outputDir,
                                  const std::optional<QString>& password);
    // Makes a new 7z archive holding the file under its bare name; with a password the
    // content and the headers are encrypted.
    static SevenZipResult pack(const QString& archive, const QString& file, const std::optional<QString>& password);

private:
    static SevenZipResult run(const QStringList& arguments, const QString& workingDir,
                              const std::optional<QString>& password, int passwordLines);
};

#endif // SEVENZIPPROGRAM_H
