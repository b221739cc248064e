#ifndef PAINTRECORDER_H
#define PAINTRECORDER_H

// A paint device that records what is drawn on it, page by page: where each thing lies and,
// for text, the text itself. Fonts are measured on it as on a printer of that resolution.

#include "printermanager.h"

#include <QLineF>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <climits>

// One drawn thing: where it lies, and its text when it is text.
struct Shape
{
    QRectF rect;
    QString text;
};

// Records the bounds of every drawing call, page by page.
class RecordingEngine : public QPaintEngine
{
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawPixmap(const QRectF& target, const QPixmap&, const QRectF&) override { add(target); }
    void drawImage(const QRectF& target, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        add(target);
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        add(QRectF(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent()), item.text());
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            add(rects[i]);
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            add(rects[i]);
    }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            add(QRectF(lines[i].p1(), lines[i].p2()).normalized());
    }
    void drawLines(const QLine* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            add(QRectF(lines[i].p1(), lines[i].p2()).normalized());
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
    {
        add(QPolygonF(QVector<QPointF>(points, points + count)).boundingRect());
    }
    void drawPath(const QPainterPath& path) override { add(path.boundingRect()); }

    QList<QList<Shape>> pages{QList<Shape>()};

private:
    void add(const QRectF& rect, const QString& text = QString()) { pages.last().append({rect, text}); }
};

// A page of the size and resolution of the PDF printer's.
class RecordingDevice : public QPaintDevice
{
public:
    RecordingDevice(const QSize& size, int dpi) : size(size), dpi(dpi) {}

    QPaintEngine* paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return size.width();
        case PdmHeight: return size.height();
        case PdmWidthMM: return qRound(size.width() * 25.4 / dpi);
        case PdmHeightMM: return qRound(size.height() * 25.4 / dpi);
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return dpi;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return qRound(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize size;
    int dpi;
};

// Lays the report out on the recording device, a page for each page break; returns the pages.
inline QList<QList<Shape>> record_pages(PrinterManager& report, RecordingDevice& device)
{
    QPainter painter(&device);
    report.paintPage(painter, device.width(), device.height(), [&device] {
        device.engine.pages.append(QList<Shape>());
        return true;
    });
    painter.end();
    return device.engine.pages;
}

#endif // PAINTRECORDER_H
