#ifndef OWNERWIDGET_H
#define OWNERWIDGET_H

#include <QWidget>

#include <memory>

class Owner;
namespace Ui {
class OwnerWidget;
}

// Shows who the grade book belongs to: name, school and class year.
class OwnerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OwnerWidget(QWidget* parent = nullptr);
    ~OwnerWidget() override;

    // The whole texts, also where a label shows them elided.
    QString nameText() const;
    QString schoolText() const;
    QString yearText() const;

public slots:
    void updateOwner(Owner* owner);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeYear(const QString& name, const QString& school);

    std::unique_ptr<Ui::OwnerWidget> ui;
};

#endif // OWNERWIDGET_H
