// Saving onto a disk that fills up, or beyond the largest file the system allows: every file
// the grade book replaces (document, working copy, template, settings, CSV and PDF exports)
// is either written whole or stays as it was, and nothing half written is left behind.

#include "appinfo.h"
#include "csvutil.h"
#include "filetestsupport.h"
#include "generalprinter.h"
#include "generalwidget.h"
#include "mainwindow.h"
#include "regxdocument.h"
#include "regxexception.h"
#include "regxreader.h"
#include "regxwriter.h"
#include "settingsmanager.h"
#include "templatedialog.h"
#include "templatesmanager.h"
#include "updates.h"
#include "viewtestsupport.h"
#include "workingcopy.h"

#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Takes the text from strerror in the local encoding, so an expected message follows the system's
// language instead of a fixed English wording.
QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Gives count copies of one line, used to make exports and templates large; a count of zero gives
// an empty list.
QStringList repeated(const QString& line, int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << line;
    return lines;
}

// Hidden files are included, so a leftover whose name starts with a dot shows up too. Sorting by
// name lets a listing be compared directly with a literal list.
QStringList entries(const QString& directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// One subject with one mark, so subjectAt(0) is valid at once in the tests that add another mark.
// The document has no file until RegxWriter::writeFile is called with a path.
std::unique_ptr<RegxDocument> sample_document()
{
    auto document = std::make_unique<RegxDocument>();
    document->docOwner()->name(QStringLiteral("Anna"));
    document->docOwner()->firstTermEnd(QDate(2026, 12, 20));
    document->addSubject(QStringLiteral("Matematica"));
    document->subjectAt(0)->addMark(Mark(7, Written, QDate(2026, 10, 1), QStringLiteral("Verifica")));
    return document;
}

// No file can grow beyond the given size while the object lives (the 7-Zip program started
// meanwhile inherits the limit); writes beyond it fail with EFBIG.
class FileSizeLimit
{
public:
    // Keeps the limits found at the start in m_old. Two nested objects would have to go in reverse
    // order, as each one puts back what it found.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        struct rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without special rights.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    struct rlimit m_old {};
};

// A small file system of its own, which the test can fill up; only where mounting works.
class SmallDisk
{
public:
    // Mounting normally needs root rights, so a failure is only remembered in m_mounted. The tests
    // ask isMounted() and skip themselves instead of failing.
    explicit SmallDisk(const QString& path) : m_path(path)
    {
        QDir().mkpath(path);
        // The size of 256k leaves room for a small document and is filled quickly: at most 64
        // blocks of 4096 bytes.
        m_mounted = ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, "size=256k") == 0;
    }
    // MNT_DETACH takes the mount out of the tree at once, even if something on it is still open; a
    // plain unmount would be refused as busy.
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    bool isMounted() const { return m_mounted; }

    // Takes every block left.
    void fill()
    {
        const int fd = ::open(QFile::encodeName(m_path + QStringLiteral("/filler")).constData(),
                              O_WRONLY | O_CREAT | O_APPEND, 0600);
        const QByteArray block(4096, 'x');
        // Each write appends one block, and the loop ends when write returns -1 because no space
        // is left. The file named filler stays on the disk and keeps it full, so it appears in
        // later listings.
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        ::close(fd);
    }

private:
    QString m_path;
    bool m_mounted = false;
};

} // namespace

// Each check follows one pattern: write a file whole, remember its bytes, make the next write fail
// through SmallDisk, FileSizeLimit or a stub 7za, then compare bytes, folder listing and message.
// QtTest runs the slots in the order declared here, with init() before each one and before each
// data row. All of them share the folders below environment, so a check removes or filters out
// files that another one may have left there.
class TestSaveFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void leftoverScratchFoldersGoAtStartUp();
    void leftoversStayWhileAnotherInstanceRuns();
    void init();

    void documentOnAFullDiskStaysAsItWas();
    void windowKeepsAFailedSaveModified();
    void archiveThatCannotBeWrittenKeepsTheOldFile();
    void workingCopyNeverLeftHalfWritten();
    void replacedFilesStayWholeOrAsTheyWere_data();
    void replacedFilesStayWholeOrAsTheyWere();
    void pdfExportGetsItsSuffix();
    void finalNameIsAskedAboutBeforeReplacing_data();
    void finalNameIsAskedAboutBeforeReplacing();
    void fileChangedOnDiskIsNotReplacedUnasked_data();
    void fileChangedOnDiskIsNotReplacedUnasked();
    void longestNamesCanBeSaved_data();
    void longestNamesCanBeSaved();
    void settingsNotOursStayAsTheyWere_data();
    void settingsNotOursStayAsTheyWere();
    void failuresGiveTheSystemsReason_data();
    void failuresGiveTheSystemsReason();

private:
    std::unique_ptr<ViewTestEnvironment> environment;
    QString m_firstTmp;
};

// Has to succeed before the other tests make sense: QtTest runs none of them if a check fails
// here. The default action of SIGXFSZ ends the process, so without ignoring it the first write
// beyond a limit would kill the test instead of returning EFBIG.
void TestSaveFaults::initTestCase()
{
    // Writes beyond the size limit fail instead of ending the test.
    std::signal(SIGXFSZ, SIG_IGN);
    environment = std::make_unique<ViewTestEnvironment>();
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("7za")).isEmpty(), "7za (p7zip-full) is needed");
}

