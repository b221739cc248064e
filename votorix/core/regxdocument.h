#ifndef REGXDOCUMENT_H
#define REGXDOCUMENT_H

#include "fileidentity.h"
#include "mark.h"
#include "owner.h"
#include "subject.h"

#include <QByteArray>
#include <QFileInfo>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

// Save status of a document.
enum FileStatus {
    Created = 0,  // built in memory, unchanged since
    New = 1,      // changed, never written to a file
    Saved = 2,    // just read or written
    Unsaved = 3   // has a file and unsaved changes
};

// The open grade-book document: owner, subjects, protection and file information.
// Subjects are held by pointer, so a Subject* from subjectAt() stays valid while other
// subjects are added.
class RegxDocument : public QObject
{
    Q_OBJECT

public:
    explicit RegxDocument(QObject* parent = nullptr);
    ~RegxDocument() override;

    FileStatus status() const;
    bool isCreated() const;
    bool isNew() const;
    bool isUnsaved() const;
    bool isChanged() const;
    // Emits documentChanged() for New and Unsaved, documentSaved() for Created and Saved.
    void setStatus(FileStatus status);
    // Created becomes New, Saved becomes Unsaved (emitting documentChanged()); else the
    // status stays. Every call emits contentEdited().
    void setChanged();

    QString filePath() const;
    QString fileName() const;
    qint64 size() const;
    QFileInfo fileInfo() const;
    // Records the file a document was just read from or written to, with the identity it had
    // then (by default the one it has now).
    void setFileInfo(const QFileInfo& info);
    void setFileInfo(const QFileInfo& info, const FileIdentity& identity);
    // Whether the recorded file is there but no longer the one read or written: another
    // program or window saved it since.
    bool fileChangedOnDisk() const;

    bool hasProtection() const;
    // Throws RegxException "Vecchia password errata!" on a protected document whose password
    // is not oldPassword; otherwise protects the document with newPassword.
    void setPassword(const QString& oldPassword, const QString& newPassword);
    void removePassword(const QString& oldPassword);
    // Whether the password is the document's own (false on an unprotected document).
    bool checkPassword(const QString& password) const;
    // A document recovered from the working copy of a protected one: its password is not
    // known, yet it must not be saved without one. setPassword() ends the wait.
    bool isProtectionPending() const;
    void setProtectionPending(bool pending);

    Owner* docOwner();
    const Owner* docOwner() const;

    int subjectsCount() const;
    // nullptr for an index outside 0..subjectsCount()-1; removeSubject() ignores such an index.
    Subject* subjectAt(int index) const;
    void addSubject(const QString& name);
    void removeSubject(int index);
    void removeAllSubjects();

    // 1 when the mark is dated on or before the first-term end, else 2.
    int markTerm(const Mark& mark) const;
    // Mean of all marks of all subjects passing the masks (every mark weighs the same); -1 when none.
    double generalMedia(int typeMask, int termMask) const;
    // Mean of the marks of the type mask dated in that month (1..12, any year); -1 when none.
    double generalMediaByMonth(int typeMask, int month) const;

signals:
    void documentChanged();
    void documentSaved();
    // The content changed, whatever the status was.
    void contentEdited();

private:
    Owner m_owner;
    std::vector<std::unique_ptr<Subject>> m_subjects;
    QByteArray m_passwordSalt;
    QByteArray m_passwordHash;
    bool m_protectionPending = false;
    FileStatus m_status = Created;
    QFileInfo m_fileInfo;
    FileIdentity m_fileIdentity;
    QString m_filePath;
    QString m_fileName;
    qint64 m_size = 0;
};

#endif // REGXDOCUMENT_H
