// Texts as a teacher reads them, in the program's own font: whole where they fit, elided with
// "…" where a name is longer than its place (on screen with the whole name as tooltip), and
// never over another control; in the printed reports, within their columns and the page.

#include "fileinfodialog.h"
#include "generalprinter.h"
#include "generalwidget.h"
#include "mainwindow.h"
#include "optionsdialog.h"
#include "paintrecorder.h"
#include "plot.h"
#include "profdialog.h"
#include "regxdocument.h"
#include "regxwriter.h"
#include "settingsmanager.h"
#include "subjectprinter.h"
#include "subjectwidget.h"
#include "templatedialog.h"
#include "templatesmanager.h"
#include "viewtestsupport.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QToolTip>
#include <QtTest>

namespace {

// One character, not three dots: chopped(1) takes the whole mark off and leaves the start of the
// text, which the checks then look for in the full text.
const QString ellipsis = QStringLiteral("…");
const QString long_subject = QStringLiteral("Laboratorio di Scienze e Tecnologie Chimiche e Microbiologiche");
const QString long_school =
    QStringLiteral("Istituto di Istruzione Superiore Leonardo da Vinci - Liceo delle Scienze Applicate");
// Given to the mark of month 3 in both subjects of fill_document, so that the subject report has
// one description too long for its column.
const QString long_description = QStringLiteral("Relazione sulla titolazione acido-base e sulle soluzioni tampone");

// Why a label's text is not shown whole, or elided with its whole text as tooltip; empty when it is.
QString label_fault(const QLabel* label)
{
    const QString text = label->text();
    // The width of the raw string says nothing about these labels: markup would be counted as
    // letters, and a wrapped text is spread over several lines. They count as faultless here, so a
    // wrapped label needs a check of its height elsewhere.
    if (text.isEmpty() || Qt::mightBeRichText(text) || label->wordWrap())
        return QString();
    const int needed = label->fontMetrics().horizontalAdvance(text);
    const int room = label->contentsRect().width();
    if (needed > room)
        return QString("%1 \"%2\" needs %3 of %4").arg(label->objectName(), text).arg(needed).arg(room);
    // A text "Liceo Sci…" passes only with a tooltip that starts with "Liceo Sci". With no tooltip
    // it fails, as an empty string does not start with those letters.
    if (text.endsWith(ellipsis) && !label->toolTip().startsWith(text.chopped(1)))
        return QString("%1 \"%2\" without its whole text as tooltip").arg(label->objectName(), text);
    return QString();
}

// Compares the width of the text, and of the icon with a gap of 4 pixels when there is one, with
// the room the style leaves inside the button. Returns an empty string when all of it fits.
QString button_fault(const QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    int needed = button->fontMetrics().horizontalAdvance(button->text());
    if (!button->icon().isNull())
        needed += button->iconSize().width() + 4;
    // The button's own width would be too generous, since the style takes the frame and the
    // margins off it. initFrom has copied the button's rectangle and state into the option for
    // this.
    const int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    if (needed > room)
        return QString("%1 \"%2\" needs %3 of %4").arg(button->objectName(), button->text()).arg(needed).arg(room);
    return QString();
}

bool is_control(const QWidget* w)
{
    // Containers such as group boxes are left out on purpose: they lie over their own children,
    // and text_faults would report every such pair.
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

// The controls shown in the window, leaving out the parts of a control (a table's header, a
// spin box's field).
QList<QWidget*> shown_controls(QWidget* root)
{
    QList<QWidget*> controls;
    // isVisibleTo asks whether the widget would show if root did, so pages hidden inside root are
    // skipped even when root itself is not on screen yet.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || !is_control(w))
            continue;
        bool part = false;
        // Climbs from the widget to root, root not included. A line edit inside a spin box finds
        // the spin box on the way and is dropped; otherwise the two would be reported as lying
        // over one another.
        for (QWidget* up = w->parentWidget(); up && up != root; up = up->parentWidget())
            part = part || is_control(up);
        if (!part)
            controls << w;
    }
    return controls;
}

// Texts that are cut, and controls that lie over one another.
QStringList text_faults(QWidget* root)
{
    QStringList faults;
    const QList<QWidget*> controls = shown_controls(root);
    for (QWidget* w : controls) {
        QString fault;
        if (auto* label = qobject_cast<QLabel*>(w))
            fault = label_fault(label);
        else if (auto* button = qobject_cast<QPushButton*>(w))
            fault = button_fault(button);
        if (!fault.isEmpty())
            faults << fault;
    }
    // Each pair is compared once, with both rectangles in the coordinates of root because the
    // controls may have different parents. Sharing an edge is no fault: columns 0 to 9 and 10 to
    // 19 have no pixel in common.
    for (int i = 0; i < controls.size(); ++i) {
        const QRect a(controls[i]->mapTo(root, QPoint()), controls[i]->size());
        for (int j = i + 1; j < controls.size(); ++j) {
            const QRect b(controls[j]->mapTo(root, QPoint()), controls[j]->size());
            if (a.intersects(b))
                faults << QString("%1 over %2").arg(controls[i]->objectName(), controls[j]->objectName());
        }
    }
    return faults;
}

// A widget's rectangle in the coordinates of another widget of the same window.
QRect geometry_in(const QWidget* w, const QWidget* other)
{
    // mapTo accepts only an ancestor, and the two widgets may be siblings, so both go through the
    // window. With w at (30, 40) and other at (10, 15) in the window, the result starts at (20,
    // 25).
    return QRect(w->mapTo(w->window(), QPoint()) - other->mapTo(other->window(), QPoint()), w->size());
}

// A document of one pupil with marks in a short and in a long subject.
void fill_document(RegxDocument& document, const QString& name, const QString& school)
{
    // The last word becomes the surname and everything before it the name: "Maria Vittoria
    // Santangelo Bernasconi" gives "Maria Vittoria Santangelo" and "Bernasconi". The document must
    // come in without subjects, because the tests reach these two by position: "Chimica" at 0 and
    // the long one at 1.
    Owner* owner = document.docOwner();
    owner->name(name.section(' ', 0, -2));
    owner->surname(name.section(' ', -1));
    owner->school(school);
    owner->year(3);
    owner->firstTermEnd(QDate(2023, 12, 20));
    for (const QString& subject : {QStringLiteral("Chimica"), long_subject}) {
        document.addSubject(subject);
        Subject* added = document.subjectAt(document.subjectsCount() - 1);
        // Nine marks per subject, from 20 September 2023 to 20 May 2024, with values 5, 6, 7, 8,
        // 9, 5, 6, 7, 8, written in even months and oral in odd ones. Month 3 gives an oral 8 on
        // 20 December, the day set as the end of the first term.
        for (int month = 0; month < 9; ++month)
            added->addMark(Mark(5 + month % 5, month % 2 ? Oral : Written, QDate(2023, 9, 20).addMonths(month),
                                month == 3 ? long_description : QStringLiteral("Verifica")));
    }
}

// Texts of a recorded report that leave the page or run across a rule of a table.
QStringList report_faults(const QList<QList<Shape>>& pages, const QSize& page)
{
    // Works in two passes over each page, since a rule may be recorded after the text it bounds:
    // the first collects the vertical rules, the second holds each text against them. Only left
    // and right are compared with the page; height is not examined.
    QStringList faults;
    for (const QList<Shape>& shapes : pages) {
        QList<double> rules;
        QList<QRectF> ruleSpans;
        for (const Shape& shape : shapes) {
            if (!shape.text.isEmpty())
                continue;
            // Vertical lines, and the left and right sides of frames.
            if (shape.rect.width() < 1) {
                // A shape without text and less than 1 wide is a vertical line. A larger one
                // counts as a frame and gives two rules of zero width, and one less than 1 high is
                // a horizontal line, which separates rows and is ignored.
                ruleSpans << shape.rect;
            } else if (shape.rect.height() >= 1) {
                ruleSpans << QRectF(shape.rect.left(), shape.rect.top(), 0, shape.rect.height());
                ruleSpans << QRectF(shape.rect.right(), shape.rect.top(), 0, shape.rect.height());
            }
        }
        for (const Shape& text : shapes) {
            if (text.text.isEmpty())
                continue;
            const QRectF& r = text.rect;
            if (r.left() < 0 || r.right() > page.width())
                faults << QString("\"%1\" leaves the page").arg(text.text);
            for (const QRectF& rule : ruleSpans) {
                // A rule concerns a text only if it spans the text's vertical centre, so rules of
                // tables above or below do not count.
                const bool sameRow = rule.top() < r.center().y() && r.center().y() < rule.bottom();
                // Strict on both sides, so a text may start or end exactly on a rule. With a rule
                // at 120, a text from 90 to 140 is a fault and one from 120 to 170 is not.
                if (sameRow && r.left() < rule.left() && rule.left() < r.right()) {
                    faults << QString("\"%1\" crosses a rule at %2").arg(text.text).arg(rule.left());
                    // One fault per text is enough, even if it runs across several columns.
                    break;
                }
            }
        }
    }
    return faults;
}

// The elided form of a text among the recorded ones: its start and "…".
bool drawn_elided(const QList<QList<Shape>>& pages, const QString& whole)
{
    // At least five letters must stand before the mark, so "Labor…" counts and "Lab…" does not; a
    // shorter start could belong to some other text. The comparison minds upper and lower case.
    for (const QList<Shape>& shapes : pages)
        for (const Shape& shape : shapes)
            if (shape.text.endsWith(ellipsis) && shape.text.size() > 5 && whole.startsWith(shape.text.chopped(1)))
                return true;
    return false;
}

// The printer serves here only to give the page size and the resolution; the recording device made
// from them is what record_pages gets. The PDF format comes first, so that the measures do not
// depend on a printer being installed.
QList<QList<Shape>> record_report(PrinterManager& report)
{
    QPrinter& printer = report.printerDevice();
    printer.setOutputFormat(QPrinter::PdfFormat);
    RecordingDevice device(printer.pageRect(QPrinter::DevicePixel).toRect().size(), printer.resolution());
    return record_pages(report, device);
}

// Asks the same printer as record_report and is called after it in the tests, so both work with
// the page of the PDF format.
QSize report_page(PrinterManager& report)
{
    return report.printerDevice().pageRect(QPrinter::DevicePixel).toRect().size();
}

} // namespace

