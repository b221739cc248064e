#ifndef SUBJECTWIDGET_H
#define SUBJECTWIDGET_H

#include "ui_subjectwidget.h"

#include "subject.h"

#include <QList>
#include <QWidget>

class SubjectPrinter;

// The page of one subject: its marks, their statistics, the marks or monthly chart and the
// mark editor. It changes the subject itself and then emits subjectChanged().
class SubjectWidget : public QWidget, public Ui::SubjectWidget
{
    Q_OBJECT

public:
    explicit SubjectWidget(QWidget* parent = nullptr);

    // Writes the table as CSV; shows an error box and returns false when the file cannot be written.
    bool exportCSV(const QString& filePath);
    QStringList csvLines() const;
    void showSubjectSettingsDialog();
    SubjectPrinter* printSubject();
    void initPlot();
    Subject* currentSubject() const;

    // Whether a school-month chart position (0 September .. 9 June) lies in the term filter,
    // given the end of the first term.
    static bool monthInTerm(int position, int termFilter, const QDate& firstTermEnd);

signals:
    void subjectChanged();

public slots:
    void updateSubject(Subject* subject);
    void filterByTerm(int termFilter, bool updateUI);
    void updateView();
    void updateMarkChart(int markFilter);
    void updateAvgChart();
    void updateMeterChart();
    void on_editButton_clicked();
    void on_deleteButton_clicked();
    void on_deleteAllButton_clicked();
    void on_avgChartButton_toggled(bool checked);
    void on_marksTable_itemSelectionChanged();
    void on_chartTypeBox_currentIndexChanged(int index);
    void on_marksTable_itemDoubleClicked(QTableWidgetItem* item);
    void on_markWidget_markCreated(Mark newMark);
    void on_markWidget_markEdited();
    void on_markWidget_actionCanceled();

private:
    // Indexes in the subject's list of the marks that lie in the term filter, in list order.
    QList<int> shownMarkIndexes() const;
    bool inTermFilter(const Mark& mark) const;
    void appendRow(const Mark& mark);
    // Sizes from the form, widened where the program's font needs more room.
    void fitTextsToFont();
    void fitStatisticsBoxes();
    void fitMarkColumns();
    void keepChartTitleClear();
    void setEditing(bool editing);
    void updateStatistics();
    void updateSelectionButtons();
    QString termText() const;
    // Runs the teacher-type dialog; true with the chosen type when it was accepted.
    bool runProfDialog(ProfType current, ProfType& chosen);

    Subject* subject;
    int termFilter;
};

#endif // SUBJECTWIDGET_H
