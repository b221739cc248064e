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

    QString nameText() const;
    QString schoolText() const;
    QString yearText() const;

public slots:
    void updateOwner(Owner* owner);

private:
    void placeYear();

    std::unique_ptr<Ui::OwnerWidget> ui;
};

#endif // OWNERWIDGET_H
