// The window as a user meets it: controls that take clicks where they are drawn, labels and
// values shown whole, the chart tooltip, subject names with "&", the busy cursor while the
// packer runs.

#include "mainwindow.h"
#include "plot.h"
#include "regxdocument.h"
#include "regxwriter.h"
#include "settingsmanager.h"
#include "subjectwidget.h"
#include "viewtestsupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// The "&" matters here: Qt reads a single "&" in a tab's text as the mark of a shortcut letter, so
// a name with one only shows whole if it is escaped.
const char* const storiaGeografia = "Storia & Geografia";

// A year of marks in three subjects, with values that need every digit shown.
void fill_year(RegxDocument& document)
{
    // The first term ends on 31 January, so the ten monthly marks below fall five in each term:
    // September to January, then February to June.
    Owner* owner = document.docOwner();
    owner->name("Giulia");
    owner->surname("Bianchi");
    owner->school("Liceo Galilei");
    owner->year(4);
    owner->termType(TwoQuadrimesters);
    owner->firstTermEnd(QDate(2024, 1, 31));
    const double values[] = {7.25, 5.75, 6, 8.5, 4.5, 9, 6.5, 7, 5.25, 8};
    const MarkType types[] = {Written, Oral, Practical};
    for (const char* name : {"Matematica", "Italiano", storiaGeografia}) {
        document.addSubject(name);
        Subject* subject = document.subjectAt(document.subjectsCount() - 1);
        for (int i = 0; i < 10; ++i) {
            const QDate date = QDate(2023, 9, 12).addMonths(i);
            // The name's length shifts the start in the list of values. "Matematica" has 10
            // letters and starts at 7.25; "Italiano" has 8 and starts at 5.25. The types go round
            // in threes, which gives four written, three oral and three practical marks.
            subject->addMark(Mark(values[(i + subject->name().size()) % 10], types[i % 3], date,
                                  QString("Verifica %1").arg(i)));
        }
    }
}

// The point is in window coordinates, because the tests look up and click through the window and
// not through the control itself. A widget lying over the control is then found in its place.
QPoint centre_in_window(QWidget* widget)
{
    return widget->mapTo(widget->window(), widget->rect().center());
}

// The width that a control's text (and icon) needs, and the width that it has for them.
struct TextRoom
{
    // Both widths stay 0 for a widget of a kind that text_room does not measure, such as a combo
    // box. As 0 is not less than 0, it never counts as cut.
    int needed = 0;
    int available = 0;
};

TextRoom text_room(QWidget* w)
{
    TextRoom room;
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // An empty label has nothing to cut, yet its hint could still ask for margins, so it is
        // left at 0 of 0.
        if (label->text().isEmpty())
            return room;
        // The label's own hint: its text in its font, with margins and indent.
        room.needed = label->sizeHint().width();
        room.available = label->width();
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        room.needed = button->fontMetrics().horizontalAdvance(button->text());
        // The 4 pixels allow for the gap between icon and text.
        if (!button->icon().isNull())
            room.needed += button->iconSize().width() + 4;
        // The contents rectangle leaves out the button's frame, so the text is held against the
        // room inside it and not against the full width.
        room.available = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    } else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSpinBox*>(w)) {
        // Check boxes, radio buttons, spin boxes and date fields have an indicator or arrows
        // beside the text. Their own size hint counts these, so it is compared with the full
        // width.
        room.needed = w->sizeHint().width();
        room.available = w->width();
    }
    return room;
}

// The controls of a page whose text is cut.
QStringList cut_widgets(QWidget* page)
{
    QStringList cut;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        // Widgets hidden on purpose may have any size and are passed over. isVisibleTo asks
        // whether the widget would show along with its window, so the page must be on the current
        // tab when it is measured.
        if (!w->isVisibleTo(page->window()) || w->inherits("QToolButton"))
            continue;
        const TextRoom room = text_room(w);
        if (room.available < room.needed)
            cut << QString("%1 \"%2\" has %3 of %4").arg(w->objectName(), w->property("text").toString())
                       .arg(room.available).arg(room.needed);
    }
    // A group box's title is cut when the box is narrower than the title.
    for (QGroupBox* box : page->findChildren<QGroupBox*>()) {
        // QGroupBox is none of the kinds text_room knows, so titles need this pass of their own.
        const int title = box->fontMetrics().horizontalAdvance(box->title());
        if (box->isVisibleTo(page->window()) && box->width() < title)
            cut << box->objectName() + " title";
    }
    return cut;
}

// The accessible name is the tab's text after Qt has handled the "&" marks: a single one is
// dropped and a doubled one comes back as one. Reading tabText instead would give the escaped
// form. A missing tab gives an empty string, which fails the caller's comparison without a crash.
QString tab_as_shown(QTabWidget* tabs, int index)
{
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(tabs->tabBar());
    return bar && bar->child(index) ? bar->child(index)->text(QAccessible::Name) : QString();
}

} // namespace

