/*
 * Draws a line chart with a title cut to the free width and a label that shows month and value of
 * the point under the mouse. The whole title and its inset are stored, so fitTitle can cut it
 * afresh at each resize. plotMouseMove looks for the point and asks tipHeading for its month,
 * which depends on whether setPointMonths has supplied a list. The chart colour is read from the
 * settings again whenever updateStyle runs.
 */
#include "plot.h"

#include "plots.h"
#include "settingsmanager.h"

#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QToolTip>

#include <cmath>

Plot::Plot(QWidget* parent)
    : QCustomPlot(parent)
    , tipLabel(new QLabel(this))
    , plotTitle(new QCPTextElement(this, QString(), QFont("sans", 12, QFont::Normal)))
    , graphPen(settings::chartcolor)
{
    plotTitle->setTextColor(QColor("#3E576F"));
    // One line: a wrapped title would run under the controls and the axis.
    plotTitle->setTextFlags(Qt::AlignCenter);
    // The axes sit in row 0 by default; inserting a row there moves them down and makes room for
    // the title.
    plotLayout()->insertRow(0);
    plotLayout()->addElement(0, 0, plotTitle);

    graphPen.setCapStyle(Qt::RoundCap);
    graphPen.setWidth(2);

    setBackground(QBrush(Qt::transparent));
    setStyleSheet("QCustomPlot{ background-color: transparent; } QLabel{ padding:3px; "
                  "background: rgba(255, 255, 255, 192); border-radius: 6px; }");
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);

    QSharedPointer<QCPAxisTickerFixed> yTicker(new QCPAxisTickerFixed);
    yTicker->setTickStep(1.0);
    // Keeps the step at exactly 1 whatever the chart's height, so the ticks stay on whole marks.
    yTicker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    yAxis->setTicker(yTicker);
    yAxis->setTickLength(2, 2);
    yAxis->setTickPen(QPen(Qt::gray));
    // The extra half above 10 keeps the disc and line of a top mark from being cut off at the
    // edge.
    yAxis->setRange(0, 10.5);
    yAxis->setSubTicks(false);
    yAxis->setBasePen(QPen(QBrush(), 0.5));
    yAxis->setTickLabelColor(QColor("#666666"));

    const QColor axisGray("#666666");
    xAxis->setTickLabelColor(axisGray);
    xAxis->setTickPen(QPen(axisGray));
    xAxis->setBasePen(QPen(axisGray));

    connect(this, SIGNAL(mouseMove(QMouseEvent*)), this, SLOT(plotMouseMove(QMouseEvent*)));

    tipLabel->move(0, 0);
    tipLabel->hide();
    styleTipLabel();
    // Mouse events pass through the label to the chart, so the tip does not come between the
    // pointer and the points.
    tipLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Hides the base method, which is not virtual: a graph added through a QCustomPlot pointer does
// not get this style.
QCPGraph* Plot::addGraph()
{
    QCPGraph* graph = QCustomPlot::addGraph();
    updateStyle(graph);
    return graph;
}

// Without an argument this styles the first graph only, and does nothing if there is none. It does
// not replot, so a new colour shows at the next replot.
void Plot::updateStyle(QCPGraph* graph)
{
    if (!graph) {
        if (graphCount() == 0)
            return;
        graph = QCustomPlot::graph(0);
    }
    graph->setAntialiased(true);
    graph->setAntialiasedFill(true);
    graph->setAntialiasedScatters(true);
    styleTipLabel();
    graphPen.setColor(settings::chartcolor);
    graph->setPen(graphPen);
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 6));
    if (settings::showarea) {
        QColor area = settings::chartcolor;
        area.setAlpha(150);
        graph->setBrush(QBrush(area));
    } else {
        graph->setBrush(Qt::NoBrush);
    }
}

void Plot::setTitle(const QString& text)
{
    wholeTitle = text;
    fitTitle();
    plotTitle->setAntialiased(true);
}

QString Plot::getTitle() const
{
    return wholeTitle;
}

void Plot::setTitleInset(int inset)
{
    titleInset = qMax(0, inset);
    fitTitle();
}

// The inset counts twice because the title is centred: a width of 400 with an inset of 50 and
// margins of 5 on each side leaves 290 pixels.
void Plot::fitTitle()
{
    const QMargins margins = plotTitle->margins();
    const int room = width() - 2 * titleInset - margins.left() - margins.right();
    plotTitle->setText(QFontMetrics(plotTitle->font()).elidedText(wholeTitle, Qt::ElideRight, qMax(0, room)));
}

