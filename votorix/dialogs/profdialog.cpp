#include "profdialog.h"

#include "guiutil.h"

ProfDialog::ProfDialog(QWidget* parent)
    : QDialog(parent)
{
    ui.setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    fitToTexts();
    GuiUtil::centerWindow(this);
}

// The help takes the lines that the font needs, the buttons come below it and the dialog
// ends below them with the margin that the texts keep from its top.
void ProfDialog::fitToTexts()
{
    const int margin = ui.label_2->y();
    const int gap = 6;
    QLabel* help = ui.label;
    help->resize(help->width(), help->heightForWidth(help->width()));
    const int buttonsTop = help->geometry().bottom() + 1 + gap;
    int buttonsHeight = 0;
    for (QPushButton* button : {ui.pushButton, ui.pushButton_2}) {
        GuiUtil::fitButtonText(button);
        button->move(button->x(), buttonsTop);
        buttonsHeight = qMax(buttonsHeight, button->height());
    }
    setFixedHeight(buttonsTop + buttonsHeight + margin);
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
