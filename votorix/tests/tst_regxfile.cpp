/*
 * Saves grade books through RegxWriter, looks at the archives with the real 7za and reads them
 * back through RegxReader, with good, damaged and refused content. All files live below one
 * temporary root, and TMPDIR points into it before anything asks for a temporary place. A shell
 * script named 7za can be put first in PATH to log its arguments and input, or to hang, fail or
 * die as environment variables tell it. The working copy at SettingsManager::tempFileName() is
 * shared state: tests that check it first save a document to give it known content, then compare
 * its bytes afterwards. The last tests leave the archive out and compare forms of the XML itself.
 */
#include "appinfo.h"
#include "filetestsupport.h"
#include "regxdocument.h"
#include "regxexception.h"
#include "regxreader.h"
#include "regxwriter.h"
#include "regxxml.h"
#include "settingsmanager.h"
#include "sevenzipprogram.h"
#include "xmlmutations.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Blank, quotes, dollar sign, parentheses and semicolon would be altered by a shell, and the last
// two letters by a wrong encoding. It holds no line end, because it is handed to 7za as one line
// of input.
const QString password = QStringLiteral("pa ss \"w'o$(rd);è€");

// Answers with a fixed text and counts how often it was asked.
struct PasswordPrompt
{
    // Left out, it is a null string, which acts as a user who gives no password.
    QString answer;
    int calls = 0;

    // The function holds a pointer to this object, so the prompt must outlive it and stay where it
    // is. The calls are then counted in the very object that the test looks at.
    std::function<QString()> callback()
    {
        return [this]() {
            ++calls;
            return answer;
        };
    }
};

// The tests count on its shape: three subjects, of which the first has three marks, the second has
// neither name nor marks and the third has one mark. A subject added later is therefore the
// fourth.
std::unique_ptr<RegxDocument> sample_document()
{
    auto document = std::make_unique<RegxDocument>();
    Owner* owner = document->docOwner();
    owner->name(QStringLiteral("Zoë"));
    owner->surname(QStringLiteral(" D'Angelo "));
    owner->school(QStringLiteral("Liceo \"Galilei\" & <Fermi>"));
    owner->year(5);
    owner->termType(TwoQuadrimesters);
    owner->firstTermEnd(QDate(2025, 1, 31));
    document->addSubject(QStringLiteral("Matematica"));
    document->addSubject(QString());
    document->addSubject(QStringLiteral("Storia; Geografia"));
    Subject* maths = document->subjectAt(0);
    maths->profType(StrictProf);
    // The text already contains "&amp;" as plain characters, so its ampersand has to be escaped
    // once more. An escape left out would bring back a bare "&" instead.
    maths->addMark(Mark(7.25, Written, QDate(2024, 10, 1), QStringLiteral("Verifica ]]> &amp; <b>")));
    // An XML reader turns a raw tab or line end inside an attribute into a blank, so this text
    // survives only when they are written as character references.
    maths->addMark(Mark(10.25, Oral, QDate(2025, 2, 28), QStringLiteral("righe\nsu due\tcolonne\r")));
    // The sum is 0.30000000000000004 as a double. Written with fewer digits it would come back as
    // 0.3, which is another number.
    maths->addMark(Mark(0.1 + 0.2, Practical, QDate(2025, 6, 10), QString()));
    document->subjectAt(2)->addMark(Mark(6, Oral, QDate(2025, 5, 5), QStringLiteral("日本語 🎓")));
    return document;
}

// A failed check returns from this helper only: the test is marked as failed, but the calling test
// goes on. The counts are compared before each loop, so no index goes beyond the subjects or marks
// of the actual document.
void compare_documents(const RegxDocument& actual, const RegxDocument& expected)
{
    const Owner* a = actual.docOwner();
    const Owner* e = expected.docOwner();
    QCOMPARE(a->name(), e->name());
    QCOMPARE(a->surname(), e->surname());
    QCOMPARE(a->school(), e->school());
    QCOMPARE(a->year(), e->year());
    QCOMPARE(a->termType(), e->termType());
    QCOMPARE(a->firstTermEnd(), e->firstTermEnd());
    QCOMPARE(actual.subjectsCount(), expected.subjectsCount());
    for (int s = 0; s < expected.subjectsCount(); ++s) {
        const Subject* as = actual.subjectAt(s);
        const Subject* es = expected.subjectAt(s);
        QCOMPARE(as->name(), es->name());
        QCOMPARE(as->profType(), es->profType());
        QCOMPARE(as->marksCount(), es->marksCount());
        for (int m = 0; m < es->marksCount(); ++m) {
            QCOMPARE(as->markAt(m)->value(), es->markAt(m)->value());
            // QCOMPARE takes doubles as equal within a small tolerance and would let 0.3 pass for
            // 0.1 + 0.2, so the marks are compared with their own operator as well.
            QVERIFY(*as->markAt(m) == *es->markAt(m));
        }
    }
}

// A document in UTF-16 (little endian, with its byte-order mark), whatever it holds.
QByteArray utf16_document(const QString& xml)
{
    QByteArray bytes("\xFF\xFE", 2);
    // Goes through the 16-bit units, not whole characters, so half a surrogate pair is written as
    // it stands where a text encoder would replace it. The low byte goes first: the unit D83C
    // becomes the bytes 3C D8.
    for (const QChar c : xml) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Runs the real 7za directly; used to make archives and to look at what the core wrote.
int run_7za(const QStringList& arguments, const QString& workingDir = QString(), QByteArray* output = nullptr)
{
    QProcess process;
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    // The full path keeps this helper on the real program even while a test has put the stub first
    // in PATH.
    process.start(QStringLiteral("/usr/bin/7za"), arguments);
    // Ends the program's input, so a question for a password meets the end of input instead of
    // waiting for an answer.
    process.closeWriteChannel();
    // A program that could not be started ends up here too, so -1 means either that or a run of
    // more than 30 seconds.
    if (!process.waitForFinished(30000))
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitCode();
}

// Replaces PATH for the lifetime of the object.
class SearchPath
{
public:
    // The old value is taken in the initializer, before the body overwrites the variable. The
    // other way round there would be nothing to restore.
    explicit SearchPath(const QByteArray& path) : m_old(qgetenv("PATH")) { qputenv("PATH", path); }
    // Runs also when a failed check returns early from a test, so the next test finds the usual
    // PATH again.
    ~SearchPath() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

// The script counts the files in the log, writes its arguments to args.n and then all its input to
// stdin.n, so the runs use the numbers 0, 2, 4 and so on, provided they never overlap. Input is
// read to its end first, so the caller must close it. Sleeping, exiting and dying by a signal are
// tried in that order; with none of them set, the real 7za gets the same arguments and the logged
// input. The exec lets sleep take the place of the shell, so ending the process ends the sleep.
const char* const stub_script =
        "#!/bin/sh\n"
        "n=$(ls \"$STUB_LOG\" | wc -l)\n"
        "printf '%s\\n' \"$@\" > \"$STUB_LOG/args.$n\"\n"
        "cat > \"$STUB_LOG/stdin.$n\"\n"
        "if [ -n \"$STUB_SLEEP\" ]; then exec sleep \"$STUB_SLEEP\"; fi\n"
        "if [ -n \"$STUB_EXIT\" ]; then exit \"$STUB_EXIT\"; fi\n"
        "if [ -n \"$STUB_SIGNAL\" ]; then kill -s \"$STUB_SIGNAL\" $$; fi\n"
        "exec /usr/bin/7za \"$@\" < \"$STUB_LOG/stdin.$n\"\n";

} // namespace

// Qt Test runs the private slots in the order of their declaration on one object. The init() and
// cleanup() slots run around each data row, and a slot ending in _data supplies the rows for the
// test of the same name.
class TestRegxFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void roundTripWithoutPassword();
    void roundTripWithPassword();
    void wrongAndMissingPasswords();
    void saveMakesAFreshArchive();
    void saveWithWrongPasswordKeepsTheFile();
    void awkwardPaths();
    void workingCopyIsPrivateAndRecoverable();
    void damagedFiles_data();
    void damagedFiles();
    void unwritableDocumentIsRefused();
    void passwordNeverOnTheCommandLine();
    void failingProgramKeepsTheOldFile_data();
    void failingProgramKeepsTheOldFile();
    void missingProgram();
    void unusableTarget();

    void hugeContentIsRefusedBeforeReachingTheDisk();
    void trailingSpaceStaysOutOfTheWorkingCopy_data();
    void trailingSpaceStaysOutOfTheWorkingCopy();
    void folderIsNamedAsAFolder();
    void programEndedBySignalIsNamed_data();
    void programEndedBySignalIsNamed();
    void writtenXmlKeepsItsForm();
    void otherFormsReadAlike_data();
    void otherFormsReadAlike();
    void writtenFormReadsAsTheFullReaderReadsIt();

private:
    // Deleted with everything in it when the test object goes, which is after cleanupTestCase().
    QTemporaryDir m_root;
    // Set by initTestCase(). Until then docPath() would build paths directly below the file
    // system's root.
    QString m_docs;
    QString m_stubDir;
    // Must hold nothing but the stub's own files, because the stub takes its run number from their
    // count.
    QString m_stubLog;

    std::unique_ptr<RegxDocument> readWorkingCopy(const QByteArray& xml);
    QString docPath(const QString& name) const { return m_docs + QLatin1Char('/') + name; }
    void writeDocument(RegxDocument& document, const QString& path, const QString& answer = QString());
    QString makeArchive(const QString& name, const QList<QPair<QString, QByteArray>>& files);
    QStringList stubRuns(const QString& kind) const;
};

