#ifndef PLOT_H
#define PLOT_H

#include <qcustomplot.h>

#include <QVector>

class QLabel;

// Line chart of values from 0 to 10 with a title and a tooltip that follows the points.
class Plot : public QCustomPlot
{
    Q_OBJECT

public:
    explicit Plot(QWidget* parent = nullptr);

    QCPGraph* addGraph();
    void updateStyle(QCPGraph* graph = nullptr);
    void setTitle(const QString& text);
    // The whole title, also where the chart shows it elided.
    QString getTitle() const;
    // Keeps the title clear of controls laid over the chart's top corners: it stays centred
    // with that many pixels free on either side, elided with "…" where it is longer.
    void setTitleInset(int inset);
    void setTipTitle(const QString& text);
    // The calendar month (1 to 12) of each point, indexed by key, for charts whose keys are
    // not school months; empty: the key is the school month (0 September .. 9 June).
    void setPointMonths(const QVector<int>& calendarMonths);

    // The tooltip's heading for a point key: a school month, or nothing off the month range.
    static QString monthHeading(double key);
    static QString calendarMonthName(int month);

public slots:
    void plotMouseMove(QMouseEvent* event);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The tooltip belongs to the point under the mouse: it goes with the mouse and the chart.
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void styleTipLabel();
    void fitTitle();
    QString tipHeading(double key) const;

    QLabel* tipLabel;
    QCPTextElement* plotTitle;
    QString tipTitle;
    QString wholeTitle;
    int titleInset = 0;
    QPen graphPen;
    QVector<int> pointMonths;
};

#endif // PLOT_H
