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
    QString getTitle() const;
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
    // The tooltip belongs to the point under the mouse: it goes with the mouse and the chart.
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void styleTipLabel();
    QString tipHeading(double key) const;

    QLabel* tipLabel;
    QCPTextElement* plotTitle;
    QString tipTitle;
    QPen graphPen;
    QVector<int> pointMonths;
};

#endif // PLOT_H
