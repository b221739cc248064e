/*
 * Declares an input box with one button for two jobs: after setCurrentMark a click changes that
 * mark and emits markEdited, otherwise it emits markCreated.
 */
#ifndef MARKWIDGET_H
#define MARKWIDGET_H

#include "ui_markwidget.h"

#include "mark.h"

#include <QDate>
#include <QGroupBox>

// Types a new mark in the school's shorthand (7+, 6--, 6/7, 6.5) or changes an existing one.
class MarkWidget : public QGroupBox, public Ui::MarkWidget
{
    Q_OBJECT

public:
    explicit MarkWidget(QWidget* parent = nullptr);

    void setCurrentMark(Mark* mark);
    bool isSaving() const;

    static double markValue(QString text);
    static Mark createMark(QString text, MarkType type, QDate date, const QString& description);

signals:
    void markCreated(Mark newMark);
    void markEdited();
    void actionCanceled();

public slots:
    void on_addEditButton_clicked();
    void on_cancelButton_clicked();
    void on_markEdit_textChanged(const QString& text);

private:
    void resetFields();
    MarkType selectedType() const;

    // Not owned. Set from setCurrentMark until the edit is saved or cancelled, null otherwise.
    Mark* currentMark;
};

#endif // MARKWIDGET_H
