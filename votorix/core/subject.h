#ifndef SUBJECT_H
#define SUBJECT_H

#include "mark.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class RegxDocument;

// How the whole-year table rounds a subject's averages.
enum ProfType {
    GoodProf = 0,   // to nearest
    StrictProf = 1  // truncated
};

// One school subject of a document with its marks in insertion order. Marks are held by
// pointer, so a Mark* from markAt() stays valid while other marks are added.
class Subject
{
public:
    Subject(RegxDocument* parentDoc, const QString& name);
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;

    // Names as the user types them and as templates give them are checked alike: taken
    // without the blanks around them, never empty, at most maxNameLength characters.
    static const int maxNameLength = 36;
    // The message that refuses a name (already trimmed); empty when the name is fine.
    static QString nameRefusal(const QString& name);
    // A name read from a template, where nobody can be asked: trimmed and, when longer than
    // the longest name, cut to it. Empty when nothing is left.
    static QString fittedName(const QString& text);

    QString name() const;
    void name(const QString& newName);

    ProfType profType() const;
    void profType(ProfType newProfType);

    RegxDocument* parentDoc() const;

    int marksCount() const;
    // nullptr for an index outside 0..marksCount()-1; removeMark() ignores such an index.
    Mark* markAt(int index) const;
    void addMark(const Mark& mark);
    void removeMark(int index);
    void removeAll();

    // Averages are -1 and highest/lowest 0 when no mark passes the masks.
    double media(int typeMask, int termMask) const;
    double mediaByMonth(int typeMask, int month) const;
    double highestMark(int typeMask, int termMask) const;
    double lowestMark(int typeMask, int termMask) const;
    int goodMarksCount(int typeMask, int termMask) const;
    int poorMarksCount(int typeMask, int termMask) const;

    // Calls the visitor for every mark of the type mask whose term passes the term mask.
    void forEachMark(int typeMask, int termMask, const std::function<void(const Mark&)>& visitor) const;
    void forEachMarkInMonth(int typeMask, int month, const std::function<void(const Mark&)>& visitor) const;

private:
    RegxDocument* m_parentDoc;
    QString m_name;
    ProfType m_profType = GoodProf;
    std::vector<std::unique_ptr<Mark>> m_marks;
};

#endif // SUBJECT_H