void TestRegxFile::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("tmp")));
    // Qt takes its temporary directory from TMPDIR, so this comes before any QTemporaryDir of a
    // test and before the first call to SettingsManager.
    qputenv("TMPDIR", QFile::encodeName(m_root.filePath(QStringLiteral("tmp"))));
    m_docs = m_root.filePath(QStringLiteral("docs"));
    QVERIFY(QDir().mkpath(m_docs));
    m_stubDir = m_root.filePath(QStringLiteral("stub"));
    // Only the name is settled here; init() creates the directory anew before each test.
    m_stubLog = m_root.filePath(QStringLiteral("stublog"));
    QVERIFY(QDir().mkpath(m_stubDir));
    const QString stub = m_stubDir + QStringLiteral("/7za");
    write_bytes(stub, stub_script);
    // A file without the execute permission is passed over in a search through PATH, and the real
    // 7za would run in place of the stub.
    QVERIFY(QFile::setPermissions(stub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // The script finds its log through the environment, which the programs started by the tests
    // inherit.
    qputenv("STUB_LOG", QFile::encodeName(m_stubLog));
    // The stub's directory is not in PATH yet, so this finds an installed program and not the
    // script.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("7za")).isEmpty(), "7za (p7zip-full) is needed");
}

// The working directory's lock goes before the temporary directory holding it.
void TestRegxFile::cleanupTestCase()
{
    SettingsManager::releaseTempDir();
}

void TestRegxFile::init()
{
    // With the old log gone the numbering of runs starts at 0 again. Otherwise stubRuns() would
    // also return the runs of the test before.
    QDir(m_stubLog).removeRecursively();
    QVERIFY(QDir().mkpath(m_stubLog));
    // Tests set these variables and do not clear them, so a value left over would make the stub
    // fail in a later test as well.
    qunsetenv("STUB_SLEEP");
    qunsetenv("STUB_EXIT");
    qunsetenv("STUB_SIGNAL");
}

void TestRegxFile::cleanup()
{
    // The short limit set by one test is undone here and not in that test, because a failed check
    // would leave it before its last line.
    SevenZipProgram::setTimeoutMs(SevenZipProgram::defaultTimeoutMs);
    // No unpacking or packing directory is ever left behind.
    const QStringList leftovers = QDir(SettingsManager::tempDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Only directories are listed, so the working copy, which is a plain file, does not count. The
    // message names what was found.
    QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(' ')));
}

// Besides saving, checks how often the password was asked for: once for a protected document and
// not at all for an open one. A refused save leaves as an exception, before the check is reached.
void TestRegxFile::writeDocument(RegxDocument& document, const QString& path, const QString& answer)
{
    PasswordPrompt prompt{ answer };
    RegxWriter::writeFile(document, path, prompt.callback());
    QCOMPARE(prompt.calls, document.hasProtection() ? 1 : 0);
}

// The content also tells what to make: "link:" with a path gives a symbolic link to it, exactly
// "dir" gives a directory, and anything else is written as the bytes of a file. When 7za fails
// there is only a warning, and the path is returned all the same.
QString TestRegxFile::makeArchive(const QString& name, const QList<QPair<QString, QByteArray>>& files)
{
    QTemporaryDir source;
    // With -snl a symbolic link is stored as a link; without it the file it points to would be
    // packed. The "--" ends the switches, so a name that begins with a dash stays a name.
    QStringList arguments = { QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-snl"),
                              QStringLiteral("--"), docPath(name) };
    for (const auto& file : files) {
        const QString path = source.filePath(file.first);
        if (file.second.startsWith("link:"))
            QFile::link(QString::fromUtf8(file.second.mid(5)), path);
        else if (file.second == "dir")
            QDir().mkpath(path);
        else
            write_bytes(path, file.second);
        // The name is relative and 7za runs in the source directory, so the archive holds
        // "temp.xml" and not a long path.
        arguments << file.first;
    }
    // The command "a" adds to an archive that exists already. Data rows use the same name again,
    // so an old file would mix its items with the new ones.
    QFile::remove(docPath(name));
    if (run_7za(arguments, source.path()) != 0)
        qWarning("could not make test archive %s", qPrintable(name));
    return docPath(name);
}

// Gives the logged texts of one kind, "args" or "stdin", in the order of the runs. The first run
// finds no files and writes args.0 and stdin.0; the second finds these two and writes args.2, so
// run n is looked up under n * 2. The first missing number ends the list.
QStringList TestRegxFile::stubRuns(const QString& kind) const
{
    QStringList runs;
    for (int n = 0;; ++n) {
        // Each run numbers its two files by the count of files before it.
        const QString path = QStringLiteral("%1/%2.%3").arg(m_stubLog, kind).arg(n * 2);
        if (!QFile::exists(path))
            break;
        runs << QString::fromUtf8(file_bytes(path));
    }
    return runs;
}

