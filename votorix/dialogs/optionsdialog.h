#ifndef OPTIONSDIALOG_H
#define OPTIONSDIALOG_H

#include "ui_optionsdialog.h"

#include <QDialog>
#include <QLocale>

class QCloseEvent;

// Edits the settings globals and manages the subject templates. Colours and the chart area
// are written at once (and taken back by Escape); the other options when the dialog closes,
// which accepts it. The dialog never saves the settings store itself.
class OptionsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OptionsDialog(QWidget* parent = nullptr);

    void roundPreview();
    void updateChart();
    void updateTemplateList();

public slots:
    // Escape: the options written at once while the dialog was open go back as they were.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_listWidget_currentRowChanged(int row);
    void on_pushButton_3_clicked();
    void on_checkBox_toggled(bool checked);
    void on_pushButton_clicked();
    void on_toolbarChooser_currentIndexChanged(int index);
    void on_pushButton_11_clicked();
    void on_pushButton_13_clicked();
    void on_pushButton_10_clicked();
    void on_pushButton_12_clicked();
    void on_pushButton_5_clicked();
    void on_pushButton_7_clicked();
    void on_checkBox_5_toggled(bool checked);
    void on_doubleSpinBox_valueChanged(double value);
    void on_doubleSpinBox_2_valueChanged(double value);
    void on_doubleSpinBox_3_valueChanged(double value);
    void on_doubleSpinBox_4_valueChanged(double value);
    void on_doubleSpinBox_5_valueChanged(double value);
    void on_tableWidget_itemSelectionChanged();
    void on_pushButton_4_clicked();
    void on_pushButton_8_clicked();
    void on_pushButton_9_clicked();
    void on_pushButton_6_clicked();

private:
    void setupExampleChart();
    void showOptions();
    void selectToolbarStyle(int style);
    void showMarkColours();
    void restyleChart();
    QString selectedTemplate() const;
    QString previewNumber(double value) const;

    Ui_OptionsDialog ui;
    QLocale italian;
    // The options that the dialog writes at once, as they were when it opened.
    const QColor openingChartColour;
    const QColor openingFailingColour;
    const QColor openingPassingColour;
    const bool openingShowArea;
};

#endif // OPTIONSDIALOG_H
