#include "ownerwidget.h"
#include "ui_ownerwidget.h"

#include "owner.h"

OwnerWidget::OwnerWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::OwnerWidget)
{
    ui->setupUi(this);
}

OwnerWidget::~OwnerWidget() = default;

void OwnerWidget::updateOwner(Owner* owner)
{
    if (!owner) {
        ui->nameLabel->clear();
        ui->schoolLabel->clear();
        ui->yearLabel->clear();
        return;
    }
    ui->nameLabel->setText(owner->name() + " " + owner->surname());
    ui->schoolLabel->setText(owner->school());
    ui->yearLabel->setText(QString::number(owner->year()) + "°");
}

QString OwnerWidget::nameText() const
{
    return ui->nameLabel->text();
}

QString OwnerWidget::schoolText() const
{
    return ui->schoolLabel->text();
}

QString OwnerWidget::yearText() const
{
    return ui->yearLabel->text();
}
