#ifndef OWNER_H
#define OWNER_H

#include <QDate>
#include <QString>

// How the school year is split into two terms.
enum TermType {
    TrimesterPentamester = 0,
    TwoQuadrimesters = 1
};

// The pupil who owns a document. Setters store what they are given and notify nobody:
// callers mark the document changed themselves.
class Owner
{
public:
    Owner();

    QString name() const;
    void name(const QString& newName);

    QString surname() const;
    void surname(const QString& newSurname);

    QString school() const;
    void school(const QString& newSchool);

    int year() const;
    void year(int newYear);

    TermType termType() const;
    void termType(TermType newTermType);

    QDate firstTermEnd() const;
    void firstTermEnd(const QDate& newFirstTermEnd);

private:
    QString m_name;
    QString m_surname;
    QString m_school;
    int m_year = 1;
    TermType m_termType = TrimesterPentamester;
    QDate m_firstTermEnd;
};

#endif // OWNER_H
