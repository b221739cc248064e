#ifndef ABOUTDIALOG_H
#define ABOUTDIALOG_H

#include "ui_aboutdialog.h"

#include <QDialog>
#include <QUrl>

// The about box: version, credits, links, and the licence notice behind a toggle.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);

    static QUrl donationUrl();

private slots:
    void on_toolButton_toggled(bool checked);
    void on_toolButton_2_clicked();

private:
    Ui_AboutDialog ui;
};

#endif // ABOUTDIALOG_H
