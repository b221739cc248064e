/*
 * A signal handler hands over to the Qt event loop through a socket pair: the handler writes a
 * byte to end 0, the notifier wakes on end 1, and the slot does the work a handler must not do.
 * The descriptors are shared by the whole process, so one watcher may exist at a time.
 */
#include "terminationwatcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler may only write to a descriptor; the event loop reads the other end.
int signal_pipe[2] = { -1, -1 };

extern "C" void on_termination_signal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe[0], &byte, 1);
}

void install_handler(int signalNumber)
{
    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    // System calls that the signal interrupts are restarted where possible instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(signalNumber, &action, nullptr);
}

void restore_default(int signalNumber)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

TerminationWatcher::TerminationWatcher(QObject* parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(signal_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationWatcher::signalReceived);
    // Only now, with both descriptors open, can the handler write.
    install_handler(SIGTERM);
    install_handler(SIGINT);
}

TerminationWatcher::~TerminationWatcher()
{
    if (!m_notifier)
        return;
    // The handlers go before the descriptors close, so that no late signal writes to a closed or
    // reused one.
    restore_default(SIGTERM);
    restore_default(SIGINT);
    ::close(signal_pipe[0]);
    ::close(signal_pipe[1]);
    signal_pipe[0] = signal_pipe[1] = -1;
}

bool TerminationWatcher::wasRequested() const
{
    return m_requested;
}

void TerminationWatcher::signalReceived()
{
    char byte = 0;
    // An unread byte would keep the notifier firing.
    [[maybe_unused]] const ssize_t got = ::read(signal_pipe[1], &byte, 1);
    m_requested = true;
    emit terminationRequested();
    QCoreApplication::quit();
}
