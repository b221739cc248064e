#ifndef NEWFILEDIALOG_H
#define NEWFILEDIALOG_H

#include "owner.h"
#include "ui_newfiledialog.h"

#include <QDialog>

class RegxDocument;

// Two-page wizard that fills a new, empty document: school data and template on the first
// page, the pupil and an optional password on the second. It writes into the document only
// when "Crea" succeeds; the caller keeps the document only when exec() returns Accepted.
class NewFileDialog : public QDialog
{
    Q_OBJECT

public:
    NewFileDialog(RegxDocument* doc, QWidget* parent = nullptr);

    // The end of the first term proposed on the day today: 20 December or 31 January of the
    // school year under way (the one that begins, from July on).
    static QDate defaultFirstTermEnd(TermType type, const QDate& today);

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_pushButton_4_clicked();
    void on_comboBox_currentIndexChanged(int index);
    void on_comboBox_2_currentIndexChanged(int index);
    void on_lineEdit_3_textChanged(const QString& text);
    void on_lineEdit_4_textChanged(const QString& text);
    void on_checkBox_3_toggled(bool checked);

private:
    void updateTemplates();
    void makeForwardDefault();
    void disableKeepingFocusForward(QPushButton* button, QPushButton* forward);
    bool passwordAllowsCreate() const;
    void setClassYears(const QStringList& years);
    void setExclusionsEnabled(bool enabled);
    bool applyPassword();
    void fillOwner();
    void addTemplateSubjects(const QString& templateName);

    Ui_NewFileDialog ui;
    RegxDocument* document;
};

#endif // NEWFILEDIALOG_H
