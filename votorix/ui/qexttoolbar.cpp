/*
 * Passes the tool bar's new size on as a signal at each resize.
 */
#include "qexttoolbar.h"

QExtToolBar::QExtToolBar(QWidget* parent)
    : QToolBar(parent)
{
}

QExtToolBar::QExtToolBar(const QString& title, QWidget* parent)
    : QToolBar(title, parent)
{
}

void QExtToolBar::resizeEvent(QResizeEvent* /*event*/)
{
    emit sizeChanged(geometry().size());
}
