#ifndef PLOTPAINTER_H
#define PLOTPAINTER_H

#include "ipainter.h"

class Plot;

// A chart drawn as a picture, scaled up for the printer.
class PlotPainter : public IPainter
{
public:
    explicit PlotPainter(Plot* plot);

    void paint(QPainter& painter, const QPoint& corner) override;

    int scale() const;
    void setScale(int scale);
    int width() const;
    int height() const;
    // The size that the next paint draws at the current scale.
    int scaledWidth() const;
    int scaledHeight() const;
    const Plot* chart() const;

private:
    Plot* plot;
    double scaleFactor;
    int drawnWidth;
    int drawnHeight;
};

#endif // PLOTPAINTER_H
