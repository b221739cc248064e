/*
 * Draws a range of rows from a table widget as a framed block with a title column and a header of
 * one or two rows. Sizes are worked out anew for the painter's device before each measuring or
 * drawing, from the titles and row range set beforehand. The drawing steps hand the cursor on: the
 * skeleton puts it back to the left edge, the header leaves it at the first row, and the content
 * moves it down row by row.
 */
#include "tablewidgetpainter.h"

#include "painterfonts.h"

#include <QPainter>
#include <QTableWidget>

TableWidgetPainter::TableWidgetPainter(const QTableWidget* table, int width)
    : TitledTablePainter(width)
    , table(table)
    , firstRow(0)
    , rowLimit(-1)
{
}

void TableWidgetPainter::setRowRange(int first, int count)
{
    firstRow = qMax(0, first);
    rowLimit = count;
}

int TableWidgetPainter::sourceRowCount() const
{
    return table ? table->rowCount() : 0;
}

int TableWidgetPainter::shownRowCount() const
{
    // With 42 source rows, first row 30 and limit 20, 12 rows are left and 12 are shown. A first
    // row past the end shows none.
    const int rest = qMax(0, sourceRowCount() - firstRow);
    return rowLimit < 0 ? rest : qMin(rowLimit, rest);
}

int TableWidgetPainter::rowsFitting(QPainter& painter, int height)
{
    initMetrics(painter, rect.topLeft());
    if (rowHeight <= 0)
        return 0;
    // With rows of 22 and a two-row header, a height of 300 gives (300 - 44) / 22 = 11. The result
    // is not capped by the rows left in the table.
    return qMax(0, (height - headerHeight) / rowHeight);
}

void TableWidgetPainter::setHeaderTitle(const QString& headerTitle)
{
    this->headerTitle = headerTitle;
}

void TableWidgetPainter::initMetrics(QPainter& painter, const QPoint& corner)
{
    metrics = QFontMetrics(painterfonts::table_cell_font(), painter.device());
    titleMetrics = QFontMetrics(painterfonts::table_header_font(), painter.device());
    titleWidth = title.isEmpty() ? 0 : static_cast<int>(1.3 * titleMetrics.horizontalAdvance(title));
    bodyWidth = width() - titleWidth;
    rowHeight = rowHeightOf(metrics);
    // Integer division: a body of 800 with 3 titles gives columns of 266, and the last 2 pixels
    // stay free at the right.
    columnWidth = columnTitles.isEmpty() ? bodyWidth : bodyWidth / columnTitles.size();
    headerHeight = headerTitle.isEmpty() ? rowHeight : 2 * rowHeight;
    titleHeight = headerHeight;
    // Must come last, as the block's height needs the header and row heights set above.
    placeAt(corner, headerHeight + shownRowCount() * rowHeight);
}

void TableWidgetPainter::paintSkeleton(QPainter& painter)
{
    painter.drawRect(rect);
    if (!title.isEmpty()) {
        cursor.rx() += titleWidth;
        painter.drawLine(cursor.x(), cursor.y(), cursor.x(), cursor.y() + height());
    }
    // The frame closes the last column, so 3 titles need 2 lines. They start one row down to leave
    // a header title uncut.
    for (int i = 0; i + 1 < columnTitles.size(); ++i) {
        cursor.rx() += columnWidth;
        painter.drawLine(cursor.x(), cursor.y() + rowHeight, cursor.x(), cursor.y() + height());
    }
    // The header step starts from the cursor and expects it at the left edge.
    cursor.setX(x());
}

void TableWidgetPainter::paintHeader(QPainter& painter)
{
    if (!title.isEmpty()) {
        painter.setFont(painterfonts::table_title_font());
        painter.drawText(QRect(cursor.x(), cursor.y(), titleWidth, titleHeight), Qt::AlignCenter,
                         painterfonts::fitted(painter, title, titleWidth));
        cursor.rx() += titleWidth;
    }
    painter.setFont(painterfonts::table_header_font());
    if (!headerTitle.isEmpty()) {
        painter.drawText(QRect(cursor.x(), cursor.y(), bodyWidth, rowHeight), Qt::AlignCenter,
                         painterfonts::fitted(painter, headerTitle, bodyWidth));
        cursor.ry() += rowHeight;
        painter.drawLine(cursor.x(), cursor.y(), rect.right(), cursor.y());
    }
    for (const QString& columnTitle : columnTitles) {
        painter.drawText(QRect(cursor.x(), cursor.y(), columnWidth, rowHeight), Qt::AlignCenter,
                         painterfonts::fitted(painter, columnTitle, columnWidth));
        cursor.rx() += columnWidth;
    }
    cursor.setX(x());
    // Together with the step after a header title, this moves the cursor down by exactly
    // headerHeight, to the first content row.
    cursor.ry() += rowHeight;
}

void TableWidgetPainter::paintContent(QPainter& painter)
{
    if (!table)
        return;
    painter.setFont(painterfonts::table_cell_font());
    const QPen keptPen = painter.pen();
    const int end = firstRow + shownRowCount();
    for (int r = firstRow; r < end; ++r) {
        painter.setPen(keptPen);
        painter.drawLine(x(), cursor.y(), rect.right(), cursor.y());
        // Copying the pen changes only the colour for text; the row lines keep the painter's own
        // pen.
        QPen textPen = keptPen;
        textPen.setColor(cellColor(r, 0));
        painter.setPen(textPen);
        // The name keeps clear of the title column's edge by as much as it is indented.
        painter.drawText(QRect(x() + 20, cursor.y(), titleWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         painterfonts::fitted(painter, cellText(r, 0).toUpper(), titleWidth - 40));
        int cellX = x() + titleWidth;
        // Cell width comes from the column titles but the loop counts table columns, so there must
        // be one title for each column after column 0.
        for (int c = 1; c < table->columnCount(); ++c) {
            textPen.setColor(cellColor(r, c));
            painter.setPen(textPen);
            painter.drawText(QRect(cellX, cursor.y(), columnWidth, rowHeight), Qt::AlignCenter,
                             painterfonts::fitted(painter, cellText(r, c), columnWidth));
            cellX += columnWidth;
        }
        cursor.ry() += rowHeight;
    }
    painter.setPen(keptPen);
}

QColor TableWidgetPainter::cellColor(int row, int column) const
{
    const QTableWidgetItem* cell = table->item(row, column);
    // QTableWidget returns null for a cell that was never given an item.
    if (!cell)
        return Qt::black;
    const QVariant foreground = cell->data(Qt::ForegroundRole);
    if (!foreground.isValid())
        return Qt::black;
    return foreground.value<QBrush>().color();
}

QString TableWidgetPainter::cellText(int row, int column) const
{
    const QTableWidgetItem* cell = table->item(row, column);
    return cell ? cell->text() : QString();
}
