// Reports longer than a page: everything drawn stays inside the page and above its footer,
// and the report goes on over as many pages as it needs.

#include "generalprinter.h"
#include "generalwidget.h"
#include "painterfonts.h"
#include "paintrecorder.h"
#include "regxdocument.h"
#include "subjectprinter.h"
#include "subjectwidget.h"
#include "viewtestsupport.h"

#include <QFile>
#include <QPainter>
#include <QtTest>

namespace {

// A file that cannot be opened gives -1, which lies below each minimum the tests set.
int pdf_pages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    int count = 0;
    for (int at = bytes.indexOf("/Type /Page"); at >= 0; at = bytes.indexOf("/Type /Page", at + 1)) {
        if (bytes.mid(at + 11, 1) != "s")
            ++count;
    }
    return count;
}

// Each subject gets ten marks, one a month from September 2023 to June 2024, five of them on each
// side of the term end. Values run from 4 to 10: subject index 3 in month 5 gets 4 + 8 % 7 = 5.
void fill_subjects(RegxDocument& document, int count)
{
    document.docOwner()->year(4);
    document.docOwner()->firstTermEnd(QDate(2024, 1, 31));
    for (int i = 0; i < count; ++i) {
        // The number is padded to two digits, so each subject has a name of its own that
        // count_text() can look for.
        document.addSubject(QString("Materia %1").arg(i + 1, 2, 10, QChar('0')));
        Subject* subject = document.subjectAt(i);
        for (int month = 0; month < 10; ++month)
            subject->addMark(Mark(4 + (i + month) % 7, Written, QDate(2023, 9, 15).addMonths(month), "Verifica"));
    }
}

// What lies outside the page, or reaches into the footer band, on each page.
QStringList misplaced(const QList<QList<Shape>>& pages, const RecordingDevice& device, const QString& notice)
{
    const QStringList noticeLines = notice.split('\n');
    const int m = PrinterManager::margin(device.width());
    // QFontMetrics takes a non-const device, though it only measures here.
    const int SH = QFontMetrics(painterfonts::subtitle_font(), const_cast<RecordingDevice*>(&device)).height();
    // The footer band is two margins and two subtitle lines high. With a height of 5657, a margin
    // of 200 and lines of 60, it starts at 5137. This must match the space the reports keep free.
    const int footerTop = device.height() - 2 * m - 2 * SH;
    QStringList wrong;
    for (int p = 0; p < pages.size(); ++p) {
        for (const Shape& shape : pages.at(p)) {
            // Footer text is known only by being equal to a line of the notice. Such a shape may
            // enter the band, but must still lie on the page.
            const bool footer = noticeLines.contains(shape.text);
            const QRectF& r = shape.rect;
            const bool onPage = r.left() >= 0 && r.top() >= 0 && r.right() <= device.width() && r.bottom() <= device.height();
            const bool inside = onPage && (footer || r.bottom() <= footerTop);
            if (!inside)
                wrong << QString("page %1: \"%2\" at %3,%4 %5x%6 (footer at %7)")
                             .arg(p + 1).arg(shape.text).arg(shape.rect.x()).arg(shape.rect.y())
                             .arg(shape.rect.width()).arg(shape.rect.height()).arg(footerTop);
        }
    }
    return wrong;
}

// Only a whole text counts, so looking for "MATERIA 12" does not also find "MATERIA 120".
int count_text(const QList<QList<Shape>>& pages, const QString& text)
{
    int count = 0;
    for (const QList<Shape>& page : pages)
        for (const Shape& shape : page)
            count += shape.text == text ? 1 : 0;
    return count;
}

} // namespace

class TestPrintingFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wholeYearReportStaysInsideItsPages_data();
    void wholeYearReportStaysInsideItsPages();
    void subjectReportStaysInsideItsPages();

private:
    std::unique_ptr<ViewTestEnvironment> environment;
};

