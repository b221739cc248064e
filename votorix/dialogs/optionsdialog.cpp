/*
 * Shows the program's options, lets them be changed and manages the list of subject templates. The
 * colours and the chart's area flag are written to the settings as soon as they change, because
 * the previews are drawn from them; reject() puts back the values found on opening. The other
 * options stay in their widgets until closeEvent() stores them, so closing the window saves while
 * rejecting it, as with Escape, does not. Template changes go straight to TemplatesManager and are
 * not undone by either.
 */
#include "optionsdialog.h"

#include "guiutil.h"
#include "settingsmanager.h"
#include "templatedialog.h"
#include "templatesmanager.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLayout>
#include <QListWidget>
#include <QMessageBox>

namespace {

// The order is that of the chooser's entries: the constructor attaches each value to the entry at
// the same index, and the chooser's handler relies on the same positions.
const QVector<int> toolbar_styles{ Qt::ToolButtonTextUnderIcon, Qt::ToolButtonTextBesideIcon, Qt::ToolButtonIconOnly };

QString colour_style(const QColor& colour)
{
    return QStringLiteral("color: ") + colour.name() + QStringLiteral(";");
}

// A colour from the chooser, or an invalid one when it was cancelled or nothing changed.
QColor choose_colour(const QColor& current, const QString& title)
{
    const QColor chosen = QColorDialog::getColor(current, nullptr, title);
    return chosen.isValid() && chosen != current ? chosen : QColor();
}

// The form's width is a minimum: the category list widens to its longest name, and the dialog
// with it, so that no name is cut or scrolled.
void fit_category_list(QListWidget* list, QDialog* dialog)
{
    // Before the dialog is shown the widths are not yet those of the layout, so they are computed
    // now for the comparison below.
    dialog->layout()->activate();
    // What the longest name needs, plus the frame on both sides, less the present width: 150 + 2 *
    // 1 - 130 leaves 22 pixels to add to the list and to the dialog.
    const int extra = list->sizeHintForColumn(0) + 2 * list->frameWidth() - list->width();
    if (extra <= 0)
        return;
    list->setFixedWidth(list->width() + extra);
    dialog->setFixedWidth(dialog->width() + extra);
}

} // namespace

// The opening values are copied in the initialiser list, before any widget handler can write to
// the settings; reject() depends on them.
OptionsDialog::OptionsDialog(QWidget* parent)
    : QDialog(parent)
    , italian(QLocale::Italian, QLocale::AnyCountry)
    , openingChartColour(settings::chartcolor)
    , openingFailingColour(settings::insuffcolor)
    , openingPassingColour(settings::suffcolor)
    , openingShowArea(settings::showarea)
{
    ui.setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui.listWidget->setCurrentRow(0);
    ui.stackedWidget->setCurrentIndex(0);
    fit_category_list(ui.listWidget, this);
    // Has to precede showOptions(): ticking checkBox_5 there runs restyleChart(), which needs
    // graph 0 to exist.
    setupExampleChart();
    // showOptions() finds the toolbar style by this data, so it must be in place before.
    for (int i = 0; i < toolbar_styles.size(); ++i)
        ui.toolbarChooser->setItemData(i, toolbar_styles.at(i), Qt::UserRole);
    showOptions();
    // The form's previews hold the default values, which the spin boxes may not have changed.
    roundPreview();
    updateTemplateList();
    GuiUtil::centerWindow(this);
}

void OptionsDialog::setupExampleChart()
{
    Plot* plot = ui.optionsPlot;
    plot->setTitle(QStringLiteral("Grafico di Esempio"));
    plot->setPlottingHint(QCP::phImmediateRefresh, true);
    plot->xAxis->setVisible(false);
    plot->xAxis->setTicker(QSharedPointer<QCPAxisTicker>::create());
    plot->xAxis->setSubTicks(true);
    plot->xAxis->setTickLabels(true);
    // The seven points lie at 0 to 6; half a unit on either side keeps the outer ones off the
    // edge.
    plot->xAxis->setRange(-0.5, 6.5);
    // As the plot's first graph it gets index 0, by which restyleChart() finds it again.
    QCPGraph* graph = plot->addGraph();
    const QVector<double> values{ 8.5, 6, 6.5, 7, 9, 7.5, 8 };
    for (int i = 0; i < values.size(); ++i)
        graph->addData(i, values.at(i));
    plot->replot();
}

