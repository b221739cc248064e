#ifndef FILEINFODIALOG_H
#define FILEINFODIALOG_H

#include "ui_fileinfodialog.h"

#include <QDate>
#include <QDialog>

class RegxDocument;

// Facts about the open document, its owner's data (written on "OK") and its password (set,
// changed or removed at once, through the document's own checks).
class FileInfoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FileInfoDialog(QWidget* parent = nullptr);

    void setDoc(RegxDocument* doc);

    // "n materie (voto medio: m)" and "k KBytes (b bytes)" as the dialog shows them.
    static QString statsText(const RegxDocument& doc);
    static QString sizeText(qint64 bytes);

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_closeButton_clicked();
    void on_nameField_textChanged(const QString& text);
    void on_surnameField_textChanged(const QString& text);
    void on_yearBox_currentIndexChanged(int index);
    void on_termBox_currentIndexChanged(int index);
    void on_dateEdit_dateChanged(QDate date);
    void on_oldPasswordField_textChanged(const QString& text);
    void on_newPasswordField_textChanged(const QString& text);
    void on_repeatPasswordField_textChanged(const QString& text);
    void on_changePasswordBtn_clicked();
    void on_removePasswordBtn_clicked();

private:
    void fixGeometry();
    void fillOwnerFields();
    void showProtection();
    void ownerEdited();
    void setOwnerEditPending(bool pending);
    bool oldPasswordGiven() const;
    void showError(const QString& text);

    Ui_FileInfoDialog ui;
    RegxDocument* document = nullptr;
};

#endif // FILEINFODIALOG_H