// Qt Test runs the private slots in order, calls a slot ending in _data for the rows of the test
// it is named after, and wraps each row in init and cleanup. shownWindow stands under plain
// private so that it is not taken for a test.
class TestTextsFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void ownerBoxShowsNameSchoolAndYear_data();
    void ownerBoxShowsNameSchoolAndYear();
    void subjectsTableShowsLongNamesInTooltips();
    void fileInformationShowsLongNamesElided_data();
    void fileInformationShowsLongNamesElided();
    void templateEditorShowsItsTextsWhole_data();
    void templateEditorShowsItsTextsWhole();
    void chartTitleKeepsClearOfControls_data();
    void chartTitleKeepsClearOfControls();
    void wholeYearReportKeepsNamesInTheirColumn();
    void subjectReportKeepsTextsInTheirPlaces();
    void averagesInWordsShownWhole_data();
    void averagesInWordsShownWhole();
    void largeCountsShownWhole_data();
    void largeCountsShownWhole();
    void teacherTypeHelpKeepsClearOfTheButtons();
    void exampleChartTitleWholeOnFirstShow();

private:
    // Returns null when no window could be opened, so callers check the pointer before using it.
    std::unique_ptr<MainWindow> shownWindow(const QString& name, const QString& school, bool minimum);

    std::unique_ptr<ViewTestEnvironment> environment;
};