void TestPrintingFaults::initTestCase()
{
    environment = std::make_unique<ViewTestEnvironment>();
}

// The minimum catches reports that lose rows instead of going on, the maximum those that waste
// pages. Where the two differ, as for 14 subjects, either count is accepted.
void TestPrintingFaults::wholeYearReportStaysInsideItsPages_data()
{
    QTest::addColumn<int>("subjects");
    QTest::addColumn<int>("minimumPages");
    QTest::addColumn<int>("maximumPages");
    QTest::newRow("1") << 1 << 1 << 1;
    QTest::newRow("14") << 14 << 1 << 2;
    QTest::newRow("20") << 20 << 2 << 2;
    QTest::newRow("40") << 40 << 2 << 3;
    QTest::newRow("120") << 120 << 3 << 5;
}

void TestPrintingFaults::wholeYearReportStaysInsideItsPages()
{
    QFETCH(int, subjects);
    QFETCH(int, minimumPages);
    QFETCH(int, maximumPages);
    RegxDocument document;
    fill_subjects(document, subjects);
    GeneralWidget widget;
    widget.updateDocument(&document);
    std::unique_ptr<GeneralPrinter> report(widget.printGeneral());

    const QString path = environment->path(QString("anno %1.pdf").arg(subjects));
    QVERIFY(report->writePdf(path));
    const int pages = pdf_pages(path);
    QVERIFY2(pages >= minimumPages && pages <= maximumPages, qPrintable(QString::number(pages)));

    QPrinter& printer = report->printerDevice();
    // Size and resolution are read with PDF output selected, so the recorded pages are laid out
    // like those of the file just written. The comparison of page counts below relies on it.
    printer.setOutputFormat(QPrinter::PdfFormat);
    RecordingDevice device(printer.pageRect(QPrinter::DevicePixel).toRect().size(), printer.resolution());
    const QList<QList<Shape>> recorded = record_pages(*report, device);
    QCOMPARE(recorded.size(), pages);
    const QStringList wrong = misplaced(recorded, device, report->notice());
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 5).join("; ")));
    // Every subject once, the footer and the heading on every page.
    for (int i = 0; i < subjects; ++i)
        QCOMPARE(count_text(recorded, document.subjectAt(i)->name().toUpper()), 1);
    // The second line of the notice stands for the whole footer.
    QCOMPARE(count_text(recorded, report->notice().section('\n', 1, 1)), pages);
    QCOMPARE(count_text(recorded, report->title()), pages);
}

void TestPrintingFaults::subjectReportStaysInsideItsPages()
{
    RegxDocument document;
    fill_subjects(document, 1);
    Subject* subject = document.subjectAt(0);
    // These come on top of the ten marks from fill_subjects(), enough to push the table past one
    // page. Their description differs from "Verifica", so they can be counted alone.
    for (int i = 0; i < 70; ++i)
        subject->addMark(Mark(6, Oral, QDate(2024, 2, 1), "Interrogazione"));
    SubjectWidget widget;
    widget.updateSubject(subject);
    std::unique_ptr<SubjectPrinter> report(widget.printSubject());

    const QString path = environment->path("materia.pdf");
    QVERIFY(report->writePdf(path));
    const int pages = pdf_pages(path);
    QVERIFY(pages >= 2);

    QPrinter& printer = report->printerDevice();
    printer.setOutputFormat(QPrinter::PdfFormat);
    RecordingDevice device(printer.pageRect(QPrinter::DevicePixel).toRect().size(), printer.resolution());
    const QList<QList<Shape>> recorded = record_pages(*report, device);
    QCOMPARE(recorded.size(), pages);
    const QStringList wrong = misplaced(recorded, device, report->notice());
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 5).join("; ")));
    // Each added mark must be drawn once, including those next to a page break.
    QCOMPARE(count_text(recorded, "Interrogazione"), 70);
}

QTEST_MAIN(TestPrintingFaults)
#include "tst_printing_faults.moc"