void OptionsDialog::showOptions()
{
    // An empty path stands for no start file; closeEvent() writes the same form back when the box
    // is not ticked.
    const bool hasStartFile = !settings::startfile.isEmpty();
    ui.checkBox->setChecked(hasStartFile);
    ui.lineEdit->setEnabled(hasStartFile);
    ui.pushButton->setEnabled(hasStartFile);
    ui.lineEdit->setText(settings::startfile);
    selectToolbarStyle(settings::toolbar);
    showMarkColours();
    // Each reset button is enabled only while its colour differs from the default.
    ui.pushButton_7->setEnabled(settings::chartcolor != settings::default_chartcolor);
    ui.pushButton_12->setEnabled(settings::insuffcolor != settings::default_insuffcolor);
    ui.pushButton_13->setEnabled(settings::suffcolor != settings::default_suffcolor);
    // The minus values are held negative; their boxes show the size behind a "-" prefix.
    ui.doubleSpinBox->setValue(settings::twoplus);
    ui.doubleSpinBox_2->setValue(settings::oneplus);
    ui.doubleSpinBox_3->setValue(-settings::oneminus);
    ui.doubleSpinBox_4->setValue(-settings::twominus);
    ui.doubleSpinBox_5->setValue(settings::slash);
    ui.checkBox_3->setChecked(settings::checkupdates);
    ui.checkBox_5->setChecked(settings::showarea);
}

// Looks the style up by its value because positions and values differ: Qt::ToolButtonTextUnderIcon
// is 3 but sits at index 0. A value not in the list gives -1 and selects nothing.
void OptionsDialog::selectToolbarStyle(int style)
{
    ui.toolbarChooser->setCurrentIndex(ui.toolbarChooser->findData(style, Qt::UserRole, Qt::MatchExactly));
}

void OptionsDialog::showMarkColours()
{
    ui.label_4->setStyleSheet(colour_style(settings::insuffcolor));
    ui.label_15->setStyleSheet(colour_style(settings::suffcolor));
}

// Callers change the setting first and then call this, so that the chart is drawn anew with it.
void OptionsDialog::restyleChart()
{
    ui.optionsPlot->updateStyle(ui.optionsPlot->graph(0));
    ui.optionsPlot->replot();
}

QString OptionsDialog::previewNumber(double value) const
{
    return italian.toString(value, 'g', 6);
}

// Applies each box to a sample mark. The boxes for the minus signs hold positive sizes and are
// subtracted: 0.35 in doubleSpinBox_4 shows 4-- as 3,65.
void OptionsDialog::roundPreview()
{
    ui.label_10->setText(QStringLiteral("5++  = ") + previewNumber(5 + ui.doubleSpinBox->value()));
    ui.label_11->setText(QStringLiteral("7+   = ") + previewNumber(7 + ui.doubleSpinBox_2->value()));
    ui.label_12->setText(QStringLiteral("4--  = ") + previewNumber(4 - ui.doubleSpinBox_4->value()));
    ui.label_13->setText(QStringLiteral("8-   = ") + previewNumber(8 - ui.doubleSpinBox_3->value()));
    ui.label_14->setText(QStringLiteral("6/7  = ") + previewNumber(6 + ui.doubleSpinBox_5->value()));
}

// Reached by the window's close button and by on_pushButton_3_clicked(). The colours and the area
// flag are absent because the settings already hold them. QDialog's own handler is not called, as
// it would reject a visible dialog and so restore the old colours.
void OptionsDialog::closeEvent(QCloseEvent* event)
{
    settings::startfile = ui.checkBox->isChecked() ? ui.lineEdit->text() : QString();
    settings::toolbar = ui.toolbarChooser->currentData(Qt::UserRole).toInt();
    settings::twoplus = ui.doubleSpinBox->value();
    settings::oneplus = ui.doubleSpinBox_2->value();
    // The sign is turned back here: 0.25 in the box is stored as -0.25, the reverse of
    // showOptions().
    settings::oneminus = -ui.doubleSpinBox_3->value();
    settings::twominus = -ui.doubleSpinBox_4->value();
    settings::slash = ui.doubleSpinBox_5->value();
    settings::checkupdates = ui.checkBox_3->isChecked();
    accept();
    event->accept();
}

// Restores just the four values that are written while the dialog is open; the rest were never
// stored, so there is nothing to put back.
void OptionsDialog::reject()
{
    settings::chartcolor = openingChartColour;
    settings::insuffcolor = openingFailingColour;
    settings::suffcolor = openingPassingColour;
    settings::showarea = openingShowArea;
    QDialog::reject();
}