void TestTextsFaults::initTestCase()
{
    // Done once, before the first test: the measured widths depend on the font, and the tests take
    // file paths from the environment.
    environment = std::make_unique<ViewTestEnvironment>();
    // The program's own font (see main).
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
}

void TestTextsFaults::init()
{
    // Runs before every row, and cleanup does the same after it, so that a temporary file left by
    // another row or by an interrupted run is not there when a document is opened.
    QFile::remove(SettingsManager::tempFileName());
}

void TestTextsFaults::cleanup()
{
    QFile::remove(SettingsManager::tempFileName());
}

std::unique_ptr<MainWindow> TestTextsFaults::shownWindow(const QString& name, const QString& school, bool minimum)
{
    RegxDocument source;
    fill_document(source, name, school);
    auto window = shown_window_of(source, environment->path("anno.regx"));
    if (!window)
        return nullptr;
    // The resize comes after the window is shown, and the events are then worked off, so that the
    // layouts have settled when a caller measures.
    if (minimum)
        window->resize(window->minimumSize());
    QApplication::processEvents();
    return window;
}

void TestTextsFaults::ownerBoxShowsNameSchoolAndYear_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("school");
    QTest::addColumn<bool>("minimum");
    // False means that at least one of name and school is elided, not that both are. Three cases
    // at two window sizes give six rows.
    QTest::addColumn<bool>("whole");
    for (bool minimum : {false, true}) {
        const char* size = minimum ? "minimum size" : "default size";
        QTest::addRow("template school, %s", size) << "Giulia Bianchi" << "Liceo Scientifico - Triennio" << minimum
                                                   << true;
        QTest::addRow("long name and template school, %s", size)
            << "Maria Vittoria Santangelo Bernasconi" << "Liceo Scientifico - Triennio" << minimum << false;
        QTest::addRow("long school, %s", size) << "Anna Rossi" << long_school << minimum << false;
    }
}

