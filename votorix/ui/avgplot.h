#ifndef AVGPLOT_H
#define AVGPLOT_H

#include "ui_avgplot.h"

#include <QGroupBox>

// The average box: a thermometer and the average, coloured by how good it is.
class AvgPlot : public QGroupBox, public Ui::AvgPlot
{
    Q_OBJECT

public:
    explicit AvgPlot(QWidget* parent = nullptr);

    void updateAverage(double average);

    // 0 no marks, 1 below 5, 2 from 5 to below 6, 3 from 6 (NaN too).
    static int band(double average);
    static QString averageText(double average);
};

#endif // AVGPLOT_H
