/*
 * Renders a chart to a pixmap at an adjustable factor and draws it at a given corner. The scaled
 * sizes can be asked for before painting, for layout, while width and height tell the size of the
 * last picture drawn, or the chart's own until then.
 */
#include "plotpainter.h"

#include "plot.h"

#include <QPainter>
#include <QPixmap>

PlotPainter::PlotPainter(Plot* plot)
    : plot(plot)
    , scaleFactor(1.0)
    , drawnWidth(plot ? plot->width() : 0)
    , drawnHeight(plot ? plot->height() : 0)
{
}

void PlotPainter::paint(QPainter& painter, const QPoint& corner)
{
    if (!plot)
        return;
    const QPixmap picture = plot->toPixmap(plot->width(), plot->height(), scaleFactor);
    painter.drawPixmap(corner, picture);
    drawnWidth = picture.width();
    drawnHeight = picture.height();
}

int PlotPainter::scale() const
{
    return static_cast<int>(scaleFactor);
}

void PlotPainter::setScale(int scale)
{
    scaleFactor = scale;
}

int PlotPainter::width() const
{
    return drawnWidth;
}

int PlotPainter::height() const
{
    return drawnHeight;
}

int PlotPainter::scaledWidth() const
{
    // A chart 400 pixels wide at factor 3 gives 1200.
    return plot ? qRound(plot->width() * scaleFactor) : 0;
}

int PlotPainter::scaledHeight() const
{
    return plot ? qRound(plot->height() * scaleFactor) : 0;
}

const Plot* PlotPainter::chart() const
{
    return plot;
}
