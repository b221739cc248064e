// Widget helpers and charts: selected rows, average colours, the tool bar's size signal, the
// average box and the chart's style and tooltip.

#include "avgplot.h"
#include "guiutil.h"
#include "owner.h"
#include "ownerwidget.h"
#include "plot.h"
#include "qexttoolbar.h"
#include "settingsmanager.h"
#include "viewtestsupport.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

// Tests of small helpers and single widgets, each built on its own without a main window. Many
// expected values come from the global settings, which some tests change, so init restores the
// defaults before each test and data row. The expected colours, texts and sizes are exact, so a
// change to a default or to a label's markup has to be made here as well.
class TestWidgetHelpers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void rowSelectedCount();
    void colorAvg_data();
    void colorAvg();
    void colorAvgIsACopy();
    void toolBarReportsItsSize();

    void averageBox_data();
    void averageBox();

    void ownerSummary();
    void ownerValuesShownWhole_data();
    void ownerValuesShownWhole();

    void chartStyleFollowsOptions();
    void tooltipShowsTheNearPoint();
    void tooltipHeadingOffTheMonths();

private:
    std::unique_ptr<ViewTestEnvironment> environment;
};

void TestWidgetHelpers::initTestCase()
{
    environment = std::make_unique<ViewTestEnvironment>();
}

void TestWidgetHelpers::init()
{
    SettingsManager::restoreDefaults();
}

void TestWidgetHelpers::rowSelectedCount()
{
    QCOMPARE(GuiUtil::rowSelectedCount(nullptr), 0);
    QTableWidget table(4, 3);
    // This mode allows several rows to be selected together.
    table.setSelectionMode(QAbstractItemView::MultiSelection);
    QCOMPARE(GuiUtil::rowSelectedCount(&table), 0);

    // A row counts only when every column of it is selected.
    table.setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 1), true);
    // Row 0 has two of its three columns selected, so it does not count. It stays selected in the
    // next step, where only rows 1 and 2 are complete and the result is 2.
    QCOMPARE(GuiUtil::rowSelectedCount(&table), 0);
    table.setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 2), true);
    QCOMPARE(GuiUtil::rowSelectedCount(&table), 2);
}

void TestWidgetHelpers::colorAvg_data()
{
    QTest::addColumn<double>("average");
    QTest::addColumn<bool>("failing");
    QTest::newRow("just below 6") << 5.99 << true;
    QTest::newRow("exactly 6") << 6.0 << false;
    // -1 stands for no marks and takes the failing colour, as it is below 6. Comparisons with NaN
    // are false, so NaN is not below 6 and takes the passing colour.
    QTest::newRow("no marks") << -1.0 << true;
    QTest::newRow("not a number") << std::nan("") << false;
}

void TestWidgetHelpers::colorAvg()
{
    QFETCH(double, average);
    QFETCH(bool, failing);
    QCOMPARE(GuiUtil::colorAvg(average), failing ? settings::insuffcolor : settings::suffcolor);
}

void TestWidgetHelpers::colorAvgIsACopy()
{
    // Taken before the setting changes: it must keep the default red, while the next call has to
    // read the new colour.
    const QColor before = GuiUtil::colorAvg(3);
    settings::insuffcolor = QColor("#123456");
    QCOMPARE(before, QColor("#FF0000"));
    QCOMPARE(GuiUtil::colorAvg(3), QColor("#123456"));
}

void TestWidgetHelpers::toolBarReportsItsSize()
{
    QExtToolBar toolBar;
    toolBar.setIconSize(QSize(24, 24));
    toolBar.addAction(QIcon(":/icons/default/48x48/document-new.png"), "Crea");
    toolBar.setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolBar.show();
    // The spy starts after show, so signals from the first layout are not recorded. The resize may
    // still give more than one signal; the last must carry the full new size.
    QSignalSpy spy(&toolBar, &QExtToolBar::sizeChanged);
    toolBar.resize(300, 70);
    QVERIFY(spy.count() >= 1);
    QCOMPARE(spy.last().at(0).toSize(), QSize(300, 70));
}