void TestRegxFile::roundTripWithoutPassword()
{
    const auto original = sample_document();
    const QString path = docPath(QStringLiteral("pagella.regx"));
    // Connected before the save, since a spy records only the signals sent after it was made.
    QSignalSpy saved(original.get(), &RegxDocument::documentSaved);
    writeDocument(*original, path);
    QCOMPARE(original->status(), Saved);
    QCOMPARE(saved.count(), 1);
    QCOMPARE(original->filePath(), path);
    QCOMPARE(original->fileName(), QStringLiteral("pagella.regx"));
    QCOMPARE(original->size(), QFileInfo(path).size());
    QVERIFY(original->size() > 0);

    QByteArray listing;
    // An open archive gives its list of items without a password, so success here also shows that
    // its headers are not encrypted.
    QCOMPARE(run_7za({ QStringLiteral("l"), QStringLiteral("--"), path }, QString(), &listing), 0);
    QVERIFY(listing.contains("temp.xml"));

    PasswordPrompt prompt;
    std::unique_ptr<RegxDocument> read(RegxReader::readFile(path, prompt.callback()));
    // The callback is there but must stay unused: the reader asks only when the archive needs a
    // password.
    QCOMPARE(prompt.calls, 0);
    compare_documents(*read, *original);
    QCOMPARE(read->status(), Saved);
    QVERIFY(!read->hasProtection());
    QCOMPARE(read->filePath(), path);
    QCOMPARE(read->fileName(), QStringLiteral("pagella.regx"));
    QCOMPARE(read->size(), original->size());
}

void TestRegxFile::roundTripWithPassword()
{
    auto original = sample_document();
    original->setPassword(QString(), password);
    const QString path = docPath(QStringLiteral("protetto.regx"));
    writeDocument(*original, path, password);

    // Without the password not even the item list can be read: the headers are encrypted.
    QByteArray listing;
    QVERIFY(run_7za({ QStringLiteral("l"), QStringLiteral("--"), path }, QString(), &listing) != 0);
    QVERIFY(!listing.contains("temp.xml"));
    // The program is started without a shell, so the password goes through as one argument without
    // quoting. A passed test proves that the archive was locked with exactly these characters, the
    // accented ones included.
    QCOMPARE(run_7za({ QStringLiteral("t"), QStringLiteral("-p") + password, QStringLiteral("--"), path }), 0);
    const QByteArray raw = file_bytes(path);
    QVERIFY(!raw.contains("Matematica") && !raw.contains(password.toUtf8()));

    PasswordPrompt prompt{ password };
    std::unique_ptr<RegxDocument> read(RegxReader::readFile(path, prompt.callback()));
    QCOMPARE(prompt.calls, 1);
    compare_documents(*read, *original);
    QVERIFY(read->hasProtection());
    QVERIFY(read->checkPassword(password));
    QCOMPARE(read->status(), Saved);

    // Neither the password nor a hash of it reaches the working copy.
    const QByteArray copy = file_bytes(SettingsManager::tempFileName());
    QVERIFY(copy.contains("Matematica"));
    QVERIFY(!copy.contains(password.toUtf8()));
    // No text of the sample contains "pass", so a hit could only come from something stored about
    // the password.
    QVERIFY(!copy.contains("pass"));
}

void TestRegxFile::wrongAndMissingPasswords()
{
    auto original = sample_document();
    original->setPassword(QString(), password);
    const QString path = docPath(QStringLiteral("chiuso.regx"));
    writeDocument(*original, path, password);
    // Taken after the save, when the working copy holds this document. Each failed opening below
    // must leave these bytes alone.
    const QByteArray workingCopy = file_bytes(SettingsManager::tempFileName());

    PasswordPrompt wrong{ QStringLiteral("sbagliata") };
    // The helper gives the text of the exception, or "<no exception>" when there was none. The
    // delete frees the document should the file be opened after all.
    QCOMPARE(message_of([&]() { delete RegxReader::readFile(path, wrong.callback()); }),
             QStringLiteral("Errore nell'estrazione del file: password sbagliata!"));
    // One question and one attempt: a wrong answer ends the opening and is not followed by another
    // question.
    QCOMPARE(wrong.calls, 1);
    PasswordPrompt empty;
    QCOMPARE(message_of([&]() { delete RegxReader::readFile(path, empty.callback()); }),
             QStringLiteral("Errore nell'estrazione del file: password necessaria!"));
    QCOMPARE(empty.calls, 1);
    // Without a callback nobody can be asked, which ends in the same message as an empty answer.
    QCOMPARE(message_of([&]() { delete RegxReader::readFile(path, nullptr); }),
             QStringLiteral("Errore nell'estrazione del file: password necessaria!"));
    // The open document's working copy is untouched by failed opens.
    QCOMPARE(file_bytes(SettingsManager::tempFileName()), workingCopy);

    // Only the items encrypted (an archive made elsewhere): a wrong password is told too.
    QTemporaryDir source;
    write_bytes(source.filePath(QStringLiteral("temp.xml")), workingCopy);
    const QString itemsOnly = docPath(QStringLiteral("items-only.regx"));
    // Without -mhe=on the list of items stays readable, so the wrong password is noticed only
    // while the item itself is unpacked. In the archives that the writer makes it already fails at
    // the headers.
    QCOMPARE(run_7za({ QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-pgiusta"), QStringLiteral("--"),
                       itemsOnly, QStringLiteral("temp.xml") }, source.path()), 0);
    PasswordPrompt wrongItems{ QStringLiteral("sbagliata") };
    QCOMPARE(message_of([&]() { delete RegxReader::readFile(itemsOnly, wrongItems.callback()); }),
             QStringLiteral("Errore nell'estrazione del file: password sbagliata!"));
    PasswordPrompt right{ QStringLiteral("giusta") };
    std::unique_ptr<RegxDocument> read(RegxReader::readFile(itemsOnly, right.callback()));
    QVERIFY(read->checkPassword(QStringLiteral("giusta")));
}

void TestRegxFile::saveMakesAFreshArchive()
{
    auto document = sample_document();
    document->setPassword(QString(), password);
    const QString path = docPath(QStringLiteral("poi-libero.regx"));
    writeDocument(*document, path, password);
    document->removePassword(password);
    // The new name tells the second save from the first when the file is read back.
    document->subjectAt(0)->name(QStringLiteral("Fisica"));
    writeDocument(*document, path);

    QByteArray listing;
    QCOMPARE(run_7za({ QStringLiteral("l"), QStringLiteral("--"), path }, QString(), &listing), 0);
    // Adding to the old archive could leave an item of the protected save beside the new one.
    // Exactly one item shows that the file was replaced as a whole.
    QCOMPARE(listing.count("temp.xml"), 1);
    PasswordPrompt prompt;
    std::unique_ptr<RegxDocument> read(RegxReader::readFile(path, prompt.callback()));
    QCOMPARE(prompt.calls, 0);
    QCOMPARE(read->subjectAt(0)->name(), QStringLiteral("Fisica"));
    QVERIFY(!read->hasProtection());
}

void TestRegxFile::saveWithWrongPasswordKeepsTheFile()
{
    auto document = sample_document();
    document->setPassword(QString(), password);
    const QString path = docPath(QStringLiteral("intatto.regx"));
    writeDocument(*document, path, password);
    const QByteArray before = file_bytes(path);
    // Puts the document ahead of its file, so the checks below can show that the refused save
    // neither wrote the change nor marked it as saved.
    document->addSubject(QStringLiteral("Nuova"));

    PasswordPrompt wrong{ QStringLiteral("altra") };
    QCOMPARE(message_of([&]() { RegxWriter::writeFile(*document, path, wrong.callback()); }),
             QStringLiteral("Errore nel salvataggio del file: password sbagliata!"));
    QCOMPARE(file_bytes(path), before);
    QCOMPARE(document->status(), Unsaved);
}

