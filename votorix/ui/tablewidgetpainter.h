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

    // A table longer than a page goes in pieces, each under its own header: the rows drawn
    // are `count` rows from `first`, or all from `first` when count is negative.
    void setRowRange(int first, int count = -1);
    int sourceRowCount() const;
    // How many rows from the range's first fit under the header in the given height.
    int rowsFitting(QPainter& painter, int height);

protected:
    void initMetrics(QPainter& painter, const QPoint& corner) override;
    void paintSkeleton(QPainter& painter) override;
    void paintHeader(QPainter& painter) override;
    void paintContent(QPainter& painter) override;

private:
    QColor cellColor(int row, int column) const;
    QString cellText(int row, int column) const;
    int shownRowCount() const;

    const QTableWidget* table;
    QString headerTitle;
    int firstRow;
    int rowLimit;
};

#endif // TABLEWIDGETPAINTER_H
