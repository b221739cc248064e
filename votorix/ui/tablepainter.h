#ifndef TABLEPAINTER_H
#define TABLEPAINTER_H

#include "ipainter.h"

#include <QFontMetrics>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

// A table block: measures itself on the painter's device, then draws frame, header and rows.
class TablePainter : public IPainter
{
public:
    explicit TablePainter(int width);

    void paint(QPainter& painter, const QPoint& corner) override;
    // The height that the block will take on the painter's device, measured without drawing.
    int measure(QPainter& painter);

    int x() const;
    int y() const;
    int width() const;
    int height() const;
    int x2() const;
    int y2() const;
    void setWidth(int width);
    void setHeight(int height);
    void setColumnTitles(const QList<QString>& titles);

protected:
    virtual void initMetrics(QPainter& painter, const QPoint& corner) = 0;
    virtual void paintSkeleton(QPainter& painter) = 0;
    virtual void paintHeader(QPainter& painter) = 0;
    virtual void paintContent(QPainter& painter) = 0;

    // A row is one and a half font heights of the given metrics.
    static int rowHeightOf(const QFontMetrics& fontMetrics);
    void placeAt(const QPoint& corner, int height);

    QRect rect;
    int columnWidth;
    int rowHeight;
    QPoint cursor;
    QList<QString> columnTitles;
    QFontMetrics metrics;
};

#endif // TABLEPAINTER_H
