// Opening and saving a grade book cost little more than the 7za run that each of them wraps
// (goals: opening 1.2 times, saving 1.3). Opening is timed on a year of marks (20 subjects x
// 100 marks), on a large book (100 x 200) and on an empty book whose XML is padded with 16 MB
// of spaces, where any cost that grows faster than the content shows at once; saving on the
// year of marks. Runs alternate with the bare 7za command, pair by pair, each side going first
// in every other pair, and the median of the pairs' ratios is checked against bounds a little
// above the goals, so that a machine busy with other tests does not fail it while a full XML
// reader or writer on the way, or any cost per mark or per byte of that size, still does.

#include "filetestsupport.h"
#include "regxdocument.h"
#include "regxreader.h"
#include "regxwriter.h"
#include "settingsmanager.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

const int pairs = 25;
const double openGoal = 1.2;
const double openBound = 1.5;
const double saveGoal = 1.3;
// A save waits for the disk twice (file and folder sync), which a disk shared with other work
// stretches far more than the 7za run: the bound leaves room for that, not for a slower writer.
const double saveBound = 1.6;

std::unique_ptr<RegxDocument> book_of_marks(int subjects, int marksPerSubject)
{
    auto document = std::make_unique<RegxDocument>();
    document->docOwner()->firstTermEnd(QDate(2025, 1, 31));
    const double values[] = { 4, 5.5, 6, 6.25, 7, 7.5, 8, 9, 10 };
    const MarkType types[] = { Written, Oral, Practical };
    for (int s = 0; s < subjects; ++s) {
        document->addSubject(QStringLiteral("Materia %1").arg(s));
        Subject* subject = document->subjectAt(s);
        for (int m = 0; m < marksPerSubject; ++m)
            subject->addMark(Mark(values[m % 9], types[m % 3], QDate(2024, 9, 15).addDays(m * 2 + s),
                                  QStringLiteral("Verifica numero %1").arg(m)));
    }
    return document;
}

QProcessEnvironment program_environment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

// The same run as the grade book's own: switches, locale and all.
qint64 run_7za(const QStringList& arguments, const QString& workingDir)
{
    const QProcessEnvironment environment = program_environment();
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDir);
    process.start(QStringLiteral("7za"), arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        qWarning("7za %s failed", qPrintable(arguments.join(' ')));
    process.readAllStandardOutput();
    return timer.nsecsElapsed();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(const char* what, std::vector<double> ratios, double goal)
{
    std::sort(ratios.begin(), ratios.end());
    qInfo("%s / 7za: min %.2f, median %.2f, max %.2f (goal %.1f)", what, ratios.front(), median(ratios),
          ratios.back(), goal);
}

// The pairs' ratios of the grade book's run over the bare one, each side going first in every
// other pair, so that neither always runs on a warmer cache.
template<class GradeBookRun, class BareRun>
std::vector<double> paired_ratios(int count, GradeBookRun gradeBookOnce, BareRun bareOnce)
{
    std::vector<double> ratios;
    for (int i = 0; i < count; ++i) {
        const bool gradeBookFirst = i % 2 == 0;
        const qint64 bareBefore = gradeBookFirst ? 0 : bareOnce();
        const qint64 gradeBook = gradeBookOnce();
        const qint64 bare = gradeBookFirst ? bareOnce() : bareBefore;
        ratios.push_back(double(gradeBook) / double(bare));
    }
    return ratios;
}

} // namespace

class TestRegxTiming : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void openCostsLittleMoreThan7za_data();
    void openCostsLittleMoreThan7za();
    void saveCostsLittleMoreThan7za();

private:
    QTemporaryDir m_root;
    QString m_xmlDir;

    QString writeBook(RegxDocument& document, const QString& name, int padding = 0);
};

void TestRegxTiming::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("tmp")));
    qputenv("TMPDIR", QFile::encodeName(m_root.filePath(QStringLiteral("tmp"))));
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("7za")).isEmpty(), "7za (p7zip-full) is needed");
    m_xmlDir = m_root.filePath(QStringLiteral("xml"));
    QVERIFY(QDir().mkpath(m_xmlDir));
}

// The working directory's lock goes before the temporary directory holding it.
void TestRegxTiming::cleanupTestCase()
{
    SettingsManager::releaseTempDir();
}

