#ifndef QEXTTOOLBAR_H
#define QEXTTOOLBAR_H

#include <QToolBar>

// A tool bar that reports its size on every resize, so the window can fit its height.
class QExtToolBar : public QToolBar
{
    Q_OBJECT

public:
    explicit QExtToolBar(QWidget* parent = nullptr);
    explicit QExtToolBar(const QString& title, QWidget* parent = nullptr);

signals:
    void sizeChanged(QSize size);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

#endif // QEXTTOOLBAR_H
