#ifndef TERMINATIONWATCHER_H
#define TERMINATIONWATCHER_H

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM and SIGINT into an orderly end of the event loops (exit code 0), so that a
// session logout or a supervising script stops the program like its own Quit does. Those
// who must keep something first hear terminationRequested(); every event loop then ends,
// the modal ones included, which return as if nobody had answered them.
class TerminationWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TerminationWatcher(QObject* parent = nullptr);
    ~TerminationWatcher() override;

    // Whether a termination came, also before the main event loop ran: a program that is
    // still starting then ends without running it.
    bool wasRequested() const;

signals:
    void terminationRequested();

private slots:
    void signalReceived();

private:
    QSocketNotifier* m_notifier = nullptr;
    bool m_requested = false;
};

#endif // TERMINATIONWATCHER_H