// Tests of the real widgets. Most start from shownWindow, which writes a filled document to a file
// and opens it in a new window, then act on the widgets and read back what they show. The tooltip
// tests need no main window and use a SubjectWidget alone. The settings, the temporary file and
// the override cursor are shared by the whole process, so init and cleanup put them back around
// each test and each data row.
class TestViewsFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void chartControlsTakeClicks();
    void labelsAndValuesShownWhole_data();
    void labelsAndValuesShownWhole();
    void marksTableShowsTypesAndDatesWhole();
    void tooltipNamesTheMonthOfTheMark();
    void tooltipGoesWhenTheMouseLeaves();
    void subjectNamesShownAsWritten_data();
    void subjectNamesShownAsWritten();
    void busyCursorWhilePacking();
    void cursorRestoredWhenOpeningFails();

private:
    std::unique_ptr<MainWindow> shownWindow();

    // Made once in initTestCase and kept for all tests, so files written under its path by one
    // test can still be there in the next.
    std::unique_ptr<ViewTestEnvironment> environment;
    // Belongs to the window that shownWindow returned last and is not owned here. Use it only in
    // the test that made that window, and only after checking that the window is not null.
    RegxDocument* document = nullptr;
};

void TestViewsFaults::initTestCase()
{
    environment = std::make_unique<ViewTestEnvironment>();
    // The program's own font (see main).
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
}

void TestViewsFaults::init()
{
    // The settings are globals that outlive a test. They are saved after the change so that the
    // stored copy also has the update check turned off.
    SettingsManager::restoreDefaults();
    settings::checkupdates = false;
    SettingsManager::saveSettings();
    QFile::remove(SettingsManager::tempFileName());
}

void TestViewsFaults::cleanup()
{
    QFile::remove(SettingsManager::tempFileName());
    // Override cursors form a stack and each call takes off one. A test that fails early returns
    // from its middle, so the loop clears whatever it left behind.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// A shown window holding the year of marks, opened from a file as a user would.
std::unique_ptr<MainWindow> TestViewsFaults::shownWindow()
{
    RegxDocument source;
    fill_year(source);
    auto window = shown_window_of(source, environment->path("anno.regx"));
    if (window)
        document = window->currentDocument();
    return window;
}

void TestViewsFaults::chartControlsTakeClicks()
{
    auto window = shownWindow();
    QVERIFY(window);
    window->tabWidget->setCurrentIndex(1);
    SubjectWidget* page = window->subjectWidget;
    QVERIFY(page->isVisible());

    const QPoint button = centre_in_window(page->avgChartButton);
    // childAt gives the topmost widget at that point. It differs from the button if something
    // covers it, even though the button is visible.
    QCOMPARE(window->childAt(button), page->avgChartButton);
    // The click goes to the native window, so Qt picks the receiver by position as it does for a
    // real mouse. Clicking the widget directly would reach it even when it is covered.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, button);
    QVERIFY(page->avgChartButton->isChecked());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, button);
    QVERIFY(!page->avgChartButton->isChecked());

    const QPoint box = centre_in_window(page->chartTypeBox);
    QCOMPARE(window->childAt(box), page->chartTypeBox);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, box);
    // The list may need some turns of the event loop to appear, so the check is repeated until it
    // holds or times out.
    QTRY_VERIFY(page->chartTypeBox->view()->isVisible());
    page->chartTypeBox->hidePopup();
}

void TestViewsFaults::labelsAndValuesShownWhole_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("minimum");
    QTest::newRow("whole year, default size") << 0 << false;
    QTest::newRow("whole year, minimum size") << 0 << true;
    QTest::newRow("subject, default size") << 1 << false;
    QTest::newRow("subject, minimum size") << 1 << true;
}

void TestViewsFaults::labelsAndValuesShownWhole()
{
    QFETCH(int, tab);
    QFETCH(bool, minimum);
    auto window = shownWindow();
    QVERIFY(window);
    if (minimum)
        window->resize(window->minimumSize());
    window->tabWidget->setCurrentIndex(tab);
    // The two pages have different classes, so one side needs the cast to give the conditional a
    // common type.
    QWidget* page = tab == 0 ? static_cast<QWidget*>(window->generalWidget) : window->subjectWidget;
    if (tab == 1) {
        // Marks of two decimals as the highest and the lowest.
        Subject* subject = document->subjectAt(0);
        subject->removeAll();
        subject->addMark(Mark(7.25, Written, QDate(2023, 10, 2), "Verifica"));
        subject->addMark(Mark(5.75, Oral, QDate(2023, 11, 3), "Interrogazione"));
        // The marks were changed on the subject itself, behind the widget's back, so the view has
        // to be refreshed. The average is (7.25 + 5.75) / 2 = 6.5, shown without a trailing zero.
        window->subjectWidget->updateView();
        QCOMPARE(window->subjectWidget->highestMark_lbl->text(), QString("7.25"));
        QCOMPARE(window->subjectWidget->lowestMark_lbl->text(), QString("5.75"));
        QCOMPARE(window->subjectWidget->subjectAvg_lbl->text(), QString("6.5"));
    }
    // Lets pending layout work finish; without it the widths could be those from before the resize
    // or the new texts.
    QApplication::processEvents();
    const QStringList cut = cut_widgets(page);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
}