void TestRegxFile::awkwardPaths()
{
    const QString previous = QDir::currentPath();
    // The names are then given without a directory, so "-rf.regx" really begins with a dash when
    // it reaches the writer.
    QVERIFY(QDir::setCurrent(m_docs));
    auto document = sample_document();
    // One name for each way of being misread: as a switch, as several words, as a wildcard, and as
    // a shell command that would create a file named x.
    const QStringList names = { QStringLiteral("-rf.regx"), QStringLiteral("con spazi e à.regx"),
                                QStringLiteral("a*.regx"), QStringLiteral("$(touch x).regx") };
    for (const QString& name : names) {
        // Each file holds its own name, so a reader that picks up another file is found out by the
        // content.
        document->docOwner()->name(name);
        writeDocument(*document, name);
        // The document was saved under a relative name but keeps the full path, which stays right
        // after the current directory changes.
        QCOMPARE(document->filePath(), docPath(name));
    }
    // With wildcards on, "a*.regx" would also match this one.
    auto other = sample_document();
    writeDocument(*other, QStringLiteral("ab.regx"));
    for (const QString& name : names) {
        std::unique_ptr<RegxDocument> read(RegxReader::readFile(name, nullptr));
        QCOMPARE(read->docOwner()->name(), name);
    }
    QVERIFY(!QFile::exists(QStringLiteral("x")));
    QDir::setCurrent(previous);
}

void TestRegxFile::workingCopyIsPrivateAndRecoverable()
{
    auto document = sample_document();
    writeDocument(*document, docPath(QStringLiteral("copia.regx")));
    struct stat status {};
    // Does not follow links, so a symbolic link in the place of the directory would fail the next
    // check instead of passing as its target.
    QCOMPARE(::lstat(QFile::encodeName(SettingsManager::tempDir()).constData(), &status), 0);
    QVERIFY(S_ISDIR(status.st_mode));
    // The mask leaves the nine permission bits; 0700 means full access for the owner and none for
    // the group or others.
    QCOMPARE(status.st_mode & 0777, mode_t(0700));

    // The working copy is read back directly, without the 7-Zip program.
    SearchPath noProgram(QFile::encodeName(m_root.filePath(QStringLiteral("nothing"))));
    std::unique_ptr<RegxDocument> recovered(RegxReader::readFile(SettingsManager::tempFileName(), nullptr));
    compare_documents(*recovered, *document);
    QCOMPARE(recovered->status(), Saved);
}

// A row with a null rawFile packs its xml as temp.xml. Any other rawFile takes the place of that:
// it is one of the words "truncate", "two", "dir" and "link", or else the bytes of the whole file.
// Rows whose names begin with "valid " must open, and the others must be refused.
void TestRegxFile::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QByteArray>("rawFile");

    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<regx version=\"1\">\n";
    const QByteArray owner = "<owner name=\"a\" surname=\"b\" school=\"c\" year=\"3\" termType=\"0\" firstTermEnd=\"2024-12-20\"/>\n";
    const QByteArray tail = "</regx>\n";
    auto withOwner = [&](const QByteArray& ownerElement, const QByteArray& body = QByteArray()) {
        return head + ownerElement + body + tail;
    };
    auto withMark = [&](const QByteArray& attributes) {
        return withOwner(owner, "<subject name=\"s\" profType=\"0\"><mark " + attributes + "/></subject>\n");
    };
    const QByteArray goodMark = "value=\"7\" type=\"1\" date=\"2024-10-01\" description=\"\"";

    // Sanity: the well-formed base case is accepted (empty expected message).
    QTest::newRow("valid base") << withMark(goodMark) << QByteArray();
    QTest::newRow("wrong root") << QByteArray("<regy version=\"1\">" + owner + "</regy>") << QByteArray();
    QTest::newRow("future version") << QByteArray("<regx version=\"2\">" + owner + tail) << QByteArray();
    QTest::newRow("no version") << QByteArray("<regx>" + owner + tail) << QByteArray();
    QTest::newRow("no owner") << QByteArray(head + tail) << QByteArray();
    QTest::newRow("two owners") << withOwner(owner + owner) << QByteArray();
    QTest::newRow("owner after subject")
            << QByteArray(head + "<subject name=\"s\" profType=\"0\"/>" + owner + tail) << QByteArray();
    QTest::newRow("owner attribute missing")
            << withOwner("<owner name=\"a\" surname=\"b\" year=\"3\" termType=\"0\" firstTermEnd=\"2024-12-20\"/>")
            << QByteArray();
    QTest::newRow("unknown attribute")
            << withOwner("<owner name=\"a\" surname=\"b\" school=\"c\" year=\"3\" termType=\"0\" firstTermEnd=\"2024-12-20\" password=\"x\"/>")
            << QByteArray();
    // The replacement changes the array it is called on, so each row works on a copy of the owner
    // element. Should the searched text no longer occur, the row would hold a valid document and
    // the test would fail.
    QTest::newRow("year 0") << withOwner(QByteArray(owner).replace("year=\"3\"", "year=\"0\"")) << QByteArray();
    QTest::newRow("year 6") << withOwner(QByteArray(owner).replace("year=\"3\"", "year=\"6\"")) << QByteArray();
    // A conversion that stops at the first character it cannot use would take this as 3.
    QTest::newRow("year not a number") << withOwner(QByteArray(owner).replace("year=\"3\"", "year=\"3a\"")) << QByteArray();
    QTest::newRow("term type 2") << withOwner(QByteArray(owner).replace("termType=\"0\"", "termType=\"2\"")) << QByteArray();
    // The form is right but February has no 30th day, so checking the pattern of digits is not
    // enough.
    QTest::newRow("impossible date")
            << withOwner(QByteArray(owner).replace("2024-12-20", "2024-02-30")) << QByteArray();
    QTest::newRow("other date format")
            << withOwner(QByteArray(owner).replace("2024-12-20", "20/12/2024")) << QByteArray();
    QTest::newRow("prof type 2")
            << withOwner(owner, "<subject name=\"s\" profType=\"2\"/>") << QByteArray();
    QTest::newRow("unknown element") << withOwner(owner, "<teacher name=\"x\"/>") << QByteArray();
    QTest::newRow("text between elements") << withOwner(owner, "testo") << QByteArray();
    QTest::newRow("mark outside a subject") << withOwner(owner, "<mark " + goodMark + "/>") << QByteArray();
    QTest::newRow("mark with child")
            << withOwner(owner, "<subject name=\"s\" profType=\"0\"><mark " + goodMark + "><x/></mark></subject>")
            << QByteArray();
    // Written is stored as 1 and Oral as 2, while 3 and 0 belong to no type.
    QTest::newRow("mark type 3") << withMark(QByteArray(goodMark).replace("type=\"1\"", "type=\"3\"")) << QByteArray();
    QTest::newRow("mark type 0") << withMark(QByteArray(goodMark).replace("type=\"1\"", "type=\"0\"")) << QByteArray();
    QTest::newRow("negative value") << withMark(QByteArray(goodMark).replace("value=\"7\"", "value=\"-1\"")) << QByteArray();
    // The sample's 10.25 is accepted and 12 is not, so the highest value allowed lies between
    // them.
    QTest::newRow("value 12") << withMark(QByteArray(goodMark).replace("value=\"7\"", "value=\"12\"")) << QByteArray();
    // Every comparison with nan is false, so a check that only refuses values below or above the
    // bounds would let it through.
    QTest::newRow("value nan") << withMark(QByteArray(goodMark).replace("value=\"7\"", "value=\"nan\"")) << QByteArray();
    // The decimal sign in the file is the point, whatever the user's language. A conversion that
    // follows an Italian locale would read 7.5 here.
    QTest::newRow("value with comma") << withMark(QByteArray(goodMark).replace("value=\"7\"", "value=\"7,5\"")) << QByteArray();
    QTest::newRow("value with blank") << withMark(QByteArray(goodMark).replace("value=\"7\"", "value=\" 7\"")) << QByteArray();
    QTest::newRow("entity declaration")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE regx [<!ENTITY e \"x\">]><regx version=\"1\">" + owner + tail)
            << QByteArray();
    // The head takes 58 bytes, so the cut at 120 falls 62 bytes into the owner element, right
    // after the first letter of firstTermEnd.
    QTest::newRow("truncated xml") << withMark(goodMark).left(120) << QByteArray();
    // The length is given because the text begins with a zero byte, at which the constructor would
    // otherwise stop and leave nothing.
    QTest::newRow("not xml at all") << QByteArray("\x00\x01\x02garbage", 10) << QByteArray();
    QTest::newRow("empty xml") << QByteArray() << QByteArray();
    const QString utf16Head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<regx version=\"1\">\n");
    const QString utf16Owner = QStringLiteral("<owner name=\"a%1\" surname=\"b\" school=\"c\" year=\"3\" termType=\"0\" "
                                              "firstTermEnd=\"2024-12-20\"/>\n</regx>\n");
    // The character in the name takes two 16-bit units, D83C and DF93. Together they are valid;
    // the next two rows each keep only one of them.
    QTest::newRow("valid utf-16") << utf16_document(utf16Head + utf16Owner.arg(QStringLiteral("🎓"))) << QByteArray();
    QTest::newRow("utf-16 lone high surrogate")
            << utf16_document(utf16Head + utf16Owner.arg(QChar(0xD83C))) << QByteArray();
    QTest::newRow("utf-16 lone low surrogate")
            << utf16_document(utf16Head + utf16Owner.arg(QChar(0xDF93))) << QByteArray();
    // The surrogate is hidden in an escape of UTF-7, so all bytes of the file are ASCII and it
    // appears only after decoding.
    QTest::newRow("utf-7 lone surrogate")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-7\"?>\n<regx version=\"1\">\n<owner name=\"a+2Dw-\" "
                          "surname=\"b\" school=\"c\" year=\"3\" termType=\"0\" firstTermEnd=\"2024-12-20\"/>\n</regx>\n")
            << QByteArray();
    QTest::newRow("not an archive") << QByteArray() << QByteArray("this is not a 7z archive");
    // An empty array made from "" is not null, so this row stands for a file of no bytes and not
    // for an archive of the empty xml.
    QTest::newRow("empty file") << QByteArray() << QByteArray("");
    QTest::newRow("truncated archive") << QByteArray() << QByteArray("truncate");
    QTest::newRow("two documents") << QByteArray() << QByteArray("two");
    QTest::newRow("a directory") << QByteArray() << QByteArray("dir");
    QTest::newRow("a symbolic link") << QByteArray() << QByteArray("link");
}

