#include "ownerwidget.h"
#include "ui_ownerwidget.h"

#include "guiutil.h"
#include "owner.h"

OwnerWidget::OwnerWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::OwnerWidget)
{
    ui->setupUi(this);
    // Name and school take what the captions and the year leave, and are elided to it: a
    // text's own width must not push the year out of the box or onto the school.
    for (QLabel* value : { ui->nameLabel, ui->schoolLabel })
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ui->gridLayout->setColumnStretch(1, 1);
}

OwnerWidget::~OwnerWidget() = default;

void OwnerWidget::resizeEvent(QResizeEvent* event)
{
    // The captions and values end where the box ends, not past it.
    QWidget::resizeEvent(event);
    ui->widget->resize(width() - ui->widget->x(), ui->widget->height());
}

void OwnerWidget::updateOwner(Owner* owner)
{
    if (!owner) {
        GuiUtil::setElidedText(ui->nameLabel, QString());
        GuiUtil::setElidedText(ui->schoolLabel, QString());
        ui->yearLabel->clear();
        return;
    }
    const QString name = owner->name() + " " + owner->surname();
    ui->yearLabel->setText(QString::number(owner->year()) + "°");
    placeYear(name, owner->school());
    GuiUtil::setElidedText(ui->nameLabel, name);
    GuiUtil::setElidedText(ui->schoolLabel, owner->school());
}

// The year goes beside the shorter of the name and the school, so that the longer one has the
// whole row for itself; only what is longer than its place is elided.
void OwnerWidget::placeYear(const QString& name, const QString& school)
{
    const QFontMetrics metrics = ui->schoolLabel->fontMetrics();
    const bool besideName = metrics.horizontalAdvance(name) < metrics.horizontalAdvance(school);
    QGridLayout* grid = ui->gridLayout;
    for (QWidget* moved : { ui->nameLabel, ui->schoolLabel, ui->label_4, ui->yearLabel })
        grid->removeWidget(moved);
    grid->addWidget(ui->nameLabel, 0, 1, 1, besideName ? 1 : 3);
    grid->addWidget(ui->schoolLabel, 1, 1, 1, besideName ? 3 : 1);
    grid->addWidget(ui->label_4, besideName ? 0 : 1, 2);
    grid->addWidget(ui->yearLabel, besideName ? 0 : 1, 3);
    // The labels get their new widths now, so that they are elided to them even while hidden.
    grid->activate();
}

QString OwnerWidget::nameText() const
{
    return GuiUtil::wholeText(ui->nameLabel);
}

QString OwnerWidget::schoolText() const
{
    return GuiUtil::wholeText(ui->schoolLabel);
}

QString OwnerWidget::yearText() const
{
    return ui->yearLabel->text();
}