void TestTextsFaults::ownerBoxShowsNameSchoolAndYear()
{
    QFETCH(QString, name);
    QFETCH(QString, school);
    QFETCH(bool, minimum);
    QFETCH(bool, whole);
    auto window = shownWindow(name, school, minimum);
    QVERIFY(window);
    QWidget* box = window->generalWidget->findChild<QWidget*>("ownerWidget");
    QVERIFY(box && box->isVisible());

    // Covers widths, tooltips and overlaps in the box at once; what follows compares the actual
    // texts, which label_fault cannot know.
    const QStringList faults = text_faults(box);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
    auto* schoolLabel = box->findChild<QLabel*>("schoolLabel");
    auto* nameLabel = box->findChild<QLabel*>("nameLabel");
    QCOMPARE(box->findChild<QLabel*>("yearLabel")->text(), QString("3°"));
    if (whole) {
        QCOMPARE(schoolLabel->text(), school);
        QCOMPARE(nameLabel->text(), name);
    } else {
        // What is elided shows its whole text as tooltip.
        QVERIFY(schoolLabel->text().endsWith(ellipsis) || nameLabel->text().endsWith(ellipsis));
        // Either label may be the elided one, depending on the room. Each must give its full value
        // one way or the other: from the tooltip when it ends in "…", from its own text when not.
        for (QLabel* label : {schoolLabel, nameLabel})
            QCOMPARE(label->text().endsWith(ellipsis) ? label->toolTip() : label->text(),
                     label == schoolLabel ? school : name);
    }
    // Every caption and value stays within the box.
    for (QLabel* label : box->findChildren<QLabel*>())
        QVERIFY2(box->rect().contains(geometry_in(label, box)) || label->objectName() == "label",
                 qPrintable(label->objectName()));
}

void TestTextsFaults::subjectsTableShowsLongNamesInTooltips()
{
    auto window = shownWindow("Giulia Bianchi", "Liceo Scientifico - Triennio", false);
    QVERIFY(window);
    auto* table = window->generalWidget->findChild<QTableWidget*>("subjectsTable");
    QVERIFY(table && table->isVisible());
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* name = table->item(row, 0);
        // The 6 pixels stand for the margins of the cell beside the text.
        const int needed = table->fontMetrics().horizontalAdvance(name->text()) + 6;
        const bool fits = needed <= table->visualItemRect(name).width();
        QVERIFY2(fits || name->toolTip() == name->text(), qPrintable(name->text()));
    }
    // Row 1 holds the second subject of fill_document. The width check after it makes sure the
    // name really is too long for the column; if it fitted, the loop above would pass without ever
    // needing a tooltip.
    QCOMPARE(table->item(1, 0)->text(), long_subject);
    QVERIFY(table->fontMetrics().horizontalAdvance(long_subject) > table->columnWidth(0));
}

void TestTextsFaults::fileInformationShowsLongNamesElided_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("isProtected");
    const QString longName = "Registro di Maria Vittoria Santangelo Bernasconi, anno scolastico 2026-2027.regx";
    QTest::newRow("short") << "anno.regx" << true << false;
    QTest::newRow("long") << longName << false << false;
    QTest::newRow("short, protected") << "anno.regx" << true << true;
    QTest::newRow("long, protected") << longName << false << true;
}

void TestTextsFaults::fileInformationShowsLongNamesElided()
{
    QFETCH(QString, file);
    QFETCH(bool, whole);
    QFETCH(bool, isProtected);
    RegxDocument document;
    fill_document(document, "Giulia Bianchi", "Liceo Scientifico - Triennio");
    document.setFileInfo(QFileInfo(environment->path(file)));
    if (isProtected)
        document.setPassword(QString(), QStringLiteral("segreta1"));
    // Empty without protection, so the same expressions serve all rows: chopped(0) leaves the text
    // as it is and every text ends with an empty string. With protection, the mark is taken off
    // first and the rest must end in "…" exactly when the name is long.
    const QString mark = isProtected ? QStringLiteral(" [Protetto]") : QString();
    FileInfoDialog dialog;
    dialog.setDoc(&document);
    auto* name = dialog.findChild<QLabel*>("fileName_lbl");
    // Hidden and shown alike; the protection mark stays whole after an elided name.
    QCOMPARE(name->text().chopped(mark.size()).endsWith(ellipsis), !whole);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QApplication::processEvents();
    const QStringList faults = text_faults(&dialog);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
    QVERIFY2(name->text().endsWith(mark), qPrintable(name->text()));
    // A long protected name ends in "[Protetto]" and not in "…", so label_fault does not look at
    // its tooltip; this comparison does.
    if (whole)
        QCOMPARE(name->text(), file + mark);
    else
        QCOMPARE(name->toolTip(), file + mark);
}