void TestViewsFaults::marksTableShowsTypesAndDatesWhole()
{
    auto window = shownWindow();
    QVERIFY(window);
    window->tabWidget->setCurrentIndex(1);
    QTableWidget* table = window->subjectWidget->marksTable;
    // With no rows the loops below would check nothing and the test would pass.
    QVERIFY(table->rowCount() > 0);
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column : {0, 1, 2}) {
            const QString text = table->item(row, column)->text();
            const int needed = table->fontMetrics().horizontalAdvance(text);
            // The 6 pixels stand for the space that a cell keeps around its text.
            QVERIFY2(table->visualItemRect(table->item(row, column)).width() >= needed + 6,
                     qPrintable(text));
        }
    }
}

namespace {

// Shows the tooltip of a point and returns its text.
QString tip_at(Plot* plot, const QCPGraphData& point)
{
    const QPoint at(qRound(plot->xAxis->coordToPixel(point.key)), qRound(plot->yAxis->coordToPixel(point.value)));
    QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    plot->plotMouseMove(&move);
    auto* tip = plot->findChild<QLabel*>();
    return tip && tip->isVisible() ? tip->text() : QString();
}

} // namespace

void TestViewsFaults::tooltipNamesTheMonthOfTheMark()
{
    // The first mark of the year comes in November, the next in January and July.
    RegxDocument year;
    year.docOwner()->firstTermEnd(QDate(2024, 1, 31));
    year.addSubject("Fisica");
    Subject* physics = year.subjectAt(0);
    // No mark falls in September or October, so a mark's position in the list differs from its
    // month: the first one must read November and not the start of the school year.
    physics->addMark(Mark(7, Written, QDate(2023, 11, 6), "Verifica"));
    physics->addMark(Mark(6, Oral, QDate(2024, 1, 15), "Interrogazione"));
    physics->addMark(Mark(8, Practical, QDate(2024, 7, 1), "Recupero"));
    SubjectWidget page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.updateSubject(physics);
    Plot* plot = page.subjectPlot;

    const auto marks = plot->graph(0)->data();
    QCOMPARE(marks->size(), 3);
    QVERIFY2(tip_at(plot, *marks->constBegin()).contains("Novembre"), qPrintable(tip_at(plot, *marks->constBegin())));
    QVERIFY(tip_at(plot, *(marks->constBegin() + 1)).contains("Gennaio"));
    QVERIFY(tip_at(plot, *(marks->constBegin() + 2)).contains("Luglio"));

    // The monthly chart's keys are school months: November is the third.
    page.avgChartButton->setChecked(true);
    // Fetched again because the button has switched the chart to monthly averages. Keys count from
    // September as 0, so November is 2.
    const auto months = plot->graph(0)->data();
    QCOMPARE(months->constBegin()->key, 2.0);
    QVERIFY(tip_at(plot, *months->constBegin()).contains("Media di Novembre"));
}

void TestViewsFaults::tooltipGoesWhenTheMouseLeaves()
{
    RegxDocument year;
    fill_year(year);
    SubjectWidget page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.updateSubject(year.subjectAt(0));
    Plot* plot = page.subjectPlot;
    // Looked up once before the move, so that both checks are on the same label, first shown and
    // then hidden.
    auto* tip = plot->findChild<QLabel*>();
    const QCPGraphData point = *plot->graph(0)->data()->constBegin();
    QMouseEvent move(QEvent::MouseMove,
                     QPoint(qRound(plot->xAxis->coordToPixel(point.key)), qRound(plot->yAxis->coordToPixel(point.value))),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    plot->plotMouseMove(&move);
    QVERIFY(tip->isVisible());

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(plot, &leave);
    QVERIFY(!tip->isVisible());
}

void TestViewsFaults::subjectNamesShownAsWritten_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("opened") << "opened";
    QTest::newRow("added") << "added";
    QTest::newRow("renamed") << "renamed";
}

