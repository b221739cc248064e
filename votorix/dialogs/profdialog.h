#ifndef PROFDIALOG_H
#define PROFDIALOG_H

#include "subject.h"
#include "ui_profdialog.h"

#include <QDialog>

// Picks a subject's teacher type; the caller reads prof after an accepted exec().
class ProfDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ProfDialog(QWidget* parent = nullptr);

    void setProf(ProfType type);

    // The picked ProfType, always the index of the combo box's current entry.
    int prof = GoodProf;

private slots:
    void on_comboBox_2_currentIndexChanged(int index);
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

private:
    void fitToTexts();

    Ui_ProfDialog ui;
};

#endif // PROFDIALOG_H
