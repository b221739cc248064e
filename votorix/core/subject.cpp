/*
 * Holds a subject's marks and works out averages, extremes and counts from them at each call, with
 * nothing cached. The statistics go through forEachMark() or forEachMarkInMonth(), which pick the
 * marks and hand them to a small lambda. Changes made through the methods here end with
 * setChanged() on the parent document, which also decides the term of a mark, so that document
 * must outlive the subject.
 */
#include "subject.h"

#include "regxdocument.h"
#include "regxutil.h"

#include <algorithm>

QString Subject::nameRefusal(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("Il nome di una materia non può essere vuoto!");
    if (name.size() > maxNameLength)
        return QStringLiteral("Il nome di una materia può contenere al massimo %1 caratteri!").arg(maxNameLength);
    return QString();
}

QString Subject::fittedName(const QString& text)
{
    // The second trim is needed because the cut can end on a blank: 35 letters, a blank and
    // another word give the 35 letters alone.
    return text.trimmed().left(maxNameLength).trimmed();
}

Subject::Subject(RegxDocument* parentDoc, const QString& name)
    : m_parentDoc(parentDoc), m_name(name)
{
}

QString Subject::name() const { return m_name; }

// Stores the name unchecked; callers apply nameRefusal() or fittedName() first.
void Subject::name(const QString& newName)
{
    m_name = newName;
    m_parentDoc->setChanged();
}

ProfType Subject::profType() const { return m_profType; }

void Subject::profType(ProfType newProfType)
{
    m_profType = newProfType;
    m_parentDoc->setChanged();
}

RegxDocument* Subject::parentDoc() const { return m_parentDoc; }

int Subject::marksCount() const
{
    return static_cast<int>(m_marks.size());
}

// The subject keeps ownership: the pointer dies with removeMark() of that mark or removeAll().
Mark* Subject::markAt(int index) const
{
    return regxutil::isValidIndex(index, m_marks.size()) ? m_marks[static_cast<size_t>(index)].get() : nullptr;
}

// Stores a copy, so later changes to the caller's mark do not reach the subject.
void Subject::addMark(const Mark& mark)
{
    m_marks.push_back(std::make_unique<Mark>(mark));
    m_parentDoc->setChanged();
}

// Later marks move down by one index. An invalid index leaves the document unmarked as changed.
void Subject::removeMark(int index)
{
    if (!regxutil::isValidIndex(index, m_marks.size()))
        return;
    m_marks.erase(m_marks.begin() + index);
    m_parentDoc->setChanged();
}

void Subject::removeAll()
{
    m_marks.clear();
    m_parentDoc->setChanged();
}

void Subject::forEachMark(int typeMask, int termMask, const std::function<void(const Mark&)>& visitor) const
{
    for (const auto& mark : m_marks) {
        if (regxutil::inMask(mark->type(), typeMask) && regxutil::inMask(m_parentDoc->markTerm(*mark), termMask))
            visitor(*mark);
    }
}

// Compares the month number alone, whatever the year or term.
void Subject::forEachMarkInMonth(int typeMask, int month, const std::function<void(const Mark&)>& visitor) const
{
    for (const auto& mark : m_marks) {
        if (regxutil::inMask(mark->type(), typeMask) && mark->date().month() == month)
            visitor(*mark);
    }
}

double Subject::media(int typeMask, int termMask) const
{
    regxutil::MeanAccumulator mean;
    forEachMark(typeMask, termMask, [&mean](const Mark& mark) { mean.add(mark.value()); });
    return mean.result();
}

double Subject::mediaByMonth(int typeMask, int month) const
{
    regxutil::MeanAccumulator mean;
    forEachMarkInMonth(typeMask, month, [&mean](const Mark& mark) { mean.add(mark.value()); });
    return mean.result();
}

double Subject::highestMark(int typeMask, int termMask) const
{
    bool found = false;
    double highest = 0.0;
    forEachMark(typeMask, termMask, [&](const Mark& mark) {
        highest = found ? std::max(highest, mark.value()) : mark.value();
        found = true;
    });
    return highest;
}

double Subject::lowestMark(int typeMask, int termMask) const
{
    bool found = false;
    double lowest = 0.0;
    forEachMark(typeMask, termMask, [&](const Mark& mark) {
        // The first mark replaces the starting 0.0, which would otherwise win over positive marks:
        // 7 then 5 gives 5, not 0.
        lowest = found ? std::min(lowest, mark.value()) : mark.value();
        found = true;
    });
    return lowest;
}

// Exactly 6.0 is good and 5.75 is poor, so a mark falls under this count or poorMarksCount(), not
// both.
int Subject::goodMarksCount(int typeMask, int termMask) const
{
    int count = 0;
    forEachMark(typeMask, termMask, [&count](const Mark& mark) { count += mark.value() >= 6.0 ? 1 : 0; });
    return count;
}

int Subject::poorMarksCount(int typeMask, int termMask) const
{
    int count = 0;
    forEachMark(typeMask, termMask, [&count](const Mark& mark) { count += mark.value() < 6.0 ? 1 : 0; });
    return count;
}