void TestViewsFaults::subjectNamesShownAsWritten()
{
    QFETCH(QString, how);
    auto window = shownWindow();
    QVERIFY(window);
    // Tab 0 is the whole year and subjects follow from 1. The file has three subjects, so the one
    // with "&" is at 3 and an added one comes at 4.
    int tab = 3;
    const QString name = "Arte & Immagine";
    if (how == "added") {
        document->addSubject(name);
        window->on_generalWidget_subjectAdded(name);
        tab = 4;
    } else if (how == "renamed") {
        document->subjectAt(0)->name(name);
        // The document is changed first and the window's slot is called after it. The slot is
        // given 1 for the subject at index 0.
        window->on_generalWidget_subjectEdited(1, name);
        tab = 1;
    }
    const QString expected = how == "opened" ? QString(storiaGeografia) : name;
    QCOMPARE(tab_as_shown(window->tabWidget, tab), expected);
}

void TestViewsFaults::busyCursorWhilePacking()
{
    // A packer that waits for the test to look at the cursor before it does its work.
    const QString stubDir = environment->path("stub");
    QVERIFY(QDir().mkpath(stubDir));
    const QString started = environment->path("started");
    const QString go = environment->path("go");
    QFile stub(stubDir + "/7za");
    QVERIFY(stub.open(QIODevice::WriteOnly));
    // The script creates the "started" file, waits for "go" and removes it so that the next run
    // waits again. It then hands over to the real packer with the same arguments, whose exit code
    // becomes its own.
    stub.write(QString("#!/bin/sh\n: > '%1'\nwhile [ ! -e '%2' ]; do sleep 0.02; done\nrm -f '%2'\n"
                       "exec /usr/bin/7za \"$@\"\n").arg(started, go).toUtf8());
    stub.close();
    QVERIFY(stub.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    // The window is opened before PATH changes. With the stub already in place, its packer would
    // wait for a "go" that no thread is there to give.
    auto window = shownWindow();
    QVERIFY(window);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(stubDir) + ':' + oldPath);

    // The window is blocked while the packer runs: look from another thread.
    std::atomic<int> shapeWhileRunning{-1};
    std::atomic<int> runs{0};
    std::atomic<bool> stop{false};
    std::thread watcher([&] {
        while (!stop) {
            if (QFile::exists(started)) {
                // Removed before "go" is created. The stub is still waiting at this point, so the
                // next "started" file can only come from a new run.
                QFile::remove(started);
                const QCursor* cursor = QGuiApplication::overrideCursor();
                shapeWhileRunning = cursor ? cursor->shape() : -2;
                ++runs;
                // Opening the temporary QFile for writing creates the empty file, which lets the
                // stub go on.
                QFile(go).open(QIODevice::WriteOnly);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    document->setChanged();
    // Results are only stored here and checked after the join. A failing QVERIFY returns at once,
    // and destroying a thread that is still joinable ends the program; PATH would also stay
    // changed.
    const bool saved = window->save();
    const QString reopened = document->filePath();
    const bool opened = window->open(reopened);
    stop = true;
    watcher.join();
    qputenv("PATH", oldPath);

    QVERIFY(saved);
    QVERIFY(opened);
    // One run for the save and one for the opening.
    QCOMPARE(runs.load(), 2);
    QCOMPARE(shapeWhileRunning.load(), int(Qt::WaitCursor));
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestViewsFaults::cursorRestoredWhenOpeningFails()
{
    ModalAnswerer answers;
    // Answers are queued before the call, because a modal dialog holds up open until somebody
    // answers it.
    answers.button(QMessageBox::Ok);
    MainWindow window;
    QVERIFY(!window.open(environment->path("non esiste.regx")));
    QVERIFY(answers.done());
    QVERIFY(!QGuiApplication::overrideCursor());

    // A password is asked with the ordinary cursor, and the cursor comes back after a wrong one.
    RegxDocument protectedDocument;
    fill_year(protectedDocument);
    protectedDocument.setPassword(QString(), "segreta");
    const QString path = environment->path("protetto.regx");
    RegxWriter::writeFile(protectedDocument, path, [] { return QString("segreta"); });
    QFile::remove(SettingsManager::tempFileName());
    int shapeWhileAsked = -1;
    // Order matters: the password dialog comes first, then the message about the wrong password.
    // The cast relies on the first dialog being a QInputDialog. With no override cursor the shape
    // is recorded as -2, which passes the check below.
    answers.then([&shapeWhileAsked](QWidget* w) {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        shapeWhileAsked = cursor ? cursor->shape() : -2;
        static_cast<QInputDialog*>(w)->setTextValue("sbagliata");
        static_cast<QInputDialog*>(w)->accept();
    });
    answers.button(QMessageBox::Ok);
    QVERIFY(!window.open(path));
    QVERIFY(answers.done());
    QVERIFY(shapeWhileAsked != int(Qt::WaitCursor));
    QVERIFY(!QGuiApplication::overrideCursor());
}

WINDOW_TEST_MAIN(TestViewsFaults)
#include "tst_views_faults.moc"
