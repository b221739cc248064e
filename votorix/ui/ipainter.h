#ifndef IPAINTER_H
#define IPAINTER_H

class QPainter;
class QPoint;

// One block of a printed report, drawn at a top-left corner.
class IPainter
{
public:
    virtual void paint(QPainter& painter, const QPoint& corner) = 0;
    virtual ~IPainter() = default;
};

#endif // IPAINTER_H
