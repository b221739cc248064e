/*
 * Keeps the open document's subjects, owner, password and file record, and signals its changes.
 * Adding or removing subjects and setting or removing the password end in setChanged(), which
 * moves the status on; edits made through docOwner() do not, so their caller must call it. After a
 * load or save, setFileInfo() records the file's identity, which fileChangedOnDisk() later
 * compares with the disk. The means pool the marks of the subjects in one accumulator.
 */
#include "regxdocument.h"

#include "regxexception.h"
#include "regxutil.h"

namespace {

const char* const wrong_old_password = "Vecchia password errata!";

} // namespace

RegxDocument::RegxDocument(QObject* parent)
    : QObject(parent), m_fileName(QStringLiteral("Nuovo File"))
{
}

RegxDocument::~RegxDocument() = default;

FileStatus RegxDocument::status() const { return m_status; }
bool RegxDocument::isCreated() const { return m_status == Created; }
bool RegxDocument::isNew() const { return m_status == New; }
bool RegxDocument::isUnsaved() const { return m_status == Unsaved; }
bool RegxDocument::isChanged() const { return m_status == New || m_status == Unsaved; }

void RegxDocument::setStatus(FileStatus status)
{
    // Stored before the signals go out, so that directly connected slots read the new status.
    m_status = status;
    if (isChanged())
        emit documentChanged();
    else
        emit documentSaved();
}

void RegxDocument::setChanged()
{
    // After a save, the first edit goes through setStatus(); the next finds Unsaved and emits
    // contentEdited() alone.
    if (m_status == Created)
        setStatus(New);
    else if (m_status == Saved)
        setStatus(Unsaved);
    emit contentEdited();
}

QString RegxDocument::filePath() const { return m_filePath; }
QString RegxDocument::fileName() const { return m_fileName; }
qint64 RegxDocument::size() const { return m_size; }
QFileInfo RegxDocument::fileInfo() const { return m_fileInfo; }

void RegxDocument::setFileInfo(const QFileInfo& info)
{
    // Takes the identity at the time of this call; a caller that measured it during the read or
    // write passes it to the other overload.
    setFileInfo(info, FileIdentity::ofPath(info.absoluteFilePath()));
}

void RegxDocument::setFileInfo(const QFileInfo& info, const FileIdentity& identity)
{
    m_fileInfo = info;
    // QFileInfo caches what it has read; without the refresh, the size could be the one from
    // before a save.
    m_fileInfo.refresh();
    m_filePath = m_fileInfo.absoluteFilePath();
    m_fileName = m_fileInfo.fileName();
    m_size = m_fileInfo.size();
    m_fileIdentity = identity;
}

bool RegxDocument::fileChangedOnDisk() const
{
    // With no file recorded there is nothing to compare with.
    if (!m_fileIdentity.exists)
        return false;
    // A file gone holds nothing that a save would lose.
    const FileIdentity now = FileIdentity::ofPath(m_filePath);
    return now.exists && now != m_fileIdentity;
}

bool RegxDocument::hasProtection() const
{
    // The hash alone decides: an empty one means unprotected.
    return !m_passwordHash.isEmpty();
}

bool RegxDocument::checkPassword(const QString& password) const
{
    return hasProtection() && regxutil::sameHash(regxutil::calculateHash(password, m_passwordSalt), m_passwordHash);
}

bool RegxDocument::isProtectionPending() const
{
    return m_protectionPending;
}

void RegxDocument::setProtectionPending(bool pending)
{
    m_protectionPending = pending;
}

void RegxDocument::setPassword(const QString& oldPassword, const QString& newPassword)
{
    // Both checks come before any assignment, so a throw leaves the old password, the pending flag
    // and the status as they were.
    if (hasProtection() && !checkPassword(oldPassword))
        throw RegxException(QString::fromUtf8(wrong_old_password));
    if (regxutil::hasLineBreak(newPassword))
        throw RegxException(QStringLiteral("La password non può contenere un ritorno a capo!"));
    // The hash is computed with this salt, and checkPassword() needs the same one again, so the
    // two are replaced together.
    m_passwordSalt = regxutil::newSalt();
    m_passwordHash = regxutil::calculateHash(newPassword, m_passwordSalt);
    m_protectionPending = false;
    setChanged();
}

void RegxDocument::removePassword(const QString& oldPassword)
{
    if (!hasProtection())
        throw RegxException(QStringLiteral("Chiamata errata: impossibile rimuovere la password da un file non protetto!"));
    if (!checkPassword(oldPassword))
        throw RegxException(QString::fromUtf8(wrong_old_password));
    m_passwordSalt.clear();
    m_passwordHash.clear();
    setChanged();
}

Owner* RegxDocument::docOwner() { return &m_owner; }
const Owner* RegxDocument::docOwner() const { return &m_owner; }

int RegxDocument::subjectsCount() const
{
    return static_cast<int>(m_subjects.size());
}

Subject* RegxDocument::subjectAt(int index) const
{
    return regxutil::isValidIndex(index, m_subjects.size()) ? m_subjects[static_cast<size_t>(index)].get() : nullptr;
}

void RegxDocument::addSubject(const QString& name)
{
    m_subjects.push_back(std::make_unique<Subject>(this, name));
    setChanged();
}

void RegxDocument::removeSubject(int index)
{
    if (!regxutil::isValidIndex(index, m_subjects.size()))
        return;
    // Destroys the subject, which ends the pointers subjectAt() gave for it; the subjects after it
    // move down one index.
    m_subjects.erase(m_subjects.begin() + index);
    setChanged();
}

void RegxDocument::removeAllSubjects()
{
    // Counts as an edit even when the list was already empty.
    m_subjects.clear();
    setChanged();
}

int RegxDocument::markTerm(const Mark& mark) const
{
    // A null mark date sorts before every valid one, so it falls in term 1.
    return mark.date() <= m_owner.firstTermEnd() ? 1 : 2;
}

double RegxDocument::generalMedia(int typeMask, int termMask) const
{
    // One accumulator for all subjects, not a mean of means: marks 6, 6, 6 in one and 10 in
    // another give 28 / 4 = 7, not 8.
    regxutil::MeanAccumulator mean;
    for (const auto& subject : m_subjects)
        subject->forEachMark(typeMask, termMask, [&mean](const Mark& mark) { mean.add(mark.value()); });
    return mean.result();
}

double RegxDocument::generalMediaByMonth(int typeMask, int month) const
{
    regxutil::MeanAccumulator mean;
    for (const auto& subject : m_subjects)
        subject->forEachMarkInMonth(typeMask, month, [&mean](const Mark& mark) { mean.add(mark.value()); });
    return mean.result();
}