void TestTextsFaults::templateEditorShowsItsTextsWhole_data()
{
    QTest::addColumn<bool>("renaming");
    QTest::addColumn<bool>("minimum");
    QTest::newRow("editing, default size") << false << false;
    QTest::newRow("editing, minimum size") << false << true;
    QTest::newRow("renaming, default size") << true << false;
    QTest::newRow("renaming, minimum size") << true << true;
}

void TestTextsFaults::templateEditorShowsItsTextsWhole()
{
    QFETCH(bool, renaming);
    QFETCH(bool, minimum);
    // A subject longer than the table's column, as only a template file can hold it.
    const QString name = QStringLiteral("Lungo");
    // The folder may not exist yet, and the template file is written straight into it.
    QDir().mkpath(SettingsManager::localTemplateDir());
    QVERIFY(TemplatesManager::writeSubjects(TemplatesManager::templateFile(name), {long_subject}));
    TemplatesManager::addTemplate(name, false);
    TemplateDialog editor;
    editor.setEditingMode(name);
    // The editor has been filled by now. File and map entry go before the checks that can leave
    // the function early, so a failure does not leave the template behind for other tests.
    QVERIFY(QFile::remove(TemplatesManager::templateFile(name)));
    TemplatesManager::templateMap.remove(name);
    // Has to come before show(), as a window already visible does not take a new modality until it
    // is hidden and shown again.
    editor.setWindowModality(Qt::NonModal);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto* table = editor.findChild<QTableWidget*>("tableWidget");
    QCOMPARE(table->rowCount(), 1);
    // Setting the check state from code does not send the table's clicked signal, so its slot is
    // called by name with the index of the row. The call is direct and has finished before the
    // button is pressed.
    if (renaming) {
        table->item(0, 0)->setCheckState(Qt::Checked);
        QMetaObject::invokeMethod(&editor, "on_tableWidget_clicked", Q_ARG(QModelIndex, table->model()->index(0, 0)));
        editor.findChild<QPushButton*>("pushButton_5")->click();
        QCOMPARE(editor.findChild<QPushButton*>("pushButton_6")->text(), QString("Annulla rinomina"));
    }
    // Asked for after the switch to renaming, so that the smallest size is worked out with the
    // button texts of that mode.
    if (minimum)
        editor.resize(editor.minimumSizeHint());
    QApplication::processEvents();
    const QStringList faults = text_faults(&editor);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
    // Without this the tooltip would be checked on a name that might not need one.
    QVERIFY(table->fontMetrics().horizontalAdvance(long_subject) > table->columnWidth(0));
    QCOMPARE(table->item(0, 0)->toolTip(), long_subject);
}

void TestTextsFaults::chartTitleKeepsClearOfControls_data()
{
    QTest::addColumn<QString>("subject");
    // 0 leaves the chart as it opens, 1 chooses the second entry of the chart type box, 2 presses
    // the button for averages. The short name is tried only with 0.
    QTest::addColumn<int>("chart");
    QTest::addColumn<bool>("minimum");
    for (bool minimum : {false, true}) {
        const char* size = minimum ? "minimum size" : "default size";
        QTest::addRow("short name, marks, %s", size) << "Chimica" << 0 << minimum;
        QTest::addRow("long name, marks, %s", size) << long_subject << 0 << minimum;
        QTest::addRow("long name, written marks, %s", size) << long_subject << 1 << minimum;
        QTest::addRow("long name, averages, %s", size) << long_subject << 2 << minimum;
    }
}

