#ifndef WORKINGFOLDER_H
#define WORKINGFOLDER_H

#include <QString>

// The user's working folder in the system's temporary path ("VXTemp") and this instance's
// place in it. Only a folder of the user's own that nobody else may enter is used or read:
// when "VXTemp" is not such a folder, "VXTemp-<uid>" is tried, then a private folder of a
// name of its own ("VXTemp-<uid>-XXXXXX") is found again or made. One running instance holds
// the user's folder by its lock; every other one works in a folder of its own inside it
// ("instance-XXXXXX"), held by a lock of its own, so that no two instances ever write the
// same files. A folder whose lock nobody holds belongs to an instance that ended: what it
// left is taken up by the next start.
class WorkingFolder
{
public:
    WorkingFolder() = delete;

    // This instance's folder, without a trailing separator, made on demand.
    static QString path();
    // Gives this instance's folder up: its lock goes, and so does a folder of its own unless
    // it holds a working copy to recover. Left-over folders claimed but not dealt with stay
    // for the next start. The next path() takes a folder anew.
    static void release();
    // Claims the folder of the next instance that ended without giving its folder up (its
    // lock is free), so that no other start takes it too; empty when there is none left.
    // The user's other private folders that an earlier start chose are looked into too: one
    // holding a copy, and the instance folders inside.
    static QString claimLeftover();
    // Removes a claimed left-over instance folder with everything in it; of a claimed user
    // folder only the working copy goes.
    static void removeLeftover(const QString& folder);
    // Whether path is a real directory of the user's own closed to everyone else, after
    // making it when missing. An own directory that others may read but not write is
    // tightened.
    static bool makePrivate(const QString& path);
    // Makes a TMPDIR that names no folder count as unset for the whole program, Qt's own files
    // and the programs it starts included; to be called before anything reads it.
    static void forgetMissingTempPath();
    // The name of the working copy inside a folder.
    static QString copyName();
};

#endif // WORKINGFOLDER_H
