/*
 * Keeps the pupil's details and the term split as plain values, without checking them.
 */
#include "owner.h"

// Starts from today so that the date is valid: against a null date, RegxDocument::markTerm() would
// put every validly dated mark in term 2.
Owner::Owner()
    : m_firstTermEnd(QDate::currentDate())
{
}

QString Owner::name() const { return m_name; }
void Owner::name(const QString& newName) { m_name = newName; }

QString Owner::surname() const { return m_surname; }
void Owner::surname(const QString& newSurname) { m_surname = newSurname; }

QString Owner::school() const { return m_school; }
void Owner::school(const QString& newSchool) { m_school = newSchool; }

int Owner::year() const { return m_year; }
void Owner::year(int newYear) { m_year = newYear; }

TermType Owner::termType() const { return m_termType; }
void Owner::termType(TermType newTermType) { m_termType = newTermType; }

QDate Owner::firstTermEnd() const { return m_firstTermEnd; }
void Owner::firstTermEnd(const QDate& newFirstTermEnd) { m_firstTermEnd = newFirstTermEnd; }
