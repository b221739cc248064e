#include "aboutdialog.h"

#include "appinfo.h"
#include "guiutil.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace {

const QString about_icon = QStringLiteral(":/icons/default/48x48/help-about.png");
const QString license_icon = QStringLiteral(":/icons/default/48x48/help-about-license.png");

} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
{
    ui.setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui.stackedWidget->setCurrentIndex(0);
    ui.label_4->setText(QStringLiteral("Versione ") + QCoreApplication::applicationVersion());
    // Without a parent the box stays a top-level window with a close button only; with one it
    // must keep its dialog type or it would turn into a child widget.
    setWindowFlags(parent ? Qt::Dialog | Qt::WindowCloseButtonHint : Qt::WindowCloseButtonHint);
    GuiUtil::centerWindow(this);
    setFixedSize(size());
}

QUrl AboutDialog::donationUrl()
{
    return QUrl(appinfo::baseURL + QStringLiteral("dona"));
}

void AboutDialog::on_toolButton_toggled(bool checked)
{
    setWindowTitle(checked ? QStringLiteral("Licenza") : QStringLiteral("Informazioni"));
    setWindowIcon(QIcon(checked ? license_icon : about_icon));
    ui.stackedWidget->setCurrentIndex(checked ? 1 : 0);
    ui.toolButton->setText(checked ? QStringLiteral("Informazioni") : QStringLiteral("Licenza"));
    ui.toolButton->setIcon(QIcon(checked ? about_icon : license_icon));
}

void AboutDialog::on_toolButton_2_clicked()
{
    QDesktopServices::openUrl(donationUrl());
}
