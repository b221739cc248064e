#include "guiutil.h"

#include "settingsmanager.h"

#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>

int GuiUtil::rowSelectedCount(QTableWidget* table)
{
    if (!table || !table->selectionModel())
        return 0;
    return table->selectionModel()->selectedRows(0).size();
}

QColor GuiUtil::colorAvg(double average)
{
    // NaN compares false and so counts as passing.
    if (average < 6)
        return settings::insuffcolor;
    return settings::suffcolor;
}

void GuiUtil::centerWindow(QWidget* window)
{
    if (!window)
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(),
                                            screen->availableGeometry()));
}