void TestTextsFaults::chartTitleKeepsClearOfControls()
{
    QFETCH(QString, subject);
    QFETCH(int, chart);
    QFETCH(bool, minimum);
    auto window = shownWindow("Giulia Bianchi", "Liceo Scientifico - Triennio", minimum);
    QVERIFY(window);
    // The subjects' tabs come one place after their position in the document: "Chimica", subject
    // 0, is at tab 1 and the long name at tab 2. The comparison of names below confirms the
    // choice.
    window->tabWidget->setCurrentIndex(subject == long_subject ? 2 : 1);
    SubjectWidget* page = window->subjectWidget;
    QVERIFY(page->isVisible());
    QCOMPARE(page->currentSubject()->name(), subject);
    if (chart == 1)
        page->chartTypeBox->setCurrentIndex(1);
    if (chart == 2)
        page->avgChartButton->setChecked(true);
    // Replots at once instead of leaving it queued, so the title's text and rectangle belong to
    // the chart just chosen.
    Plot* plot = page->subjectPlot;
    plot->replot(QCustomPlot::rpImmediateRefresh);
    QApplication::processEvents();

    // The title is expected in the top left cell of the plot's layout; anything else there gives
    // null and ends the test.
    auto* title = qobject_cast<QCPTextElement*>(plot->plotLayout()->element(0, 0));
    QVERIFY(title);
    const QString shown = title->text();
    const QString wholeTitle = plot->getTitle();
    QVERIFY2(wholeTitle.endsWith(subject), qPrintable(wholeTitle));
    const int advance = QFontMetrics(title->font()).horizontalAdvance(shown);
    QVERIFY2(advance <= title->rect().width(), qPrintable(shown));
    // The title's element can be much wider than its text, so only the text's own box, taken as
    // centred, is held against the controls. In an element over columns 0 to 599, an advance of
    // 200 covers columns 200 to 399.
    QRect drawn(0, 0, advance, QFontMetrics(title->font()).height());
    drawn.moveCenter(title->rect().center());
    for (QWidget* control : {static_cast<QWidget*>(page->avgChartButton), static_cast<QWidget*>(page->chartTypeBox)})
        QVERIFY2(!drawn.intersects(geometry_in(control, plot)),
                 qPrintable(QString("\"%1\" under %2").arg(shown, control->objectName())));

    // A short title has to be drawn unchanged, and the tooltip steps below do not apply to it.
    if (subject != long_subject) {
        QCOMPARE(shown, wholeTitle);
        return;
    }
    // Elided, and whole in the tooltip over it.
    QVERIFY2(shown.endsWith(ellipsis) && wholeTitle.startsWith(shown.chopped(1)), qPrintable(shown));
    // Stands in for the mouse resting on the title: the first position is in the plot, the second
    // on the screen. The tooltip belongs to the whole application, so it is waited for and then
    // hidden, to keep it from being found by the next row.
    QHelpEvent help(QEvent::ToolTip, drawn.center(), plot->mapToGlobal(drawn.center()));
    QApplication::sendEvent(plot, &help);
    QTRY_COMPARE(QToolTip::text(), wholeTitle);
    QToolTip::hideText();
}

void TestTextsFaults::wholeYearReportKeepsNamesInTheirColumn()
{
    // The order of these locals matters: they end in reverse, so the report goes before the page
    // that made it, and the page before the document it points to.
    RegxDocument document;
    fill_document(document, "Giulia Bianchi", long_school);
    GeneralWidget page;
    page.updateDocument(&document);
    std::unique_ptr<GeneralPrinter> report(page.printGeneral());
    const QList<QList<Shape>> recorded = record_report(*report);

    const QStringList faults = report_faults(recorded, report_page(*report));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
    // The report is expected to draw names in capitals, hence toUpper. It also shows that the name
    // had to be shortened, so the absence of faults above was not for want of a long text.
    QVERIFY(drawn_elided(recorded, long_subject.toUpper()));
}

void TestTextsFaults::subjectReportKeepsTextsInTheirPlaces()
{
    RegxDocument document;
    fill_document(document, "Giulia Bianchi", long_school);
    SubjectWidget page;
    // Subject 1 has the long name. With its long description the report has two texts to shorten,
    // one in the title and one in the table, and both must be found elided.
    page.updateSubject(document.subjectAt(1));
    std::unique_ptr<SubjectPrinter> report(page.printSubject());
    const QList<QList<Shape>> recorded = record_report(*report);

    const QStringList faults = report_faults(recorded, report_page(*report));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
    QVERIFY(drawn_elided(recorded, report->title()));
    QVERIFY(drawn_elided(recorded, long_description));
}

