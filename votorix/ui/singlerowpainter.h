#ifndef SINGLEROWPAINTER_H
#define SINGLEROWPAINTER_H

#include "titledtablepainter.h"

// One row of large values under small column titles; the title stands at the right end.
class SingleRowPainter : public TitledTablePainter
{
public:
    SingleRowPainter(const QList<QString>& values, int width);

protected:
    void initMetrics(QPainter& painter, const QPoint& corner) override;
    void paintSkeleton(QPainter& painter) override;
    void paintHeader(QPainter& painter) override;
    void paintContent(QPainter& painter) override;

private:
    QList<QString> values;
};

#endif // SINGLEROWPAINTER_H