// The rows of the list and the pages have to be in the same order.
void OptionsDialog::on_listWidget_currentRowChanged(int row)
{
    ui.stackedWidget->setCurrentIndex(row);
}

void OptionsDialog::on_pushButton_3_clicked()
{
    close();
}

void OptionsDialog::on_checkBox_toggled(bool checked)
{
    // Each toggle shows the stored path again, in place of one chosen since but not yet saved.
    ui.lineEdit->setText(settings::startfile);
    ui.lineEdit->setEnabled(checked);
    ui.pushButton->setEnabled(checked);
}

void OptionsDialog::on_pushButton_clicked()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Seleziona un file"), QString(),
                                                      QStringLiteral("File di Votorix (*.regx)"));
    // Cancelling the file dialog returns an empty name, and the path shown stays.
    if (!file.isEmpty())
        ui.lineEdit->setText(file);
}

// Enables the sample button of the chosen style and disables the other two; with nothing chosen
// (-1) none is enabled.
void OptionsDialog::on_toolbarChooser_currentIndexChanged(int index)
{
    ui.textUnderButton->setEnabled(index == 0);
    ui.textBesideButton->setEnabled(index == 1);
    ui.onlyIconButton->setEnabled(index == 2);
}

void OptionsDialog::on_pushButton_11_clicked()
{
    const QColor chosen = choose_colour(settings::suffcolor, QStringLiteral("Seleziona un colore per i voti sufficienti..."));
    if (!chosen.isValid())
        return;
    // Rebuilding the colour from its "#rrggbb" name leaves plain RGB without alpha. QColor also
    // compares the colour model, so the same shade picked in another model would otherwise count
    // as different.
    settings::suffcolor = QColor(chosen.name());
    showMarkColours();
    ui.pushButton_13->setEnabled(true);
}

void OptionsDialog::on_pushButton_13_clicked()
{
    // The setting changes before showMarkColours(), which reads it to style both labels.
    settings::suffcolor = settings::default_suffcolor;
    showMarkColours();
    ui.pushButton_13->setEnabled(false);
}

void OptionsDialog::on_pushButton_10_clicked()
{
    const QColor chosen = choose_colour(settings::insuffcolor, QStringLiteral("Seleziona un colore per i voti insufficienti..."));
    if (!chosen.isValid())
        return;
    // Normalised through the name in the same way as the colour for passing marks.
    settings::insuffcolor = QColor(chosen.name());
    showMarkColours();
    ui.pushButton_12->setEnabled(true);
}

void OptionsDialog::on_pushButton_12_clicked()
{
    settings::insuffcolor = settings::default_insuffcolor;
    showMarkColours();
    ui.pushButton_12->setEnabled(false);
}

void OptionsDialog::updateChart()
{
    const QColor chosen = choose_colour(settings::chartcolor, QStringLiteral("Seleziona un colore per i grafici:"));
    if (!chosen.isValid())
        return;
    // Written before restyleChart() and taken back by reject() if the dialog is not closed
    // normally.
    settings::chartcolor = chosen;
    ui.pushButton_7->setEnabled(true);
    restyleChart();
}

void OptionsDialog::on_pushButton_5_clicked()
{
    updateChart();
}

void OptionsDialog::on_pushButton_7_clicked()
{
    settings::chartcolor = settings::default_chartcolor;
    ui.pushButton_7->setEnabled(false);
    restyleChart();
}

// Also runs while showOptions() fills the box, where it merely writes back the value just read.
void OptionsDialog::on_checkBox_5_toggled(bool checked)
{
    settings::showarea = checked;
    restyleChart();
}

// Like the other spin box handlers it refreshes the samples only; the value reaches the settings
// in closeEvent().
void OptionsDialog::on_doubleSpinBox_valueChanged(double)
{
    roundPreview();
}

void OptionsDialog::on_doubleSpinBox_2_valueChanged(double)
{
    roundPreview();
}

void OptionsDialog::on_doubleSpinBox_3_valueChanged(double)
{
    roundPreview();
}

void OptionsDialog::on_doubleSpinBox_4_valueChanged(double)
{
    roundPreview();
}

void OptionsDialog::on_doubleSpinBox_5_valueChanged(double)
{
    roundPreview();
}

