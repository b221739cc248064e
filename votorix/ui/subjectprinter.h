#ifndef SUBJECTPRINTER_H
#define SUBJECTPRINTER_H

#include "printermanager.h"

// The report of one subject: marks table, two statistics rows side by side, chart.
class SubjectPrinter : public PrinterManager
{
    Q_OBJECT

public:
    SubjectPrinter(const QString& docName, const QList<IPainter*>& painters);

protected:
    void paintBlocks(QPainter& painter, int pageWidth, int margin, int y) override;
};

#endif // SUBJECTPRINTER_H