void TestRegxFile::damagedFiles()
{
    QFETCH(QByteArray, xml);
    QFETCH(QByteArray, rawFile);
    // A document is open; nothing of it may change.
    auto open = sample_document();
    writeDocument(*open, docPath(QStringLiteral("aperto.regx")));
    const QByteArray workingCopy = file_bytes(SettingsManager::tempFileName());

    QString path;
    const QString name = QStringLiteral("danneggiato.regx");
    if (rawFile.isNull()) {
        path = makeArchive(name, { { QStringLiteral("temp.xml"), xml } });
    } else if (rawFile == "truncate") {
        path = makeArchive(name, { { QStringLiteral("temp.xml"), QByteArray(4000, 'x') } });
        // The list of items of a 7z archive lies at its end, so half of the file has lost it.
        write_bytes(path, file_bytes(path).left(int(QFileInfo(path).size() / 2)));
    } else if (rawFile == "two") {
        path = makeArchive(name, { { QStringLiteral("a.xml"), workingCopy }, { QStringLiteral("b.xml"), workingCopy } });
    } else if (rawFile == "dir") {
        path = makeArchive(name, { { QStringLiteral("temp.xml"), QByteArray("dir") } });
    } else if (rawFile == "link") {
        // The link leads to the working copy, which is a valid document. A reader that followed it
        // would open the file without complaint, so the refusal shows that links are not followed.
        path = makeArchive(name, { { QStringLiteral("temp.xml"), QByteArray("link:") + QFile::encodeName(SettingsManager::tempFileName()) } });
    } else {
        path = docPath(name);
        write_bytes(path, rawFile);
    }

    const QString message = message_of([&]() { delete RegxReader::readFile(path, nullptr); });
    // These rows leave before the comparisons below, which hold only for files that were refused.
    if (QByteArray(QTest::currentDataTag()).startsWith("valid ")) {
        QCOMPARE(message, QStringLiteral("<no exception>"));
        return;
    }
    QVERIFY2(message != QStringLiteral("<no exception>"), "a damaged file was opened");
    // Archives that unpack but do not hold one readable document fail as a parsing error. Where
    // 7za itself cannot unpack the file, the message speaks of the extraction and its end varies.
    if (rawFile.isNull() || rawFile == "two" || rawFile == "dir" || rawFile == "link")
        QCOMPARE(message, QStringLiteral("Cannot parse the file!"));
    else
        QVERIFY2(message.startsWith(QStringLiteral("Errore nell'estrazione del file: ")), qPrintable(message));
    QCOMPARE(file_bytes(SettingsManager::tempFileName()), workingCopy);
    // Equal bytes are not enough, since a link could lead to the same content.
    QVERIFY(!QFileInfo(SettingsManager::tempFileName()).isSymLink());

    // The same XML given as the working copy is refused just as strictly.
    if (rawFile.isNull()) {
        // Overwrites the working copy for good; the next row saves a new document before it looks
        // at it.
        write_bytes(SettingsManager::tempFileName(), xml);
        QCOMPARE(message_of([]() { delete RegxReader::readFile(SettingsManager::tempFileName(), nullptr); }),
                 QStringLiteral("Cannot parse the file!"));
    }
}

void TestRegxFile::unwritableDocumentIsRefused()
{
    auto document = sample_document();
    const QString path = docPath(QStringLiteral("rifiutato.regx"));
    writeDocument(*document, path);
    const QByteArray before = file_bytes(path);
    // The character 0x07 is not allowed in XML 1.0, not even as a character reference, so there is
    // no way to write this text.
    document->subjectAt(0)->addMark(Mark(7, Oral, QDate(2025, 1, 1), QStringLiteral("bell\x07")));
    QVERIFY(message_of([&]() { RegxWriter::writeFile(*document, path, nullptr); }).startsWith("Impossibile salvare il file: "));
    // The sample gives this subject three marks, so index 3 is the last one. It goes first, so
    // that the next refusal is about the value 12 alone.
    document->subjectAt(0)->removeMark(3);
    document->subjectAt(0)->addMark(Mark(12, Oral, QDate(2025, 1, 1), QString()));
    QVERIFY(message_of([&]() { RegxWriter::writeFile(*document, path, nullptr); }).startsWith("Impossibile salvare il file: "));
    QCOMPARE(file_bytes(path), before);
    QCOMPARE(document->status(), Unsaved);
}

