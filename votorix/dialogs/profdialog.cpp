#include "profdialog.h"

#include "guiutil.h"

ProfDialog::ProfDialog(QWidget* parent)
    : QDialog(parent)
{
    ui.setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    GuiUtil::centerWindow(this);
}

void ProfDialog::setProf(ProfType type)
{
    ui.comboBox_2->setCurrentIndex(type);
}

void ProfDialog::on_comboBox_2_currentIndexChanged(int index)
{
    prof = index;
}

void ProfDialog::on_pushButton_clicked()
{
    accept();
    close();
}

void ProfDialog::on_pushButton_2_clicked()
{
    reject();
    close();
}
