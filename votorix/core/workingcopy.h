#ifndef WORKINGCOPY_H
#define WORKINGCOPY_H

#include <QByteArray>
#include <QString>

class RegxDocument;

// The XML working copy of the open document (SettingsManager::tempFileName()) and the mark
// beside it that tells a later recovery that the document was protected. The mark is an
// empty file: it records the protection, never the password or anything derived from it.
class WorkingCopy
{
public:
    WorkingCopy() = delete;

    // Puts the XML in place of the working copy in one rename. A protected document's mark
    // is made before and an unprotected one's removed after, so that an interruption in
    // between never loses the record of a protection. A copy that repeats a file on disk (a
    // document just unpacked) need not reach the disk before it replaces the old one.
    // Returns the error, empty on success.
    static QString replace(const QByteArray& xml, bool isProtected, bool repeatsDisk = false);
    // The document as it is now, protected when it has a password or is waiting for one.
    static QString replace(const RegxDocument& document);
    static bool exists();
    static bool wasProtected();
    static void remove();
    static QString protectionMarkName();
    // Brings the next copy left by an instance that ended without closing its document into
    // this instance's place (this instance's own left-over copy first), with its protection
    // mark; false when none is left. The instance folder it came from goes.
    static bool takeNextLeftover();
    // Moves the working copy out of the way of later starts into a private folder of the
    // user's data, where it stays for the user; returns its new path, or an empty one with
    // the system's reason in error (the copy then stays where it is).
    static QString setAside(QString* error);
};

#endif // WORKINGCOPY_H