void OptionsDialog::updateTemplateList()
{
    const QStringList names = TemplatesManager::loadTemplatesList();
    ui.tableWidget->clearContents();
    ui.tableWidget->setRowCount(names.size());
    // Filled from the bottom up, so names A, B, C appear as C, B, A, the order the new-file dialog
    // shows too. The table owns the items, and clearContents() has deleted the earlier ones.
    for (int i = 0; i < names.size(); ++i)
        ui.tableWidget->setItem(names.size() - 1 - i, 0, new QTableWidgetItem(names.at(i)));
    // Called directly so that the buttons match the rebuilt table even if no selection signal
    // comes.
    on_tableWidget_itemSelectionChanged();
}

void OptionsDialog::on_tableWidget_itemSelectionChanged()
{
    const int selected = GuiUtil::rowSelectedCount(ui.tableWidget);
    // Deleting works on several rows at once, while editing and renaming need exactly one.
    ui.pushButton_6->setEnabled(selected >= 1);
    ui.pushButton_8->setEnabled(selected == 1);
    ui.pushButton_9->setEnabled(selected == 1);
}

// Falls back to the current cell when nothing is selected. An empty result means there is no
// template, and the callers stop on it.
QString OptionsDialog::selectedTemplate() const
{
    const QList<QTableWidgetItem*> selected = ui.tableWidget->selectedItems();
    const QTableWidgetItem* item = selected.isEmpty() ? ui.tableWidget->currentItem() : selected.first();
    return item ? item->text() : QString();
}

void OptionsDialog::on_pushButton_4_clicked()
{
    TemplateDialog editor(this);
    // A cancelled editor leaves the list as it is, so a rebuild, which replaces the items, is not
    // needed.
    if (editor.exec() == QDialog::Accepted)
        updateTemplateList();
}

void OptionsDialog::on_pushButton_8_clicked()
{
    const QString name = selectedTemplate();
    if (name.isEmpty())
        return;
    TemplateDialog editor(this);
    editor.setEditingMode(name);
    editor.setWindowTitle(name);
    editor.exec();
}

void OptionsDialog::on_pushButton_9_clicked()
{
    const QString oldName = selectedTemplate();
    if (oldName.isEmpty())
        return;
    const QString newName = QInputDialog::getText(
            nullptr, QStringLiteral("Rinomina ") + oldName,
            QStringLiteral("Inserisci il nuovo nome per il modello '") + oldName + QStringLiteral("'"), QLineEdit::Normal,
            oldName);
    // Cancelling and confirming an empty name both end here, since both return an empty text;
    // nothing is renamed.
    if (newName.isEmpty()) {
        updateTemplateList();
        return;
    }
    // The three checks run before anything is renamed, and each ends the attempt with a message of
    // its own, leaving the old name in place.
    if (TemplatesManager::checkExists(newName)) {
        QMessageBox::critical(nullptr, QStringLiteral("Errore!"),
                              QStringLiteral("Il modelllo ") + newName + QStringLiteral(" esiste già!"), QMessageBox::Ok);
        return;
    }
    if (TemplatesManager::isReservedName(newName)) {
        QMessageBox::critical(nullptr, QStringLiteral("Errore!"), TemplateDialog::reservedNameText(), QMessageBox::Ok);
        return;
    }
    if (!TemplatesManager::isValidName(newName)) {
        QMessageBox::critical(nullptr, QStringLiteral("Errore!"), TemplateDialog::invalidNameText(), QMessageBox::Ok);
        return;
    }
    QString reason;
    if (!TemplatesManager::renameTemplate(oldName, newName, &reason))
        QMessageBox::critical(nullptr, QStringLiteral("Errore!"),
                              QStringLiteral("Impossibile rinominare il modello \"") + oldName
                                      + QStringLiteral("\".\n") + reason,
                              QMessageBox::Ok);
    // Also reached after a failed rename, so the table shows the templates as they are now.
    updateTemplateList();
}

void OptionsDialog::on_pushButton_6_clicked()
{
    // The names are read from the table itself, so it must not be rebuilt inside the loop: that
    // would delete the items and lose the selection still to be worked through.
    for (int row = 0; row < ui.tableWidget->rowCount(); ++row) {
        QTableWidgetItem* item = ui.tableWidget->item(row, 0);
        if (!item || !item->isSelected())
            continue;
        const QString name = item->text();
        QString reason;
        // A failure is reported with its reason and the loop goes on to the next selected
        // template.
        if (!TemplatesManager::deleteTemplate(name, &reason))
            QMessageBox::critical(nullptr, QStringLiteral("Errore"),
                                  QStringLiteral("Impossibile eliminare il template \"") + name
                                          + QStringLiteral("\".\n") + reason,
                                  QMessageBox::Ok);
    }
    updateTemplateList();
}
