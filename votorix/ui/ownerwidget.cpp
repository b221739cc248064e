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
    placeYear();
}

// The year goes beside the shorter of the name and the school, so that the longer one has the
// whole row for itself and neither is cut.
void OwnerWidget::placeYear()
{
    const QFontMetrics metrics = ui->schoolLabel->fontMetrics();
    const bool besideName =
        metrics.horizontalAdvance(ui->nameLabel->text()) < metrics.horizontalAdvance(ui->schoolLabel->text());
    QGridLayout* grid = ui->gridLayout;
    for (QWidget* moved : { ui->nameLabel, ui->schoolLabel, ui->label_4, ui->yearLabel })
        grid->removeWidget(moved);
    grid->addWidget(ui->nameLabel, 0, 1, 1, besideName ? 1 : 3);
    grid->addWidget(ui->schoolLabel, 1, 1, 1, besideName ? 3 : 1);
    grid->addWidget(ui->label_4, besideName ? 0 : 1, 2);
    grid->addWidget(ui->yearLabel, besideName ? 0 : 1, 3);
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