// A run killed while it saved left its scratch folders behind; the next one that owns the
// working directory removes them, and only them.
void TestSaveFaults::leftoverScratchFoldersGoAtStartUp()
{
    const QString tmp = environment->path(QStringLiteral("killed-run"));
    const QString work = tmp + QStringLiteral("/VXTemp");
    QVERIFY(QDir().mkpath(work + QStringLiteral("/pack-AbC123")));
    QVERIFY(QDir().mkpath(work + QStringLiteral("/scratch-XyZ789/nested")));
    // The folder of another instance is the counterexample: its name starts with neither pack- nor
    // scratch-, so it has to survive the clean-up.
    QVERIFY(QDir().mkpath(work + QStringLiteral("/instance-Other1")));
    QVERIFY(QFile::setPermissions(work, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    write_bytes(work + QStringLiteral("/pack-AbC123/document.7z"), QByteArray(4096, 'z'));
    write_bytes(work + QStringLiteral("/temp.xml"), "<regx/>");

    // The working directory is looked up below TMPDIR, so this has to be set before the call to
    // tempDir(). init() puts the usual value back before the next test.
    qputenv("TMPDIR", QFile::encodeName(tmp));
    const QString dir = SettingsManager::tempDir();
    QCOMPARE(QDir::cleanPath(dir), QDir::cleanPath(work));
    // Both scratch folders are gone although they were not empty. The working copy temp.xml stays
    // for a recovery, and votorix.lock is new, a sign that this process now owns the directory.
    QCOMPARE(entries(work), (QStringList{ "instance-Other1", "temp.xml", "votorix.lock" }));
    // Later calls find nothing to remove, and leave the folders of a save under way alone.
    QVERIFY(QDir().mkpath(work + QStringLiteral("/pack-Now000")));
    QCOMPARE(QDir::cleanPath(SettingsManager::tempDir()), QDir::cleanPath(work));
    QVERIFY(QFileInfo(work + QStringLiteral("/pack-Now000")).isDir());
    QDir(work + QStringLiteral("/pack-Now000")).removeRecursively();
}

void TestSaveFaults::leftoversStayWhileAnotherInstanceRuns()
{
    const QString tmp = environment->path(QStringLiteral("shared-run"));
    const QString work = tmp + QStringLiteral("/VXTemp");
    QVERIFY(QDir().mkpath(work + QStringLiteral("/pack-InUse1")));
    QVERIFY(QFile::setPermissions(work, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // The lock is taken by this same process through a separate QLockFile object, which is enough
    // to make the directory look occupied. It is released when the object goes out of scope at the
    // end of the test.
    QLockFile otherInstance(work + QStringLiteral("/votorix.lock"));
    QVERIFY(otherInstance.tryLock(0));

    qputenv("TMPDIR", QFile::encodeName(tmp));
    const QString dir = SettingsManager::tempDir();
    // A directory locked by someone else must be neither used nor cleaned: the call answers with
    // another path, and the pack- folder, which could belong to a save under way there, is still
    // present.
    QVERIFY(QDir::cleanPath(dir) != QDir::cleanPath(work));
    QVERIFY(QFileInfo(work + QStringLiteral("/pack-InUse1")).isDir());
}

// Every check starts from the default options in the usual store, whatever the one before it
// saved or changed (a start file would be opened by the next window).
void TestSaveFaults::init()
{
    qputenv("TMPDIR", QFile::encodeName(environment->path(QStringLiteral("tmp"))));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, environment->path(QStringLiteral("settings")));
    // The temporary QSettings object serves only to work out the file name. The file is deleted
    // because saveSettings() keeps keys it does not own, so foreign keys from an earlier check
    // would otherwise survive into the next one.
    QFile::remove(QSettings(QSettings::IniFormat, QSettings::UserScope, appinfo::organizationName,
                            appinfo::applicationName).fileName());
    SettingsManager::restoreDefaults();
    // Set after restoreDefaults(), which would turn it on again, and before saveSettings(), so
    // that the stored options have it off as well.
    settings::checkupdates = false;
    QVERIFY(SettingsManager::saveSettings());
}

void TestSaveFaults::documentOnAFullDiskStaysAsItWas()
{
    // Declared before the document, so it is destroyed last and the disk is unmounted when nothing
    // in this test uses it any more.
    SmallDisk disk(environment->path(QStringLiteral("small-disk")));
    if (!disk.isMounted())
        QSKIP("no small file system can be mounted here");
    auto document = sample_document();
    const QString path = environment->path(QStringLiteral("small-disk/registro.regx"));
    // The first save must happen while there is still space; it provides the good file that the
    // failed save has to leave alone.
    RegxWriter::writeFile(*document, path, nullptr);
    const QByteArray before = file_bytes(path);
    disk.fill();

    document->subjectAt(0)->addMark(Mark(8, Oral, QDate(2026, 11, 3), QStringLiteral("Interrogazione")));
    // Taken before the failing save, to show below that the working copy did change although the
    // document's file did not.
    const QByteArray workingCopy = file_bytes(SettingsManager::tempFileName());
    const QString message = message_of([&] { RegxWriter::writeFile(*document, path, nullptr); });
    // ENOSPC is the error of a full disk. The whole text is compared, so both the fixed beginning
    // and the system's reason have to be right.
    QCOMPARE(message, QStringLiteral("Errore nel salvataggio del file: ") + reason(ENOSPC));
    QCOMPARE(file_bytes(path), before);
    // Only the filler and the document are left: a partly written file beside the document would
    // make this list longer.
    QCOMPARE(entries(environment->path(QStringLiteral("small-disk"))), (QStringList{ "filler", "registro.regx" }));
    QCOMPARE(document->status(), Unsaved);
    // The working copy holds the new mark, ready for a recovery.
    QVERIFY(file_bytes(SettingsManager::tempFileName()) != workingCopy);
    QVERIFY(file_bytes(SettingsManager::tempFileName()).contains("Interrogazione"));

    // Save as onto the same disk fails alike, and the document keeps its file.
    const QString other = environment->path(QStringLiteral("small-disk/altro.regx"));
    // The new name must not be taken over when the save fails. Otherwise the document would point
    // to altro.regx, which does not exist, and the next plain save would go there.
    QCOMPARE(message_of([&] { RegxWriter::writeFile(*document, other, nullptr); }),
             QStringLiteral("Errore nel salvataggio del file: ") + reason(ENOSPC));
    QVERIFY(!QFile::exists(other));
    QCOMPARE(document->filePath(), QFileInfo(path).absoluteFilePath());
}

// As the teacher meets it: Save shows the error, and the document stays modified.
void TestSaveFaults::windowKeepsAFailedSaveModified()
{
    SmallDisk disk(environment->path(QStringLiteral("full-disk")));
    if (!disk.isMounted())
        QSKIP("no small file system can be mounted here");
    const QString path = environment->path(QStringLiteral("full-disk/classe.regx"));
    {
        auto document = sample_document();
        RegxWriter::writeFile(*document, path, nullptr);
        // Writing the document left a working copy behind. It is removed so that the window
        // created below does not start with one to recover.
        WorkingCopy::remove();
    }
    const QByteArray before = file_bytes(path);
    disk.fill();

    ModalAnswerer answers;
    auto window = std::make_unique<MainWindow>();
    QVERIFY(window->open(path));
    window->updateUI();
    window->currentDocument()->subjectAt(0)->addMark(Mark(9, Written, QDate(2026, 12, 1), QString()));
    QVERIFY(window->isWindowModified());
    // The answer is queued before the action is triggered, because the message box blocks inside
    // trigger() and nothing after that line would run to close it.
    answers.button(QMessageBox::Ok);
    window->actionSave->trigger();
    QTRY_VERIFY(answers.done());
    QVERIFY(answers.unexpected.isEmpty());
    QCOMPARE(answers.texts, QStringList{ QStringLiteral("Errore nel salvataggio del file: ") + reason(ENOSPC) });
    QCOMPARE(file_bytes(path), before);
    // The title, the Save action and the document have to agree that there is something left to
    // save; if one of them were reset, the teacher could close the window and lose the mark.
    QVERIFY(window->isWindowModified());
    QVERIFY(window->actionSave->isEnabled());
    QVERIFY(window->currentDocument()->isChanged());
    QVERIFY(WorkingCopy::exists());

    // Closing now asks first; Cancel keeps the document and its working copy.
    answers.button(QMessageBox::Cancel);
    QCOMPARE(window->closeFile(), int(QMessageBox::Cancel));
    QVERIFY(answers.done());
    QVERIFY(window->currentDocument());
    QVERIFY(WorkingCopy::exists());
    window->keepForRecovery();
}

// The 7-Zip program meets the limit when it writes the archive: a failure like any other.
void TestSaveFaults::archiveThatCannotBeWrittenKeepsTheOldFile()
{
    auto document = sample_document();
    const QString path = environment->path(QStringLiteral("limite.regx"));
    RegxWriter::writeFile(*document, path, nullptr);
    const QByteArray before = file_bytes(path);
    document->addSubject(QStringLiteral("Storia"));
    const QString stubDir = environment->path(QStringLiteral("stub-program"));
    QVERIFY(QDir().mkpath(stubDir));
    // The stub sets its own file size limit to 0 and then replaces itself with the real program,
    // passing the arguments on. Only the archiver is limited this way; the test process can still
    // write the working copy, so the failure happens at the archive step.
    write_bytes(stubDir + QStringLiteral("/7za"), "#!/bin/sh\nulimit -f 0\nexec /usr/bin/7za \"$@\"\n");
    QVERIFY(QFile::setPermissions(stubDir + QStringLiteral("/7za"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QByteArray searchPath = qgetenv("PATH");
    // The stub's folder goes first in PATH, so a lookup of 7za finds it before the real one. The
    // old value returns right after the save and before any check, since a failed check leaves the
    // function early and later tests would run the stub.
    qputenv("PATH", QFile::encodeName(stubDir) + ':' + searchPath);
    const QString message = message_of([&] { RegxWriter::writeFile(*document, path, nullptr); });
    qputenv("PATH", searchPath);
    // Only the beginning is compared, because the rest depends on how the archiver fails.
    QVERIFY2(message.startsWith(QStringLiteral("Errore nel salvataggio del file: ")), qPrintable(message));
    QCOMPARE(file_bytes(path), before);
    QCOMPARE(document->status(), Unsaved);
    // The folder also holds files of other tests, so the listing is narrowed to names that start
    // with limite.regx or end in .part. Exactly the document itself may remain.
    const QRegularExpression mine(QStringLiteral("^limite\\.regx|\\.part$"));
    QCOMPARE(entries(QFileInfo(path).absolutePath()).filter(mine), QStringList{ "limite.regx" });
}

void TestSaveFaults::workingCopyNeverLeftHalfWritten()
{
    // The working copy is written before the archive, so a limit of 64 bytes already stops the
    // save there. That is why the expected message starts with other words than the one for a
    // failed archive, and why EFBIG is the reason.
    auto document = sample_document();
    const QString path = environment->path(QStringLiteral("copia.regx"));
    RegxWriter::writeFile(*document, path, nullptr);
    const QByteArray copy = file_bytes(SettingsManager::tempFileName());
    const QByteArray before = file_bytes(path);
    document->addSubject(QStringLiteral("Storia"));
    QString message;
    {
        // The limit holds for the whole process, including a test log redirected to a file, so it
        // lives only as long as the one call under test.
        FileSizeLimit limit(64);
        message = message_of([&] { RegxWriter::writeFile(*document, path, nullptr); });
    }
    QCOMPARE(message, QStringLiteral("Impossibile salvare il file: ") + reason(EFBIG));
    QCOMPARE(file_bytes(SettingsManager::tempFileName()), copy);
    QVERIFY(!QFile::exists(SettingsManager::tempFileName() + QStringLiteral(".part")));
    QCOMPARE(file_bytes(path), before);
    QCOMPARE(document->status(), Unsaved);
}

void TestSaveFaults::replacedFilesStayWholeOrAsTheyWere_data()
{
    // The kind chooses the branch below that sets the path and the write function; a name not
    // handled there would fall into the PDF branch.
    QTest::addColumn<QString>("kind");
    QTest::newRow("template") << "template";
    QTest::newRow("csv") << "csv";
    QTest::newRow("settings") << "settings";
    QTest::newRow("pdf") << "pdf";
}

// Each file is first written whole, then again beyond the size limit: the second write
// fails and the first file stays byte for byte, with nothing beside it.
void TestSaveFaults::replacedFilesStayWholeOrAsTheyWere()
{
    QFETCH(QString, kind);
    QString path;
    // Returns whether the write succeeded. Called with false it makes the small first file, with
    // true a larger one that has to fail.
    std::function<bool(bool larger)> write;
    RegxDocument document;
    document.addSubject(QStringLiteral("Matematica"));
    // Declared after the document, so it is destroyed first and never outlives the document it was
    // given.
    GeneralWidget widget;
    widget.updateDocument(&document);
    if (kind == "template") {
        path = environment->path(QStringLiteral("modello.regm"));
        write = [path](bool larger) {
            return TemplatesManager::writeSubjects(path, larger ? repeated(QStringLiteral("Storia"), 200) : QStringList{ "Arte" });
        };
    } else if (kind == "csv") {
        path = environment->path(QStringLiteral("medie.csv"));
        write = [path](bool larger) {
            return csvutil::writeLines(path, larger ? repeated(QStringLiteral(";STORIA;7"), 200) : QStringList{ ";ARTE;8" });
        };
    } else if (kind == "settings") {
        path = QSettings(QSettings::IniFormat, QSettings::UserScope, appinfo::organizationName,
                         appinfo::applicationName).fileName();
        write = [](bool larger) {
            // The option in memory changes even when the save fails, which is why the end of this
            // test loads the settings again before it looks at the value.
            settings::startfile = larger ? QString(3000, QLatin1Char('s')) : QStringLiteral("/scuola/registro.regx");
            return SettingsManager::saveSettings();
        };
    } else {
        path = environment->path(QStringLiteral("pagella.pdf"));
        write = [path, &widget, &document](bool larger) {
            if (larger)
                document.addSubject(QStringLiteral("Storia"));
            // printGeneral() hands over a new object, which the unique_ptr deletes after each
            // write.
            std::unique_ptr<GeneralPrinter> report(widget.printGeneral());
            return report->writePdf(path);
        };
    }
    QVERIFY(write(false));
    const QByteArray before = file_bytes(path);
    // Taken after the first write, so everything that legitimately lies in the folder is already
    // in the list and only something new would be reported.
    const QStringList beside = entries(QFileInfo(path).absolutePath());
    bool written = true;
    {
        // Half the size of the first file is too little even for the same content again: a file of
        // 900 bytes would give a limit of 450. The second write therefore fails without the test
        // knowing the exact size of any format.
        FileSizeLimit limit(before.size() / 2);
        written = write(true);
    }
    QVERIFY(!written);
    QCOMPARE(file_bytes(path), before);
    QCOMPARE(entries(QFileInfo(path).absolutePath()), beside);
    if (kind == "settings") {
        // Reads the file back through the program's own loader: the path from the first write must
        // return, not the 3000 letters still held in memory.
        SettingsManager::loadSettings();
        QCOMPARE(settings::startfile, QStringLiteral("/scuola/registro.regx"));
    }
}

void TestSaveFaults::pdfExportGetsItsSuffix()
{
    // Another check left one: that one would be asked about.
    QFile::remove(environment->path(QStringLiteral("pagella.pdf")));
    RegxDocument document;
    document.addSubject(QStringLiteral("Matematica"));
    GeneralWidget widget;
    widget.updateDocument(&document);
    std::unique_ptr<GeneralPrinter> report(widget.printGeneral());
    ModalAnswerer answers;
    // The name is given without a suffix. The second answer is for the question that follows a
    // successful export; both are queued up front because the dialogs block inside pdfRequest().
    answers.file(environment->path(QStringLiteral("pagella"))).button(QMessageBox::No);
    report->pdfRequest();
    QVERIFY(answers.done());
    QVERIFY(answers.unexpected.isEmpty());
    QVERIFY(!QFile::exists(environment->path(QStringLiteral("pagella"))));
    QVERIFY(file_bytes(environment->path(QStringLiteral("pagella.pdf"))).startsWith("%PDF"));
}

void TestSaveFaults::finalNameIsAskedAboutBeforeReplacing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("replace");
    // True when the name is entered with its suffix, in which case a single question about
    // replacing is expected and not two.
    QTest::addColumn<bool>("typedWhole");
    QTest::newRow("document, replaced") << "regx" << true << false;
    QTest::newRow("document, kept") << "regx" << false << false;
    QTest::newRow("document typed whole, asked once") << "regx" << true << true;
    QTest::newRow("pdf, replaced") << "pdf" << true << false;
    QTest::newRow("pdf, kept") << "pdf" << false << false;
    QTest::newRow("pdf typed whole, asked once") << "pdf" << false << true;
}

// A name typed without its suffix names the file with the suffix: that file is the one asked
// about. Kept, the name is asked again.
void TestSaveFaults::finalNameIsAskedAboutBeforeReplacing()
{
    QFETCH(QString, kind);
    QFETCH(bool, replace);
    QFETCH(bool, typedWhole);
    const QString bare = environment->path(QStringLiteral("altro"));
    // For the kind regx the existing file is altro.regx and the bare name is altro. Typing altro
    // has to lead to a question about altro.regx, although no file called altro exists.
    const QString existing = bare + QLatin1Char('.') + kind;
    const QString typed = typedWhole ? existing : bare;
    write_bytes(existing, "il file di prima");
    auto document = sample_document();
    GeneralWidget widget;
    widget.updateDocument(document.get());
    std::unique_ptr<GeneralPrinter> report(widget.printGeneral());
    const QString opened = environment->path(QStringLiteral("aperto.regx"));
    ModalAnswerer answers;
    std::unique_ptr<MainWindow> window;
    if (kind == "regx") {
        settings::startfile.clear();
        QVERIFY(SettingsManager::saveSettings());
        window = shown_window_of(*document, opened);
        QVERIFY(window);
    }

    // The answers are used in the order in which the dialogs appear: first the file name, then the
    // question about replacing.
    answers.file(typed).button(replace ? QMessageBox::Yes : QMessageBox::No);
    // A PDF that was written is followed by one more question, which a saved document does not
    // have.
    if (replace && kind == "pdf")
        answers.button(QMessageBox::No);
    // After No the name is asked for again. The empty name cancels that second dialog, so saveAs()
    // is expected to return false and nothing is written.
    if (!replace)
        answers.file(QString());
    if (kind == "regx")
        QCOMPARE(window->saveAs(), replace);
    else
        report->pdfRequest();
    QTRY_VERIFY(answers.done());
    QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join(", ")));
    // value(0) gives an empty string if no question appeared, so the comparison fails with a
    // readable message instead of an index error.
    QCOMPARE(answers.texts.value(0), QStringLiteral("Il file altro.%1 esiste già. Vuoi sostituirlo?").arg(kind));
    // Both directions are checked at once: the old bytes must be gone when the answer was Yes, and
    // still there when it was No.
    QCOMPARE(file_bytes(existing) == "il file di prima", !replace);
    QVERIFY(!QFile::exists(bare));
    // After a refusal the document must keep the file it was opened from, or the next plain save
    // would go to the wrong place.
    if (kind == "regx")
        QCOMPARE(window->currentDocument()->filePath(), replace ? existing : opened);
    QFile::remove(existing);
}

void TestSaveFaults::fileChangedOnDiskIsNotReplacedUnasked_data()
{
    QTest::addColumn<QString>("change");
    // NoButton means that no question is expected at all; the test then queues no answer, and a
    // dialog would be reported as unexpected.
    QTest::addColumn<int>("answer");
    QTest::newRow("unchanged") << "none" << int(QMessageBox::NoButton);
    QTest::newRow("saved by another, replaced") << "saved" << int(QMessageBox::Yes);
    QTest::newRow("saved by another, saved as") << "saved" << int(QMessageBox::No);
    QTest::newRow("saved by another, cancelled") << "saved" << int(QMessageBox::Cancel);
    QTest::newRow("rewritten in place, cancelled") << "rewritten" << int(QMessageBox::Cancel);
}

// Two windows on one document, or another program: what the other one saved is not lost
// unasked. The question names the file; overwriting it, or saving elsewhere, is the
// teacher's choice.
void TestSaveFaults::fileChangedOnDiskIsNotReplacedUnasked()
{
    QFETCH(QString, change);
    QFETCH(int, answer);
    const QString path = environment->path(QStringLiteral("condiviso.regx"));
    const QString elsewhere = environment->path(QStringLiteral("copia mia.regx"));
    // The row that saves under another name leaves this file behind, which would spoil the check
    // for its absence in the row after it.
    QFile::remove(elsewhere);
    ModalAnswerer answers;
    settings::startfile.clear();
    QVERIFY(SettingsManager::saveSettings());
    auto document = sample_document();
    auto window = shown_window_of(*document, path);
    QVERIFY(window);
    // Gives the window a change of its own, so that there is something to lose on both sides.
    window->currentDocument()->subjectAt(0)->addMark(Mark(4, Oral, QDate(2026, 11, 20), QStringLiteral("Mia")));

    // The change comes in two forms: a complete save by another writer, and plain bytes written to
    // the same path that are no valid document. Noticing the change must not depend on being able
    // to read the new content.
    if (change == "saved") {
        auto other = sample_document();
        other->addSubject(QStringLiteral("Storia"));
        RegxWriter::writeFile(*other, path, nullptr);
    } else if (change == "rewritten") {
        write_bytes(path, "scritto da un altro programma");
    }
    // Read after the change by the other side, so that it holds what must survive unless the
    // teacher agrees to overwrite it.
    const QByteArray theirs = file_bytes(path);
    if (answer != QMessageBox::NoButton)
        answers.button(QMessageBox::StandardButton(answer));
    if (answer == QMessageBox::No)
        answers.file(elsewhere);
    const bool saved = window->save();
    QTRY_VERIFY(answers.done());
    QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join(", ")));
    if (answer != QMessageBox::NoButton) {
        QCOMPARE(answers.titles.value(0), QStringLiteral("File modificato"));
        QVERIFY2(answers.texts.value(0).startsWith(QStringLiteral("Il file condiviso.regx è stato modificato")),
                 qPrintable(answers.texts.value(0)));
    }
    // The file may be overwritten in two cases only: nobody else touched it, or the answer was
    // Yes. With No the save still succeeds, but in the other file: path keeps their bytes,
    // elsewhere exists, and the document now belongs to elsewhere.
    const bool replaced = answer == QMessageBox::NoButton || answer == QMessageBox::Yes;
    QCOMPARE(saved, answer != QMessageBox::Cancel);
    QCOMPARE(file_bytes(path) == theirs, !replaced);
    QCOMPARE(QFile::exists(elsewhere), answer == QMessageBox::No);
    QCOMPARE(window->currentDocument()->isChanged(), answer == QMessageBox::Cancel);
    QCOMPARE(window->currentDocument()->filePath(), answer == QMessageBox::No ? elsewhere : path);
    // After Cancel the document is still modified and the file still differs, so another save
    // would ask again; the last part applies only to a completed save.
    if (!saved)
        return;
    // What this window wrote itself is no change from elsewhere: the next save asks nothing.
    window->currentDocument()->subjectAt(0)->addMark(Mark(5, Oral, QDate(2026, 11, 21), QString()));
    QVERIFY(window->save());
    QVERIFY(answers.unexpected.isEmpty());
    QVERIFY(!window->currentDocument()->isChanged());
}

void TestSaveFaults::longestNamesCanBeSaved_data()
{
    // Lengths count bytes, not letters. The first two names are 239 + 5 and 250 + 5 bytes. In the
    // third each accented letter takes two bytes in UTF-8: 124 * 2 + 2 + 5 = 255, with only 131
    // characters.
    QTest::addColumn<QString>("name");
    QTest::newRow("244 bytes") << QString(239, QLatin1Char('a')) + QStringLiteral(".regx");
    QTest::newRow("255 bytes") << QString(250, QLatin1Char('b')) + QStringLiteral(".regx");
    QTest::newRow("255 bytes, accented") << QString(124, QChar(0xE8)) + QStringLiteral("cc.regx");
}

// The file system takes names of up to 255 bytes: the file written beside the document
// before it takes its place must fit whatever the document's name.
void TestSaveFaults::longestNamesCanBeSaved()
{
    QFETCH(QString, name);
    const QString folder = environment->path(QStringLiteral("long-names"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QLatin1Char('/') + name;
    auto document = sample_document();
    // The first round creates the file and the second replaces an existing one. The subject added
    // in between makes the second content different.
    for (int save = 0; save < 2; ++save) {
        QCOMPARE(message_of([&] { RegxWriter::writeFile(*document, path, nullptr); }), QStringLiteral("<no exception>"));
        // The folder belongs to this test alone, so the complete listing can be compared. For that
        // reason each row also deletes its file at the end.
        QCOMPARE(entries(folder), QStringList{ name });
        document->addSubject(QStringLiteral("Storia"));
    }
    QFile::remove(path);
}

void TestSaveFaults::settingsNotOursStayAsTheyWere_data()
{
    QTest::addColumn<QByteArray>("before");
    // In the second row toolbar=4 lies inside a quoted value that spans lines and has to stay, and
    // one line of the program's own is added to it, so 2 are expected. In the last row two own
    // lines, toolbar=1 and toolbar=3, must shrink to 1.
    QTest::addColumn<int>("toolbarLines");  // those inside other values included
    QTest::newRow("odd keys and values")
            << QByteArray("[General]\nodd\\\\key=2\nbar=@Variant(garbage)\ntoolbar=1\n; nota\n\n"
                          "[Altro]\nlista=@Invalid()\nvoce=\"a;b\" ; commento\n")
            << 1;
    QTest::newRow("values over several lines")
            << QByteArray("toolbar=0\nlunga=\"prima\ntoolbar=4\n\"\ncontinua=a\\\nslash=9\ntoolbar=1") << 2;
    QTest::newRow("no general section") << QByteArray("[Altro]\nchiave=@Variant(garbage)\n") << 1;
    QTest::newRow("value left open at the end") << QByteArray("toolbar=1\nvoce=\"aperta\nslash=9\n") << 1;
    QTest::newRow("general section twice")
            << QByteArray("[general]\nuno=1\n[Altro]\ndue=2\n[General]\ntoolbar=1\ntoolbar=3\ntre=@Invalid()\n") << 1;
}

// Keys the program does not own, and lines it cannot read, stay byte for byte where they
// were; its own keys take their new values.
void TestSaveFaults::settingsNotOursStayAsTheyWere()
{
    QFETCH(QByteArray, before);
    QFETCH(int, toolbarLines);
    const QString path = QSettings(QSettings::IniFormat, QSettings::UserScope, appinfo::organizationName,
                                   appinfo::applicationName).fileName();
    // These are the names used in the file, which differ in part from the variables:
    // settings::twoplus, for example, is stored as plusplus.
    const QStringList owned = { "toolbar", "startfile", "checkupdates", "chartcolor", "insuffcolor", "suffcolor",
                                "showarea", "plusplus", "plus", "minus", "minusminus", "slash", "updateserver" };
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    write_bytes(path, before);
    // Leaves out each line that looks like an own key, even one inside a longer value, such as
    // toolbar=4. Both texts are filtered alike, so the comparison stays fair, and the count of
    // toolbar lines covers what is left out. A line without an equals sign is compared as a whole.
    const auto foreign_lines = [owned](const QByteArray& text) {
        QList<QByteArray> lines = text.split('\n');
        QList<QByteArray> kept;
        for (const QByteArray& line : lines) {
            // A section heading or a blank line may be added for the program's keys.
            if (!owned.contains(QString::fromUtf8(line.left(line.indexOf('=')))) && !line.isEmpty()
                && line != "[General]")
                kept << line;
        }
        return kept;
    };
    // Reads the file with Qt's own parser, as a second view beside the raw lines: it shows that
    // values spanning lines still belong to their keys.
    const auto values_of = [&path] {
        const QSettings store(path, QSettings::IniFormat);
        QStringList values;
        for (const QString& key : store.allKeys())
            values << key + QLatin1Char('=') + store.value(key).toString();
        return values;
    };
    // Has to be read before saveSettings() changes the file.
    QStringList expected = values_of();
    SettingsManager::restoreDefaults();
    // Two values that differ from the defaults, so that loading them back proves they were stored
    // and not merely filled in.
    settings::toolbar = 2;
    settings::slash = 0.75;
    QVERIFY(SettingsManager::saveSettings());

    const QByteArray after = file_bytes(path);
    QCOMPARE(foreign_lines(after).join('\n'), foreign_lines(before).join('\n'));
    QCOMPARE(after.count("toolbar="), toolbarLines);
    SettingsManager::loadSettings();
    QCOMPARE(settings::toolbar, 2);
    QCOMPARE(settings::slash, 0.75);
    QCOMPARE(settings::updateserver, updates::defaultServer);
    QStringList read = values_of();
    // The predicate is true for the program's own keys: "toolbar=2" is cut at the first equals
    // sign and toolbar is found in the list. remove_if therefore drops those entries from both
    // lists, and only foreign keys are compared.
    const auto not_owned = [owned](const QString& entry) { return owned.contains(entry.section('=', 0, 0)); };
    expected.erase(std::remove_if(expected.begin(), expected.end(), not_owned), expected.end());
    read.erase(std::remove_if(read.begin(), read.end(), not_owned), read.end());
    QCOMPARE(read, expected);
    SettingsManager::restoreDefaults();
    settings::checkupdates = false;
    QVERIFY(SettingsManager::saveSettings());
}

void TestSaveFaults::failuresGiveTheSystemsReason_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("pdf beyond the size limit") << "pdf" << false;
    QTest::newRow("pdf on a full disk") << "pdf" << true;
    QTest::newRow("settings beyond the size limit") << "settings" << false;
    QTest::newRow("settings on a full disk") << "settings" << true;
    QTest::newRow("csv beyond the size limit") << "csv" << false;
    QTest::newRow("csv on a full disk") << "csv" << true;
    // There is no row with a full disk here, because the template goes to localTemplateDir() and
    // not to the folder this test chooses.
    QTest::newRow("template beyond the size limit") << "template" << false;
}

// The teacher is told why, as for documents: the system's own reason ends the message.
void TestSaveFaults::failuresGiveTheSystemsReason()
{
    QFETCH(QString, kind);
    QFETCH(bool, fullDisk);
    // Empty in the rows with a size limit. Declared before the document and the widgets, so the
    // disk is unmounted only after they are gone.
    std::unique_ptr<SmallDisk> disk;
    QString folder = environment->path(QStringLiteral("limited"));
    if (fullDisk) {
        folder = environment->path(QStringLiteral("reason-disk"));
        disk = std::make_unique<SmallDisk>(folder);
        if (!disk->isMounted())
            QSKIP("no small file system can be mounted here");
        disk->fill();
    }
    QVERIFY(QDir().mkpath(folder));
    const QString expectedReason = reason(fullDisk ? ENOSPC : EFBIG);
    const QString pdfPath = folder + QStringLiteral("/pagella.pdf");
    const QString csvPath = folder + QStringLiteral("/medie.csv");
    // Subjects enough for an export and a template beyond the size limit.
    const QStringList subjects = repeated(QStringLiteral("Storia"), 200);
    RegxDocument document;
    for (const QString& subject : kind == "csv" ? subjects : QStringList{ QStringLiteral("Matematica") })
        document.addSubject(subject);
    TemplateDialog editor;
    // The dialog is worked through the object names of its form: lineEdit takes the template's
    // name, lineEdit_2 with pushButton adds one subject, and pushButton_4 saves. Renaming one of
    // them in the form makes findChild return null here.
    editor.findChild<QLineEdit*>(QStringLiteral("lineEdit"))->setText(QStringLiteral("Perso"));
    for (const QString& subject : subjects) {
        editor.findChild<QLineEdit*>(QStringLiteral("lineEdit_2"))->setText(subject);
        editor.findChild<QPushButton*>(QStringLiteral("pushButton"))->click();
    }
    GeneralWidget widget;
    widget.updateDocument(&document);
    std::unique_ptr<GeneralPrinter> report(widget.printGeneral());
    WorkingCopy::remove();
    // The window is built while the stored start file is empty and no working copy exists. Only
    // afterwards does the option receive its 3000 letters and the settings store move to the
    // limited folder, so the window never tries to open that name and only the save under test
    // meets the fault.
    settings::startfile.clear();
    QVERIFY(SettingsManager::saveSettings());
    auto window = std::make_unique<MainWindow>();
    settings::startfile = QString(3000, QLatin1Char('s'));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);

    ModalAnswerer answers;
    // Only the PDF export asks for a file name; the other kinds go straight to the error message,
    // which Ok closes.
    if (kind == "pdf")
        answers.file(pdfPath);
    answers.button(QMessageBox::Ok);
    {
        // The pointer stays empty on a full disk, where the limit would hide the reason that is
        // expected. The block ends the limit before the results are checked.
        std::unique_ptr<FileSizeLimit> limit;
        if (!fullDisk)
            limit = std::make_unique<FileSizeLimit>(1024);
        // The settings slot is invoked by name; window and caller share a thread, so the call runs
        // directly and is finished before the limit is lifted.
        if (kind == "pdf")
            report->pdfRequest();
        else if (kind == "csv")
            widget.exportCSV(csvPath);
        else if (kind == "template")
            editor.findChild<QPushButton*>(QStringLiteral("pushButton_4"))->click();
        else
            QMetaObject::invokeMethod(window.get(), "optionsAccepted");
    }
    QTRY_VERIFY(answers.done());
    // The store and the option are put back before the checks, because a failed check leaves the
    // function at once.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, environment->path(QStringLiteral("settings")));
    settings::startfile.clear();
    QVERIFY(answers.unexpected.isEmpty());
    const QMap<QString, QString> expected{
        { "pdf", QStringLiteral("Impossibile scrivere il file PDF:\n") + QDir::toNativeSeparators(pdfPath) + QLatin1Char('\n')
                         + expectedReason },
        { "settings", QStringLiteral("Impossibile salvare le impostazioni: ") + expectedReason },
        { "csv", QStringLiteral("Impossibile esportare nel file desiderato!\n") + expectedReason },
        { "template", QStringLiteral("Impossibile salvare il modello \"Perso\".\n") + expectedReason },
    };
    // The whole list is compared, so exactly one message may have appeared, with the path where
    // there is one and the reason at its end.
    QCOMPARE(answers.texts, QStringList{ expected.value(kind) });
    QVERIFY(!QFile::exists(pdfPath));
    QVERIFY(!QFile::exists(csvPath));
    QVERIFY(!QFile::exists(SettingsManager::localTemplateDir() + QStringLiteral("Perso.regm")));
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included at
// the end, after the class is complete.
WINDOW_TEST_MAIN(TestSaveFaults)
#include "tst_save_faults.moc"