void TestRegxFile::passwordNeverOnTheCommandLine()
{
    // The old PATH stays behind the stub's directory, because the script itself needs ls, wc and
    // cat.
    SearchPath stubFirst(QFile::encodeName(m_stubDir) + ':' + qgetenv("PATH"));
    auto document = sample_document();
    document->setPassword(QString(), password);
    const QString path = docPath(QStringLiteral("stub.regx"));
    writeDocument(*document, path, password);
    PasswordPrompt prompt{ password };
    std::unique_ptr<RegxDocument> read(RegxReader::readFile(path, prompt.callback()));
    compare_documents(*read, *document);

    const QStringList arguments = stubRuns(QStringLiteral("args"));
    const QStringList inputs = stubRuns(QStringLiteral("stdin"));
    QCOMPARE(arguments.size(), 3);  // pack, unpack without password, unpack with it
    QCOMPARE(inputs.size(), 3);
    for (const QString& run : arguments) {
        // The beginning of the password is enough to look for, and no other argument contains it.
        QVERIFY(!run.contains(QStringLiteral("pa ss")));
        const QStringList argv = run.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // This switch turns off wildcards in file names, so "a*.regx" means only the file of that
        // name.
        QVERIFY(argv.contains(QStringLiteral("-spd")));
        const int separator = argv.indexOf(QStringLiteral("--"));
        QVERIFY(separator > 0);
        // Whatever follows "--" is a path, and a full path begins with a slash, so it cannot be
        // taken for a switch.
        for (int i = separator + 1; i < argv.size(); ++i)
            QVERIFY2(QDir::isAbsolutePath(argv.at(i)), qPrintable(argv.at(i)));
    }
    QVERIFY(arguments.at(0).startsWith(QStringLiteral("a\n")));
    // A bare -p makes 7za ask for the password, so it comes through the input and not from the
    // list of processes. The other switch encrypts the list of items as well.
    QVERIFY(arguments.at(0).contains(QStringLiteral("\n-mhe=on\n-p\n")));
    // Only the first line is fixed when packing, as 7za may ask for the password a second time.
    // When unpacking, the input must be the password and one line end, nothing more.
    QVERIFY(inputs.at(0).startsWith(password + QLatin1Char('\n')));
    // The first attempt to unpack goes without any password; the user is asked only after it has
    // failed.
    QVERIFY(inputs.at(1).isEmpty());
    QCOMPARE(inputs.at(2), password + QLatin1Char('\n'));
}

void TestRegxFile::failingProgramKeepsTheOldFile_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("messageStart");
    // "Errore nel" begins both "Errore nel salvataggio" and "Errore nell'estrazione", so one
    // column serves the save and the opening.
    QTest::newRow("exit code 1 (warning)") << QByteArray("STUB_EXIT") << QByteArray("1") << QStringLiteral("Errore nel");
    QTest::newRow("exit code 2") << QByteArray("STUB_EXIT") << QByteArray("2") << QStringLiteral("Errore nel");
    // The stub sleeps for 20 seconds, far beyond the limit of 700 ms that the test sets.
    QTest::newRow("hangs") << QByteArray("STUB_SLEEP") << QByteArray("20") << QStringLiteral("Il programma 7za non ha terminato");
}

void TestRegxFile::failingProgramKeepsTheOldFile()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(QString, messageStart);

    auto document = sample_document();
    const QString path = docPath(QStringLiteral("vecchio.regx"));
    // Saved by the real program, before PATH and the variable change, so there is a good old file
    // to lose.
    writeDocument(*document, path);
    const QByteArray before = file_bytes(path);
    document->addSubject(QStringLiteral("Nuova"));

    SearchPath stubFirst(QFile::encodeName(m_stubDir) + ':' + qgetenv("PATH"));
    qputenv(variable.constData(), value);
    SevenZipProgram::setTimeoutMs(700);
    QElapsedTimer timer;
    timer.start();
    const QString saveMessage = message_of([&]() { RegxWriter::writeFile(*document, path, nullptr); });
    QVERIFY2(saveMessage.startsWith(messageStart), qPrintable(saveMessage));
    // Well below the 20 seconds of the sleeping stub, so the program was stopped at its time limit
    // and not waited for.
    QVERIFY(timer.elapsed() < 10000);
    QCOMPARE(file_bytes(path), before);
    QCOMPARE(document->status(), Unsaved);
    // The three subjects of the sample and the new one: a failed save does not touch the document
    // in memory.
    QCOMPARE(document->subjectsCount(), 4);

    const QString openMessage = message_of([&]() { delete RegxReader::readFile(path, nullptr); });
    QVERIFY2(openMessage.startsWith(messageStart), qPrintable(openMessage));
}

void TestRegxFile::missingProgram()
{
    auto document = sample_document();
    const QString path = docPath(QStringLiteral("senza7za.regx"));
    writeDocument(*document, path);
    const QByteArray before = file_bytes(path);
    // Nothing creates this directory, so a search through PATH finds no program at all.
    SearchPath noProgram(QFile::encodeName(m_root.filePath(QStringLiteral("nothing"))));
    QVERIFY(message_of([&]() { delete RegxReader::readFile(path, nullptr); }).startsWith("Impossibile trovare il programma 7za"));
    QVERIFY(message_of([&]() { RegxWriter::writeFile(*document, path, nullptr); }).startsWith("Impossibile trovare il programma 7za"));
    QCOMPARE(file_bytes(path), before);
}

void TestRegxFile::unusableTarget()
{
    auto document = sample_document();
    QVERIFY(message_of([&]() { RegxWriter::writeFile(*document, docPath("no/such/dir/x.regx"), nullptr); })
                    .startsWith("Impossibile salvare il file: "));
    // The writer reports the missing directories and does not create them, not even the first.
    QVERIFY(!QFile::exists(docPath("no")));
    QVERIFY(QDir().mkpath(docPath("una-cartella.regx")));
    QVERIFY(message_of([&]() { RegxWriter::writeFile(*document, docPath("una-cartella.regx"), nullptr); })
                    .startsWith("Impossibile salvare il file: "));
    QVERIFY(QFileInfo(docPath("una-cartella.regx")).isDir());
    // Both refused saves leave the document as one that was never saved, with no path of its own.
    QCOMPARE(document->status(), New);
    QVERIFY(document->filePath().isEmpty());
    // A good save comes first, so that there is a working copy whose bytes can be compared after
    // the next refusal.
    writeDocument(*document, docPath("buono.regx"));
    const QByteArray workingCopy = file_bytes(SettingsManager::tempFileName());
    // The working copy belongs to the program, so it is refused as a target even though it could
    // be written.
    QVERIFY(message_of([&]() { RegxWriter::writeFile(*document, SettingsManager::tempFileName(), nullptr); })
                    .startsWith("Impossibile salvare il file: "));
    QCOMPARE(file_bytes(SettingsManager::tempFileName()), workingCopy);
    QVERIFY(message_of([&]() { delete RegxReader::readFile(docPath("manca.regx"), nullptr); })
                    .startsWith("Errore nell'estrazione del file: "));
}

