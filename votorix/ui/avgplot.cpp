/*
 * Turns an average into a band number and uses that number to pick both the thermometer picture
 * and the text colour, so the two change at the same thresholds.
 */
#include "avgplot.h"

#include <QPixmap>

namespace {
// Both arrays are indexed by the result of band(), so each needs one entry for every value from 0
// to 3, in that order.
const char* const bandColors[] = {"#C4C4C4", "#FF0000", "#E68516", "#00AA00"};
const char* const bandPictures[] = {"thermo-gray.png", "thermo-red.png", "thermo-yellow.png",
                                    "thermo-green.png"};
const char* const pictureTemplate = ":/icons/default/48x48/%1";
const char* const textTemplate =
    "<p align=\"center\" style=\"color:%1;font-size:10pt;font-weight:600;\">Media<br/>%2</p>";
} // namespace

AvgPlot::AvgPlot(QWidget* parent)
    : QGroupBox(parent)
{
    setupUi(this);
}

int AvgPlot::band(double average)
{
    // Each upper bound is exclusive: 5.99 gives 2, 6.0 gives 3. NaN fails all three comparisons
    // and so reaches the last return.
    if (average < 0)
        return 0;
    if (average < 5)
        return 1;
    if (average < 6)
        return 2;
    return 3;
}

QString AvgPlot::averageText(double average)
{
    const int b = band(average);
    const QString value = average > 0 ? QString::number(average, 'f', 2) : QString("NaN");
    return QString(textTemplate).arg(bandColors[b], value);
}

void AvgPlot::updateAverage(double average)
{
    const int b = band(average);
    thermometerLabel->setPixmap(QPixmap(QString(pictureTemplate).arg(bandPictures[b])));
    averageLabel->setText(averageText(average));
}