void TestWidgetHelpers::averageBox_data()
{
    QTest::addColumn<double>("average");
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("picture");
    // The colour and picture change at 0, 5 and 6, and 4.99 is still red. Zero has the red picture
    // of a failing average but, like no marks, the text "NaN". Other values show two decimals.
    QTest::newRow("no marks") << -1.0 << "#C4C4C4" << "NaN" << "thermo-gray.png";
    QTest::newRow("zero") << 0.0 << "#FF0000" << "NaN" << "thermo-red.png";
    QTest::newRow("failing") << 4.99 << "#FF0000" << "4.99" << "thermo-red.png";
    QTest::newRow("nearly") << 5.0 << "#E68516" << "5.00" << "thermo-yellow.png";
    QTest::newRow("passing") << 6.0 << "#00AA00" << "6.00" << "thermo-green.png";
}

void TestWidgetHelpers::averageBox()
{
    QFETCH(double, average);
    QFETCH(QString, color);
    QFETCH(QString, value);
    QFETCH(QString, picture);
    AvgPlot box;
    // A new box has no picture until its first update.
    QVERIFY(box.thermometerLabel->pixmap(Qt::ReturnByValue).isNull());
    box.updateAverage(average);
    QCOMPARE(box.averageLabel->text(),
             QString("<p align=\"center\" style=\"color:%1;font-size:10pt;font-weight:600;\">Media<br/>%2</p>")
                 .arg(color, value));
    const QImage expected = QPixmap(":/icons/default/48x48/" + picture).toImage();
    // If the picture were missing from the resources, both images could be null and compare as
    // equal, so the expected one is checked first.
    QVERIFY(!expected.isNull());
    QCOMPARE(box.thermometerLabel->pixmap(Qt::ReturnByValue).toImage(), expected);
}

void TestWidgetHelpers::ownerSummary()
{
    OwnerWidget box;
    Owner owner;
    owner.surname("Rossi");
    owner.year(4);
    box.updateOwner(&owner);
    // The space between name and surname stays even when the name is empty.
    QCOMPARE(box.nameText(), QString(" Rossi"));
    QCOMPARE(box.schoolText(), QString());
    QCOMPARE(box.yearText(), QString("4°"));

    owner.name("Anna");
    owner.school("Liceo Volta");
    box.updateOwner(&owner);
    QCOMPARE(box.nameText(), QString("Anna Rossi"));
    QCOMPARE(box.schoolText(), QString("Liceo Volta"));

    // A null owner clears the values from the update before, while the fixed caption "Nome:"
    // stays.
    box.updateOwner(nullptr);
    QCOMPARE(box.nameText(), QString());
    QCOMPARE(box.yearText(), QString());
    QCOMPARE(box.findChild<QLabel*>("label_2")->text(), QString("Nome:"));
}

void TestWidgetHelpers::ownerValuesShownWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("school");
    QTest::newRow("longest built-in school") << "Anna" << "Liceo Scientifico - Triennio";
    QTest::newRow("long name, short school") << "Anna Maria Francesca" << "Liceo";
}

// At the size the whole-year page gives it, the box shows the name, the school and the year whole.
void TestWidgetHelpers::ownerValuesShownWhole()
{
    QFETCH(QString, name);
    QFETCH(QString, school);
    OwnerWidget box;
    // The width is fixed, so a long name and a long school compete for the same 355 pixels; the
    // two data rows make each of them the long one in turn.
    box.resize(355, 36);
    Owner owner;
    owner.name(name);
    owner.school(school);
    owner.year(3);
    box.updateOwner(&owner);
    box.show();
    QApplication::processEvents();
    for (const char* value : { "nameLabel", "schoolLabel", "yearLabel" }) {
        const QLabel* label = box.findChild<QLabel*>(value);
        // A label cuts plain text that is wider than itself without any sign, so its width is
        // compared with its hint.
        QVERIFY2(label->width() >= label->sizeHint().width(),
                 qPrintable(QString("%1 \"%2\" has %3 of %4 pixels")
                                .arg(value, label->text()).arg(label->width()).arg(label->sizeHint().width())));
    }
}

