#ifndef MAPPAINTER_H
#define MAPPAINTER_H

#include "tablepainter.h"

#include <qcustomplot.h>

// Two columns, month and average, one row per chart point.
class MapPainter : public TablePainter
{
public:
    MapPainter(const QList<QCPGraphData>& points, int width);

protected:
    void initMetrics(QPainter& painter, const QPoint& corner) override;
    void paintSkeleton(QPainter& painter) override;
    void paintHeader(QPainter& painter) override;
    void paintContent(QPainter& painter) override;

private:
    QList<QCPGraphData> points;
};

#endif // MAPPAINTER_H