void Plot::resizeEvent(QResizeEvent* event)
{
    // The title first: the chart's own handling replots at once where immediate refresh is
    // asked for, and would draw the title fitted to the old width.
    fitTitle();
    QCustomPlot::resizeEvent(event);
}

bool Plot::event(QEvent* event)
{
    // An elided title shows itself whole in a tooltip.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QRect title = plotTitle->outerRect();
        if (plotTitle->text() != wholeTitle && title.contains(help->pos())) {
            QToolTip::showText(help->globalPos(), wholeTitle, this, title);
            return true;
        }
    }
    return QCustomPlot::event(event);
}

void Plot::setTipTitle(const QString& text)
{
    tipTitle = text;
}

QString Plot::monthHeading(double key)
{
    const int index = static_cast<int>(key);
    // The sign is tested on the key itself, since the cast cuts towards zero and would turn -0.5
    // into a valid index 0.
    if (key < 0 || index >= plots::fullMonths.size())
        return QString();
    return plots::fullMonths.at(index);
}

QString Plot::calendarMonthName(int month)
{
    // The school year's months by their names; July and August, rare as they are, too.
    const int schoolPosition = (month + 3) % 12;
    // September (9) gives position 0, January (1) gives 4 and June (6) gives 9. July gives 10, and
    // a position past the list's end takes its name from the locale.
    if (schoolPosition < plots::fullMonths.size())
        return plots::fullMonths.at(schoolPosition);
    // The locale writes Italian months in lower case, so the first letter is raised to match:
    // "luglio" becomes "Luglio".
    const QString name = QLocale(QLocale::Italian).standaloneMonthName(month);
    return name.left(1).toUpper() + name.mid(1);
}

void Plot::setPointMonths(const QVector<int>& calendarMonths)
{
    pointMonths = calendarMonths;
}

// With months 3, 4 and 5 set, key 1 is headed as April; with no list the key itself is the school
// month.
QString Plot::tipHeading(double key) const
{
    if (pointMonths.isEmpty())
        return monthHeading(key);
    const int index = static_cast<int>(key);
    if (key < 0 || index >= pointMonths.size())
        return QString();
    return calendarMonthName(pointMonths.at(index));
}

void Plot::leaveEvent(QEvent* event)
{
    tipLabel->hide();
    QCustomPlot::leaveEvent(event);
}

void Plot::hideEvent(QHideEvent* event)
{
    tipLabel->hide();
    QCustomPlot::hideEvent(event);
}

void Plot::plotMouseMove(QMouseEvent* event)
{
    QCPAbstractPlottable* plottable = plottableAt(event->pos(), false);
    if (!plottable)
        return;

    // Three pixels expressed in axis units at the current scale. The absolute value is needed
    // because pixel rows grow downwards while the values grow upwards.
    const double dx = std::abs(xAxis->pixelToCoord(0) - xAxis->pixelToCoord(3));
    const double dy = std::abs(yAxis->pixelToCoord(0) - yAxis->pixelToCoord(3));
    const double x = xAxis->pixelToCoord(event->pos().x());
    const double y = yAxis->pixelToCoord(event->pos().y());

    auto* graph = qobject_cast<QCPGraph*>(plottable);
    if (!graph)
        return;

    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
        const double k = it->key;
        const double v = it->value;
        // A point is hit within three pixels on both axes; where such boxes overlap, the first in
        // key order wins.
        if (k - dx <= x && x <= k + dx && v - dy <= y && y <= v + dy) {
            tipLabel->show();
            tipLabel->setText(QString("<h3 style=\"margin-bottom:-20px;\">%1%2</h3>"
                                      "<p style=\"position:relative;font-size:11pt;"
                                      "margin-top:-20px;\">%3</p>")
                                  .arg(tipTitle, tipHeading(k), QString::number(v, 'f', 2)));
            // The label must take its new size before its width is used. In a chart 400 wide, a
            // tip of 120 for a point at 350 would start at 353 and end at 473, so it is moved left
            // to 280.
            tipLabel->adjustSize();
            int left = static_cast<int>(xAxis->coordToPixel(k) + 3);
            if (tipLabel->width() + left > width())
                left = width() - tipLabel->width();
            tipLabel->move(left, static_cast<int>(yAxis->coordToPixel(v) + 3));
            return;
        }
    }
    tipLabel->hide();
}

// Also called from updateStyle, so that the tip's frame follows a changed chart colour.
void Plot::styleTipLabel()
{
    tipLabel->setStyleSheet("border: 3px solid " + settings::chartcolor.name() + ";");
}
