#ifndef TEMPLATEDIALOG_H
#define TEMPLATEDIALOG_H

#include "ui_templatedialog.h"

#include <QDialog>
#include <QModelIndex>
#include <QStringList>

// Editor of one subject template: makes a new one, or edits the subjects of an existing one
// after setEditingMode(). It is the only writer of template files.
class TemplateDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TemplateDialog(QWidget* parent = nullptr);

    void setEditingMode(QString name);

    // The refusal of a name that the new-document wizard keeps for its own entries.
    static QString reservedNameText();
    // Why a template name was refused as a file name.
    static QString invalidNameText();

    // The subjects as the table lists them.
    QStringList subjects() const;

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_pushButton_4_clicked();
    void on_pushButton_5_clicked();
    void on_pushButton_6_clicked();
    void on_lineEdit_2_textChanged(QString text);
    void on_tableWidget_clicked(QModelIndex index);

private:
    void fitTextsToFont();
    bool isEditing() const;
    bool isRenaming() const;
    void appendRow(const QString& subject);
    int firstCheckedRow() const;
    int checkedRowsCount() const;
    void uncheckAllRows();
    void leaveRenaming();
    void setRowButtonsEnabled(bool enabled);
    // Checks the name and, in new mode, that it is free; reports the reason when it can't be used.
    bool acceptableName(const QString& name) const;
    // Writes the template where it belongs; an edited built-in template that can't be
    // written in place becomes a user template of the same name. False, with the system's
    // reason, when it could not be written.
    bool writeTemplate(const QString& name, QString* reason) const;

    Ui_TemplateDialog ui;
};

#endif // TEMPLATEDIALOG_H
