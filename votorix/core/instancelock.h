#ifndef INSTANCELOCK_H
#define INSTANCELOCK_H

#include <QString>

// A lock that a running instance holds on a file in its working folder. It is the system's
// lock on the open file, so it goes with its holder however the holder ends (killed, or
// stopped halfway through taking it): a lock is stale exactly when nobody holds it, and a
// left-over file, empty or not, is taken over at once. The file names the holder's process
// for whoever looks.
class InstanceLock
{
public:
    explicit InstanceLock(const QString& path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock unless a running instance holds it (also another one of this process).
    bool tryLock();
    bool isLocked() const;
    // Removes the file and lets the lock go.
    void unlock();

private:
    QString m_path;
    int m_fd = -1;
};

#endif // INSTANCELOCK_H
