#ifndef MARK_H
#define MARK_H

#include <QDate>
#include <QString>
#include <QStringList>

// Bit flags: a type mask is an OR of them (7 = every type). The index of a type in the
// name tables is its flag shifted right by one bit.
enum MarkType {
    Written = 1,
    Oral = 2,
    Practical = 4
};

// One mark, copied by value.
class Mark
{
public:
    static const QStringList intNames;

    Mark(double value, MarkType type, QDate date, const QString& description);

    double value() const;
    // Keeps the old value when the new one is outside 0..10.
    void value(double newValue);

    MarkType type() const;
    void type(MarkType newType);

    QDate date() const;
    void date(QDate newDate);

    QString description() const;
    void description(const QString& newDescription);

    QString strValue() const;

    // Whether the text is a mark in the grade book's shorthand ("7", "6+", "6/7", "6.5").
    static bool verifyMark(QString text);

    bool operator==(const Mark& other) const;
    bool operator!=(const Mark& other) const { return !(*this == other); }

private:
    double m_value;
    MarkType m_type;
    QDate m_date;
    QString m_description;
};

#endif // MARK_H
