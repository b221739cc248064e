// Opening and saving a year of marks (20 subjects x 100 marks) costs little more than the
// 7za run that each of them wraps (goal: 1.3 times). Runs alternate with the bare 7za
// command, pair by pair, each side going first in every other pair, and the median of the
// pairs' ratios is checked against bounds a little above the goal, so that a machine busy
// with other tests does not fail it while a full XML reader or writer on the way, or any cost
// per mark of that size, still does.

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

const int subjects = 20;
const int marksPerSubject = 100;
const int pairs = 25;
const double openBound = 1.5;
const double saveBound = 1.4;

std::unique_ptr<RegxDocument> year_of_marks()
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

// The same run as the grade book's own: switches, locale and all.
qint64 run_7za(const QStringList& arguments, const QString& workingDir)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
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

void report(const char* what, std::vector<double> ratios)
{
    std::sort(ratios.begin(), ratios.end());
    qInfo("%s / 7za: min %.2f, median %.2f, max %.2f (goal 1.3)", what, ratios.front(), median(ratios), ratios.back());
}

} // namespace

class TestRegxTiming : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void openAndSaveCostLittleMoreThan7za();

private:
    QTemporaryDir m_root;
};

void TestRegxTiming::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("tmp")));
    qputenv("TMPDIR", QFile::encodeName(m_root.filePath(QStringLiteral("tmp"))));
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("7za")).isEmpty(), "7za (p7zip-full) is needed");
}

// The working directory's lock goes before the temporary directory holding it.
void TestRegxTiming::cleanupTestCase()
{
    SettingsManager::releaseTempDir();
}

void TestRegxTiming::openAndSaveCostLittleMoreThan7za()
{
    auto document = year_of_marks();
    const QString path = m_root.filePath(QStringLiteral("anno.regx"));
    RegxWriter::writeFile(*document, path, nullptr);
    const QString xmlDir = m_root.filePath(QStringLiteral("xml"));
    QVERIFY(QDir().mkpath(xmlDir));
    QVERIFY(QFile::copy(SettingsManager::tempFileName(), xmlDir + QStringLiteral("/temp.xml")));
    const QString packed = m_root.filePath(QStringLiteral("nudo.7z"));

    const auto openOnce = [&path] {
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<RegxDocument> opened(RegxReader::readFile(path, nullptr));
        const qint64 elapsed = timer.nsecsElapsed();
        return std::make_pair(elapsed, std::move(opened));
    };
    const auto bareOpenOnce = [&path, &xmlDir] {
        return run_7za({ QStringLiteral("e"), QStringLiteral("-so"), QStringLiteral("-bso0"), QStringLiteral("-bd"),
                         QStringLiteral("-spd"), QStringLiteral("--"), path },
                       xmlDir);
    };
    const auto saveOnce = [&path](RegxDocument& document) {
        document.setChanged();
        QElapsedTimer timer;
        timer.start();
        RegxWriter::writeFile(document, path, nullptr);
        return timer.nsecsElapsed();
    };
    const auto barePackOnce = [&packed, &xmlDir] {
        QFile::remove(packed);
        return run_7za({ QStringLiteral("a"), QStringLiteral("-t7z"), QStringLiteral("-y"), QStringLiteral("-bd"),
                         QStringLiteral("-spd"), QStringLiteral("--"), packed, QStringLiteral("temp.xml") },
                       xmlDir);
    };

    std::vector<double> openRatios;
    std::vector<double> saveRatios;
    for (int i = 0; i < pairs; ++i) {
        // The two sides of a pair take turns going first, so neither always runs on a warmer cache.
        const bool gradeBookFirst = i % 2 == 0;
        const qint64 bareOpenBefore = gradeBookFirst ? 0 : bareOpenOnce();
        auto [open, opened] = openOnce();
        QCOMPARE(opened->subjectAt(subjects - 1)->marksCount(), marksPerSubject);
        const qint64 bareOpen = gradeBookFirst ? bareOpenOnce() : bareOpenBefore;

        const qint64 barePackBefore = gradeBookFirst ? 0 : barePackOnce();
        const qint64 save = saveOnce(*opened);
        const qint64 barePack = gradeBookFirst ? barePackOnce() : barePackBefore;
        openRatios.push_back(double(open) / double(bareOpen));
        saveRatios.push_back(double(save) / double(barePack));
    }
    report("open", openRatios);
    report("save", saveRatios);
    QVERIFY2(median(openRatios) <= openBound, "opening costs far more than its 7za run");
    QVERIFY2(median(saveRatios) <= saveBound, "saving costs far more than its 7za run");
}

QTEST_GUILESS_MAIN(TestRegxTiming)
#include "tst_regxtiming.moc"
