/*
 * Pushes and pops cursors on Qt's application-wide override stack, so these objects must be
 * destroyed in the reverse order of their creation.
 */
#include "busycursor.h"

#include <QCursor>
#include <QGuiApplication>

BusyCursor::BusyCursor()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

BusyCursor::Pause::Pause()
    : paused(false)
{
    const QCursor* current = QGuiApplication::overrideCursor();
    // Only a wait cursor on top is covered; otherwise nothing is pushed, and the destructor must
    // then pop nothing.
    if (current && current->shape() == Qt::WaitCursor) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        paused = true;
    }
}

BusyCursor::Pause::~Pause()
{
    if (paused)
        QGuiApplication::restoreOverrideCursor();
}
