#ifndef PLOT_H
#define PLOT_H

#include <qcustomplot.h>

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

    // The tooltip's heading for a point key: a school month, or nothing off the month range.
    static QString monthHeading(double key);

public slots:
    void plotMouseMove(QMouseEvent* event);

private:
    void styleTipLabel();

    QLabel* tipLabel;
    QCPTextElement* plotTitle;
    QString tipTitle;
    QPen graphPen;
};

#endif // PLOT_H