// The document packed as the grade book packs it, its XML followed by that many spaces.
QString TestRegxTiming::writeBook(RegxDocument& document, const QString& name, int padding)
{
    const QString path = m_root.filePath(name);
    RegxWriter::writeFile(document, path, nullptr);
    if (padding == 0)
        return path;
    const QString xml = m_xmlDir + QStringLiteral("/temp.xml");
    QFile file(xml);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(file_bytes(SettingsManager::tempFileName()) + QByteArray(padding, ' '));
    file.close();
    QFile::remove(path);
    run_7za({ QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-bd"), QStringLiteral("-spd"),
              QStringLiteral("--"), path, QStringLiteral("temp.xml") },
            m_xmlDir);
    return path;
}

void TestRegxTiming::openCostsLittleMoreThan7za_data()
{
    QTest::addColumn<int>("subjects");
    QTest::addColumn<int>("marksPerSubject");
    QTest::addColumn<int>("padding");
    QTest::addColumn<int>("pairCount");
    QTest::newRow("a year of marks") << 20 << 100 << 0 << pairs;
    QTest::newRow("100 subjects x 200 marks") << 100 << 200 << 0 << pairs;
    // Each run of this one moves 16 MB: fewer pairs.
    QTest::newRow("an empty book padded with spaces") << 0 << 0 << 16 * 1024 * 1024 << 9;
}

void TestRegxTiming::openCostsLittleMoreThan7za()
{
    QFETCH(int, subjects);
    QFETCH(int, marksPerSubject);
    QFETCH(int, padding);
    QFETCH(int, pairCount);
    auto document = book_of_marks(subjects, marksPerSubject);
    const QString path = writeBook(*document, QStringLiteral("apertura.regx"), padding);
    QVERIFY(!path.isEmpty());

    const auto openOnce = [&] {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<RegxDocument> opened(RegxReader::readFile(path, nullptr));
        const qint64 elapsed = timer.nsecsElapsed();
        if (opened->subjectsCount() != subjects)
            qWarning("the book opened with %d subjects", opened->subjectsCount());
        return elapsed;
    };
    const auto bareOpenOnce = [&] {
        return run_7za({ QStringLiteral("e"), QStringLiteral("-so"), QStringLiteral("-bso0"), QStringLiteral("-bd"),
                         QStringLiteral("-spd"), QStringLiteral("--"), path },
                       m_xmlDir);
    };
    std::unique_ptr<RegxDocument> opened(RegxReader::readFile(path, nullptr));
    QCOMPARE(opened->subjectsCount(), subjects);
    if (subjects > 0)
        QCOMPARE(opened->subjectAt(subjects - 1)->marksCount(), marksPerSubject);

    const std::vector<double> ratios = paired_ratios(pairCount, openOnce, bareOpenOnce);
    report("open", ratios, openGoal);
    QVERIFY2(median(ratios) <= openBound, "opening costs far more than its 7za run");
}

void TestRegxTiming::saveCostsLittleMoreThan7za()
{
    auto document = book_of_marks(20, 100);
    const QString path = writeBook(*document, QStringLiteral("salvataggio.regx"));
    QFile::remove(m_xmlDir + QStringLiteral("/temp.xml"));
    QVERIFY(QFile::copy(SettingsManager::tempFileName(), m_xmlDir + QStringLiteral("/temp.xml")));
    const QString packed = m_root.filePath(QStringLiteral("nudo.7z"));

    const auto saveOnce = [&] {
        document->setChanged();
        QElapsedTimer timer;
        timer.start();
        RegxWriter::writeFile(*document, path, nullptr);
        return timer.nsecsElapsed();
    };
    const auto barePackOnce = [&] {
        QFile::remove(packed);
        return run_7za({ QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-y"), QStringLiteral("-bd"),
                         QStringLiteral("-spd"), QStringLiteral("--"), packed, QStringLiteral("temp.xml") },
                       m_xmlDir);
    };
    const std::vector<double> ratios = paired_ratios(pairs, saveOnce, barePackOnce);
    report("save", ratios, saveGoal);
    QVERIFY2(median(ratios) <= saveBound, "saving costs far more than its 7za run");
}

QTEST_GUILESS_MAIN(TestRegxTiming)
#include "tst_regxtiming.moc"
