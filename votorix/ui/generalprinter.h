#ifndef GENERALPRINTER_H
#define GENERALPRINTER_H

#include "printermanager.h"

// The whole-year report: subjects table, statistics row, chart and month grid beside it.
class GeneralPrinter : public PrinterManager
{
    Q_OBJECT

public:
    GeneralPrinter(const QString& docName, const QList<IPainter*>& painters);

protected:
    void paintBlocks(QPainter& painter, int pageWidth, int margin, int y) override;
};

#endif // GENERALPRINTER_H
