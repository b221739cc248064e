#ifndef GENERALWIDGET_H
#define GENERALWIDGET_H

#include <QPair>
#include <QWidget>

#include <memory>

class GeneralPrinter;
class QTableWidgetItem;
class RegxDocument;
namespace Ui {
class GeneralWidget;
}

// The whole-year page: subjects with their averages, the overall average with its credits and
// the monthly chart. Subjects are added, renamed and deleted here; the signals carry tab indexes.
class GeneralWidget : public QWidget
{
    Q_OBJECT

public:
    explicit GeneralWidget(QWidget* parent = nullptr);
    ~GeneralWidget() override;

    void initUI();
    GeneralPrinter* printGeneral();
    // Writes the table as CSV; shows an error box and returns false when the file cannot be written.
    bool exportCSV(const QString& filePath);
    QStringList csvLines() const;

    // Trims the text; a name of 1 to 36 characters is added (or given to row's subject),
    // otherwise the length notice is shown and nothing changes.
    bool addSubjectNamed(const QString& text);
    bool renameSubjectNamed(int row, const QString& text);

    // Minimum and maximum credits of an overall average in a class year; "***" where none apply.
    static QPair<QString, QString> credits(double average, int year);

public slots:
    void updateDocument(RegxDocument* document);
    void filterByTerm(int termFilter, bool updateUI);
    void updateView();
    void updateGeneralStats();
    void updateGeneralChart();
    void clearGeneralView();
    void on_addButton_clicked();
    void on_renameButton_clicked();
    void on_deleteButton_clicked();
    void on_deleteAllButton_clicked();
    void on_subjectsTable_itemDoubleClicked(QTableWidgetItem* item);
    void on_subjectsTable_itemSelectionChanged();
    void on_roundAvgBox_toggled(bool checked);
    void on_wordAvgBox_toggled(bool checked);

signals:
    void subjectAdded(QString subjectName);
    void subjectEdited(unsigned int index, QString newName);
    void subjectDeleted(unsigned int index);
    void deletedAllSubjects();

private:
    static bool checkedSubjectName(const QString& text, QString& name);
    void fitAverageColumns();
    // What the subject column needs for its header and names, at most its usual width.
    int subjectColumnMinimum() const;
    void fillRow(int row);
    QString termText() const;

    std::unique_ptr<Ui::GeneralWidget> ui;
    RegxDocument* document;
    int termFilter;
};

#endif // GENERALWIDGET_H
