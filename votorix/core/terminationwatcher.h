#ifndef TERMINATIONWATCHER_H
#define TERMINATIONWATCHER_H

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into an orderly end of the event loop (exit code 0), so that a
// session logout or a supervising script stops the program like its own Quit does.
class TerminationWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TerminationWatcher(QObject* parent = nullptr);
    ~TerminationWatcher() override;

private slots:
    void signalReceived();

private:
    QSocketNotifier* m_notifier = nullptr;
};

#endif // TERMINATIONWATCHER_H
