#ifndef TABLEWIDGETPAINTER_H
#define TABLEWIDGETPAINTER_H

#include "titledtablepainter.h"

class QTableWidget;

// A table copied from a table widget: column 0 goes into the title column.
class TableWidgetPainter : public TitledTablePainter
{
public:
    TableWidgetPainter(const QTableWidget* table, int width);

    void setHeaderTitle(const QString& headerTitle);

protected:
    void initMetrics(QPainter& painter, const QPoint& corner) override;
    void paintSkeleton(QPainter& painter) override;
    void paintHeader(QPainter& painter) override;
    void paintContent(QPainter& painter) override;

private:
    QColor cellColor(int row, int column) const;
    QString cellText(int row, int column) const;

    const QTableWidget* table;
    QString headerTitle;
};

#endif // TABLEWIDGETPAINTER_H