void TestRegxFile::hugeContentIsRefusedBeforeReachingTheDisk()
{
    auto open = sample_document();
    writeDocument(*open, docPath(QStringLiteral("aperto.regx")));
    const QByteArray workingCopy = file_bytes(SettingsManager::tempFileName());
    // A small archive of a content beyond the limit.
    const QString bomb = makeArchive(QStringLiteral("bomba.regx"),
                                     { { QStringLiteral("temp.xml"), QByteArray(int(RegxReader::maxDocumentSize) + 1, ' ') } });
    // Equal blanks shrink to very little, so the size of the archive gives no hint of the size of
    // its content.
    QVERIFY(QFileInfo(bomb).size() < 1024 * 1024);

    // Files of more than 1 MB cannot be written from here on (7za inherits the limit): an
    // unpacking to disk would fail on it instead of being refused as too large.
    struct rlimit old {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard one keeps its value, so the process may raise the
    // limit again without special rights. A write beyond the limit raises a signal that normally
    // ends the program.
    small.rlim_cur = 1024 * 1024;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is only stored here and checked after the limit is back. A check that failed in
    // between would return with the limit still lowered for all later tests.
    const QString message = message_of([&]() { delete RegxReader::readFile(bomb, nullptr); });
    ::setrlimit(RLIMIT_FSIZE, &old);
    QCOMPARE(message, QStringLiteral("Impossibile aprire il file: è troppo grande per essere un registro dei voti!"));
    QCOMPARE(file_bytes(SettingsManager::tempFileName()), workingCopy);
}

void TestRegxFile::trailingSpaceStaysOutOfTheWorkingCopy_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("workingCopy");
    auto document = sample_document();
    writeDocument(*document, docPath(QStringLiteral("campione.regx")));
    // The rows are built from what the writer really produced, so the expected bytes follow its
    // form by themselves.
    const QByteArray plain = file_bytes(SettingsManager::tempFileName());
    QVERIFY(plain.endsWith("</regx>\n"));
    // Four bytes repeated 100000 times make 400000 bytes of blanks.
    const QByteArray blanks = QByteArray(" \t\r\n").repeated(100000);
    QTest::newRow("as written") << plain << plain;
    QTest::newRow("blanks after the root") << plain + blanks << plain;
    // The line ends within the sample's texts are character references, so replacing the raw ones
    // changes only the layout. One line end right after the root is kept, here with both of its
    // characters.
    QTest::newRow("crlf line ends") << QByteArray(plain).replace("\n", "\r\n") + blanks
                                    << QByteArray(plain).replace("\n", "\r\n");
    // The root is followed directly by a blank here, so nothing after it is kept, not even the
    // line ends further on.
    QTest::newRow("no line end") << plain.left(plain.size() - 1) + blanks << plain.left(plain.size() - 1);
    // Blanks in another encoding are not bytes of blanks: the content stays whole.
    const QByteArray utf16 = utf16_document(QString::fromUtf8(plain).replace(QStringLiteral("UTF-8"), QStringLiteral("UTF-16"))
                                            + QStringLiteral("   \n"));
    // In this encoding a blank is the bytes 20 00 and the line end 0A 00. The last byte is
    // therefore zero, and nothing at the end looks like a blank.
    QTest::newRow("utf-16") << utf16 << utf16;
}

// Blanks after the document are no part of it, however many the archive holds.
void TestRegxFile::trailingSpaceStaysOutOfTheWorkingCopy()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, workingCopy);
    const QString path = makeArchive(QStringLiteral("spazi.regx"), { { QStringLiteral("temp.xml"), content } });
    std::unique_ptr<RegxDocument> opened(RegxReader::readFile(path, nullptr));
    QCOMPARE(file_bytes(SettingsManager::tempFileName()), workingCopy);
    compare_documents(*opened, *sample_document());
}

void TestRegxFile::folderIsNamedAsAFolder()
{
    const QString folder = docPath(QStringLiteral("x.regx"));
    QVERIFY(QDir().mkpath(folder));
    const QString message = message_of([&]() { delete RegxReader::readFile(folder, nullptr); });
    QVERIFY2(message.startsWith(QStringLiteral("Errore nell'estrazione del file: ")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("è una cartella")), qPrintable(message));
    // Both messages begin alike, so the test also makes sure that a folder is not reported as
    // something that does not exist.
    QVERIFY2(!message.contains(QStringLiteral("non esiste")), qPrintable(message));
}

void TestRegxFile::programEndedBySignalIsNamed_data()
{
    QTest::addColumn<QByteArray>("signalName");
    QTest::addColumn<QString>("told");
    // The system sends XCPU when a process has used up its processor time, so it is told as a time
    // limit and not by its number.
    QTest::newRow("its time limit") << QByteArray("XCPU") << QStringLiteral("non ha terminato entro il tempo");
    QTest::newRow("killed") << QByteArray("KILL") << QStringLiteral("fermato dal segnale 9");
}

void TestRegxFile::programEndedBySignalIsNamed()
{
    QFETCH(QByteArray, signalName);
    QFETCH(QString, told);
    auto document = sample_document();
    const QString path = docPath(QStringLiteral("segnale.regx"));
    // The good file is made while PATH still leads to the real program, so both failures below
    // come from the signal.
    writeDocument(*document, path);
    document->addSubject(QStringLiteral("Nuova"));

    SearchPath stubFirst(QFile::encodeName(m_stubDir) + ':' + qgetenv("PATH"));
    qputenv("STUB_SIGNAL", signalName);
    const QString saveMessage = message_of([&]() { RegxWriter::writeFile(*document, path, nullptr); });
    const QString openMessage = message_of([&]() { delete RegxReader::readFile(path, nullptr); });
    for (const QString& message : { saveMessage, openMessage }) {
        QVERIFY2(message.contains(told), qPrintable(message));
        // A process ended by a signal has no exit code of its own, so naming one would mislead the
        // user.
        QVERIFY2(!message.contains(QStringLiteral("codice di uscita")), qPrintable(message));
    }
}


// Puts the XML in the place of the working copy and opens that, which needs no archive and no 7za.
// The earlier working copy is lost, and what the reader throws goes on to the caller.
std::unique_ptr<RegxDocument> TestRegxFile::readWorkingCopy(const QByteArray& xml)
{
    write_bytes(SettingsManager::tempFileName(), xml);
    return std::unique_ptr<RegxDocument>(RegxReader::readFile(SettingsManager::tempFileName(), nullptr));
}

namespace {

// A document as the grade book writes it, with every escape that its texts need.
const char* const plain_form =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<regx version=\"1\" application=\"%1\">\n"
        "    <owner name=\"Zo\xC3\xAB &quot;&amp;&lt;&gt;'\" surname=\"a&#9;b&#10;c&#13;\" school=\"\xF0\x9F\x8E\x93\" "
        "year=\"4\" termType=\"1\" firstTermEnd=\"2025-01-31\"/>\n"
        "    <subject name=\"Mate\" profType=\"1\">\n"
        "        <mark value=\"7.25\" type=\"1\" date=\"2024-10-01\" description=\"a&amp;b\"/>\n"
        "        <mark value=\"0.30000000000000004\" type=\"2\" date=\"2025-02-28\" description=\"\"/>\n"
        "    </subject>\n"
        "    <subject name=\"\" profType=\"0\"/>\n"
        "</regx>\n";

} // namespace