void TestTextsFaults::averagesInWordsShownWhole_data()
{
    // One subject named "Latino" is added even for 0, so 0 gives three rows in the table and 30
    // gives thirty-three.
    QTest::addColumn<int>("extraSubjects");
    QTest::addColumn<bool>("minimum");
    for (bool minimum : {false, true}) {
        const char* size = minimum ? "minimum size" : "default size";
        QTest::addRow("few subjects, %s", size) << 0 << minimum;
        // Enough rows for the table's scroll bar.
        QTest::addRow("many subjects, %s", size) << 30 << minimum;
    }
}

void TestTextsFaults::averagesInWordsShownWhole()
{
    QFETCH(int, extraSubjects);
    QFETCH(bool, minimum);
    RegxDocument source;
    fill_document(source, "Giulia Bianchi", "Liceo Scientifico - Triennio");
    // Averages of every width in words: QUATTRO, CINQUE and the rest.
    for (int i = 0; i <= extraSubjects; ++i) {
        // The same value in all three types makes the average exact: i = 0 gives 4 and "QUATTRO",
        // i = 6 gives 10, and i = 7 starts again at 4. A changed formula would also change the
        // word expected in row 2.
        source.addSubject(QStringLiteral("Latino %1").arg(i));
        Subject* added = source.subjectAt(source.subjectsCount() - 1);
        for (MarkType type : {Written, Oral, Practical})
            added->addMark(Mark(4 + i % 7, type, QDate(2023, 10, 2), QStringLiteral("Verifica")));
    }
    auto window = shown_window_of(source, environment->path("parole.regx"));
    QVERIFY(window);
    if (minimum)
        window->resize(window->minimumSize());
    window->generalWidget->findChild<QCheckBox*>("roundAvgBox")->setChecked(true);
    window->generalWidget->findChild<QCheckBox*>("wordAvgBox")->setChecked(true);
    QApplication::processEvents();

    auto* table = window->generalWidget->findChild<QTableWidget*>("subjectsTable");
    QVERIFY(table && table->isVisible());
    QCOMPARE(table->item(2, 1)->text(), QString("QUATTRO"));
    QStringList cut;
    for (int row = 0; row < table->rowCount(); ++row) {
        // Starts at 1 because the names in column 0 may be elided and are judged by themselves
        // further down.
        for (int column = 1; column < table->columnCount(); ++column) {
            const QTableWidgetItem* item = table->item(row, column);
            const int needed = QFontMetrics(item->font()).horizontalAdvance(item->text()) + 6;
            if (needed > table->visualItemRect(item).width())
                cut << QString("%1 in column %2").arg(item->text()).arg(column);
        }
    }
    // The headers and every name shorter than the column's usual width are whole too; only a
    // longer name is elided, with its tooltip.
    const QHeaderView* header = table->horizontalHeader();
    // The style leaves this margin on either side of a header's text, so it is counted twice.
    const int headerMargin = 2 * table->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int column = 0; column < table->columnCount(); ++column) {
        const QString text = table->horizontalHeaderItem(column)->text();
        if (header->fontMetrics().horizontalAdvance(text) + headerMargin > header->sectionSize(column))
            cut << QString("header %1").arg(text);
    }
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* name = table->item(row, 0);
        const int needed = table->fontMetrics().horizontalAdvance(name->text()) + 6;
        // Only the long subject is let off. A name such as "Latino 30" must fit, even when the
        // averages in words take more room.
        if (name->text() != long_subject && needed > table->columnWidth(0))
            cut << name->text();
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
    QCOMPARE(table->item(1, 0)->toolTip(), long_subject);
    // What does not fit beside the names is reached by scrolling.
    QScrollBar* scroll = table->horizontalScrollBar();
    // Scrolls to the far right before measuring, since visualItemRect is relative to the visible
    // part and shifts with the bar. The last column must then lie inside the viewport on both
    // sides.
    scroll->setValue(scroll->maximum());
    const QRect media = table->visualItemRect(table->item(0, table->columnCount() - 1));
    const int viewport = table->viewport()->width();
    QVERIFY2(media.left() >= 0 && media.right() < viewport,
             qPrintable(QString("Media at %1..%2 of %3").arg(media.left()).arg(media.right()).arg(viewport)));
    // In digits the table fits its width again, the names at their usual width.
    window->generalWidget->findChild<QCheckBox*>("wordAvgBox")->setChecked(false);
    QApplication::processEvents();
    // A maximum of 0 means that there is nothing left to scroll, and the names must be back at
    // exactly 130 pixels.
    QCOMPARE(scroll->maximum(), 0);
    QCOMPARE(table->columnWidth(0), 130);
}