void TestWidgetHelpers::chartStyleFollowsOptions()
{
    Plot plot;
    QCPGraph* graph = plot.addGraph();
    // The graph has its style as soon as addGraph returns, with no call to updateStyle.
    QCOMPARE(graph->pen().color(), settings::chartcolor);
    QCOMPARE(graph->pen().width(), 2);
    QCOMPARE(graph->brush().color().alpha(), 150);
    QCOMPARE(graph->scatterStyle().shape(), QCPScatterStyle::ssDisc);

    settings::showarea = false;
    settings::chartcolor = QColor("#112233");
    // Applies the changed settings to the graph that already exists and to the tooltip's border.
    plot.updateStyle();
    QCOMPARE(graph->brush().style(), Qt::NoBrush);
    QCOMPARE(graph->pen().color(), QColor("#112233"));
    auto* tip = plot.findChild<QLabel*>();
    QVERIFY(tip);
    QCOMPARE(tip->styleSheet(), QString("border: 3px solid #112233;"));
}

namespace {
// Sends the event through the plot's normal event handling, and has returned from it before the
// caller looks at the tooltip.
void moveMouse(Plot& plot, const QPointF& position)
{
    QMouseEvent move(QEvent::MouseMove, position, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&plot, &move);
}
} // namespace

void TestWidgetHelpers::tooltipShowsTheNearPoint()
{
    Plot plot;
    plot.resize(355, 307);
    plot.setTipTitle("Media di ");
    // School months have the keys 0 to 9; the range leaves half a month free on each side.
    plot.xAxis->setRange(-0.5, 9.5);
    QCPGraph* graph = plot.addGraph();
    graph->addData(2, 7.5);
    graph->addData(9, 6);
    plot.show();
    // Lays out the axes, so that coordToPixel below works with the final size.
    plot.replot();
    auto* tip = plot.findChild<QLabel*>();

    // Two pixels across and one down from the point: near it is enough. Key 2 is November,
    // counting from September as 0.
    const QPointF near(plot.xAxis->coordToPixel(2) + 2, plot.yAxis->coordToPixel(7.5) + 1);
    moveMouse(plot, near);
    QVERIFY(tip->isVisible());
    QVERIFY(tip->text().contains("Media di Novembre"));
    QVERIFY(tip->text().contains(">7.50</p>"));

    // Far from every plottable the tooltip stays as it is; on the line between points it goes.
    moveMouse(plot, QPointF(plot.xAxis->coordToPixel(2), plot.yAxis->coordToPixel(1)));
    QVERIFY(tip->isVisible());
    // The middle of the line from (2, 7.5) to (9, 6): (2 + 9) / 2 = 5.5 and (7.5 + 6) / 2 = 6.75.
    // The mouse is on the graph but far from both points.
    moveMouse(plot, QPointF(plot.xAxis->coordToPixel(5.5), plot.yAxis->coordToPixel(6.75)));
    QVERIFY(!tip->isVisible());

    // Near the right edge the tooltip moves left so that it stays inside the plot.
    moveMouse(plot, QPointF(plot.xAxis->coordToPixel(9), plot.yAxis->coordToPixel(6)));
    QVERIFY(tip->isVisible());
    QVERIFY(tip->geometry().right() < plot.width());
}

void TestWidgetHelpers::tooltipHeadingOffTheMonths()
{
    QCOMPARE(Plot::monthHeading(0), QString("Settembre"));
    // A key between months still gives a heading: 9.4 counts as 9, June. Keys outside September to
    // June, such as 10 and -1, give an empty one.
    QCOMPARE(Plot::monthHeading(9.4), QString("Giugno"));
    QCOMPARE(Plot::monthHeading(10), QString());
    QCOMPARE(Plot::monthHeading(-1), QString());
}

// The .moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestWidgetHelpers)
#include "tst_widgethelpers.moc"