void TestRegxFile::writtenXmlKeepsItsForm()
{
    // Must match plain_form field by field, so a change to one needs the same change in the other.
    RegxDocument document;
    Owner* owner = document.docOwner();
    // Attributes are written in double quotes, so the apostrophe is the one character here that
    // stays as it is.
    owner->name(QStringLiteral("Zoë \"&<>'"));
    owner->surname(QStringLiteral("a\tb\nc\r"));
    owner->school(QStringLiteral("🎓"));
    owner->year(4);
    owner->termType(TwoQuadrimesters);
    owner->firstTermEnd(QDate(2025, 1, 31));
    document.addSubject(QStringLiteral("Mate"));
    document.addSubject(QString());
    document.subjectAt(0)->profType(StrictProf);
    document.subjectAt(0)->addMark(Mark(7.25, Written, QDate(2024, 10, 1), QStringLiteral("a&b")));
    document.subjectAt(0)->addMark(Mark(0.1 + 0.2, Oral, QDate(2025, 2, 28), QString()));
    writeDocument(document, docPath(QStringLiteral("forma.regx")));
    // Fills the only place marker in the text, %1, with the program's version; the rest must match
    // character by character.
    QCOMPARE(QString::fromUtf8(file_bytes(SettingsManager::tempFileName())),
             QString::fromUtf8(plain_form).arg(appinfo::completeVersion));
}

void TestRegxFile::otherFormsReadAlike_data()
{
    QTest::addColumn<QByteArray>("xml");
    const QByteArray plain = QString::fromUtf8(plain_form).arg(appinfo::completeVersion).toUtf8();
    // Changes every occurrence in a copy of the plain form. A searched text must occur in it, or
    // the row would only repeat the first one.
    auto replaced = [&](const char* before, const char* after) { return QByteArray(plain).replace(before, after); };
    QTest::newRow("plain") << plain;
    QTest::newRow("comment") << replaced("    <subject name=\"\"", "<!-- nota -->    <subject name=\"\"");
    QTest::newRow("single quotes") << replaced("name=\"Mate\"", "name='Mate'");
    QTest::newRow("character reference") << replaced("a&amp;b", "a&#38;b");
    QTest::newRow("crlf line ends") << replaced("\n", "\r\n");
    QTest::newRow("tab before attribute") << replaced(" type=\"1\"", "\ttype=\"1\"");
    QTest::newRow("blanks around equals") << replaced("profType=\"1\"", "profType = \"1\"");
    // Drops the first line with its line end. XML without a declaration is read as UTF-8, so the
    // texts stay the same.
    QTest::newRow("no declaration") << plain.mid(plain.indexOf('\n') + 1);
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + plain;
    // An element without content may be closed in the tag itself or by a tag of its own; both mean
    // the same mark.
    QTest::newRow("end tag") << replaced("description=\"\"/>", "description=\"\"></mark>");
    QTest::newRow("comment after the root") << QByteArray(plain + "<!-- fine -->\n");
}

// However a well-formed document is written, it is read as its plain form.
void TestRegxFile::otherFormsReadAlike()
{
    QFETCH(QByteArray, xml);
    const auto expected = readWorkingCopy(QString::fromUtf8(plain_form).arg(appinfo::completeVersion).toUtf8());
    // Fixes one known text in the expected document. Without it both readings could be wrong in
    // the same way and still agree.
    QCOMPARE(expected->docOwner()->surname(), QStringLiteral("a\tb\nc\r"));
    const auto actual = readWorkingCopy(xml);
    compare_documents(*actual, *expected);
    QCOMPARE(actual->subjectAt(0)->markAt(0)->description(), QStringLiteral("a&b"));
}

namespace {

// The document in the written form, or "refused".
QByteArray outcome_of_reading(const QByteArray& xml)
{
    try {
        // Reading and writing again gives two readings one form, so they can be compared as bytes.
        // The word for a refusal cannot be mistaken for a document, as it has no root element.
        return RegxXml::toXml(*RegxXml::fromXml(xml));
    } catch (const RegxException&) {
        return "refused";
    }
}

} // namespace

// The written form is read by a reader of its own. Damaged or not, it reads as the full reader
// reads it, to which a byte-order mark in front leaves the document.
void TestRegxFile::writtenFormReadsAsTheFullReaderReadsIt()
{
    RegxDocument document;
    document.docOwner()->name(QStringLiteral("Zoë \"&<>'"));
    document.docOwner()->surname(QStringLiteral("a\tb\nc\r"));
    // Unicode counts U+00A0 and U+0085 among the spaces, but XML 1.0 does not. A reader that
    // treated them as blanks or line ends would change the text.
    document.docOwner()->school(QStringLiteral("🎓 \u00A0\u0085"));
    document.docOwner()->firstTermEnd(QDate(2025, 1, 31));
    document.addSubject(QStringLiteral("Mate"));
    document.addSubject(QString());
    document.addSubject(QStringLiteral("Storia"));
    document.subjectAt(0)->profType(StrictProf);
    document.subjectAt(0)->addMark(Mark(7.25, Written, QDate(2024, 10, 1), QStringLiteral("a&b ]]> x")));
    document.subjectAt(0)->addMark(Mark(10, Oral, QDate(2025, 2, 28), QString()));
    document.subjectAt(2)->addMark(Mark(6.5, Practical, QDate(2025, 5, 5), QStringLiteral("日本語 🎓")));
    const QByteArray written = RegxXml::toXml(document);
    const QByteArray byteOrderMark = "\xEF\xBB\xBF";
    // The untouched form must give back its own bytes, with the mark in front or without it,
    // before damaged copies can tell anything.
    QCOMPARE(outcome_of_reading(written), written);
    QCOMPARE(outcome_of_reading(byteOrderMark + written), written);

    // The declaration is the first line, so the place of the first line end is also its length.
    const int declaration = written.indexOf('\n');
    // The fixed seed gives the same sequence of numbers in each run, so a failure can be repeated.
    QRandomGenerator random(20261228);
    int taken = 0;
    for (int i = 0; i < 50000; ++i) {
        // Starts from the intact text each time, so damage does not pile up from one round to the
        // next.
        const QByteArray xml = mutated(random, written, declaration);
        const QByteArray read = outcome_of_reading(xml);
        if (read != outcome_of_reading(byteOrderMark + xml)) {
            // Bytes that would not show in a log are written as percent codes, while the
            // characters common in XML stay readable, so the failing text can be rebuilt from the
            // message.
            QFAIL(qPrintable(QStringLiteral("read otherwise: ") + QString::fromLatin1(xml.toPercentEncoding(" <>=\"/?!:-.\n"))));
        }
        if (read != "refused")
            ++taken;
    }
    // The check means something only when many of them are taken.
    QVERIFY2(taken > 1000, qPrintable(QString::number(taken)));
}

// Runs the tests with a core application only, so no display is needed. The class is declared in a
// source file, so the code that moc generates for it has to be included after it.
QTEST_GUILESS_MAIN(TestRegxFile)
#include "tst_regxfile.moc"