void TestTextsFaults::largeCountsShownWhole_data()
{
    QTest::addColumn<int>("marks");
    QTest::newRow("a hundred") << 100;
    QTest::newRow("thousands") << 5513;
}

void TestTextsFaults::largeCountsShownWhole()
{
    QFETCH(int, marks);
    RegxDocument document;
    fill_document(document, "Giulia Bianchi", "Liceo Scientifico - Triennio");
    // "Chimica" already has nine marks. The loop adds a 5 for even i and a 7 for odd i: 100 gives
    // fifty of each, 5513 gives 2757 fives and 2756 sevens, so both counts reach four digits.
    Subject* subject = document.subjectAt(0);
    for (int i = 0; i < marks; ++i)
        subject->addMark(Mark(i % 2 ? 7 : 5, Written, QDate(2023, 10, 2), QString()));
    SubjectWidget page;
    page.updateSubject(subject);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QApplication::processEvents();

    // toInt gives 0 for a text that is not a plain number, so an elided count fails here too.
    QCOMPARE(page.goodMarks_lbl->text().toInt(), subject->goodMarksCount(7, 3));
    QCOMPARE(page.badMarks_lbl->text().toInt(), subject->poorMarksCount(7, 3));
    QStringList faults;
    for (QWidget* box : {static_cast<QWidget*>(page.groupBox_2), static_cast<QWidget*>(page.groupBox_3)})
        faults << text_faults(box);
    // The boxes keep clear of one another and of the mark editor beside them.
    const QList<QWidget*> row{page.groupBox_2, page.groupBox_3, page.markWidget, page.avgPlot};
    for (int i = 0; i < row.size(); ++i)
        for (int j = i + 1; j < row.size(); ++j)
            if (row[i]->geometry().intersects(row[j]->geometry()))
                faults << QString("%1 over %2").arg(row[i]->objectName(), row[j]->objectName());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
}

// The free rows under a button are the dialog's height less bottom() less 1, as bottom() is the
// button's last row. In a dialog 200 high, a button from 160 with height 25 ends at 184 and leaves
// 15, which must not be less than the distance of "label_2" from the top.
void TestTextsFaults::teacherTypeHelpKeepsClearOfTheButtons()
{
    ProfDialog dialog;
    dialog.setWindowModality(Qt::NonModal);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QApplication::processEvents();
    QStringList faults = text_faults(&dialog);
    auto* help = dialog.findChild<QLabel*>("label");
    // label_fault passes over wrapped labels, so this one is checked by height: the lines it needs
    // at its present width must fit into its contents.
    QVERIFY(help->wordWrap());
    if (help->heightForWidth(help->contentsRect().width()) > help->contentsRect().height())
        faults << "the help is cut";
    // The buttons keep a margin from the bottom edge, as the texts do from the top.
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (dialog.height() - button->geometry().bottom() - 1 < dialog.findChild<QLabel*>("label_2")->y())
            faults << button->text() + " on the bottom edge";
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
}

void TestTextsFaults::exampleChartTitleWholeOnFirstShow()
{
    OptionsDialog dialog;
    dialog.setWindowModality(Qt::NonModal);
    auto* plot = dialog.findChild<Plot*>("optionsPlot");
    auto* title = qobject_cast<QCPTextElement*>(plot->plotLayout()->element(0, 0));
    QVERIFY(title);
    // What each replot draws, as the chart is first shown.
    QStringList drawn;
    // Connected before show() so that the very first drawing is recorded. The list is taken by
    // reference and fills while events are handled.
    connect(plot, &QCustomPlot::afterReplot, this, [&drawn, title] { drawn << title->text(); });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Row 2 of the list brings up the page with the chart; until then the plot is not visible.
    dialog.findChild<QListWidget*>("listWidget")->setCurrentRow(2);
    QApplication::processEvents();
    QVERIFY(plot->isVisible());
    QVERIFY(!drawn.isEmpty());
    // Only the last drawing is compared, the one left on screen once the events are worked off.
    QCOMPARE(drawn.last(), QString("Grafico di Esempio"));
    QVERIFY(QFontMetrics(title->font()).horizontalAdvance(drawn.last()) <= title->rect().width());
}

WINDOW_TEST_MAIN(TestTextsFaults)
#include "tst_texts_faults.moc"
