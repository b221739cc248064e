/*
 * Holds one mark as a plain value and judges whether a typed text has the form of a mark. The two
 * sides are separate: verifyMark() gives only a verdict, and converts or stores nothing. It tries
 * three shapes in turn, each with its own fully anchored pattern.
 */
#include "mark.h"

#include <QRegularExpression>

// The index is the number itself: intNames.at(7) is "SETTE".
const QStringList Mark::intNames = {
    QStringLiteral("ZERO"), QStringLiteral("UNO"), QStringLiteral("DUE"), QStringLiteral("TRE"),
    QStringLiteral("QUATTRO"), QStringLiteral("CINQUE"), QStringLiteral("SEI"), QStringLiteral("SETTE"),
    QStringLiteral("OTTO"), QStringLiteral("NOVE"), QStringLiteral("DIECI")
};

Mark::Mark(double value, MarkType type, QDate date, const QString& description)
    : m_value(value), m_type(type), m_date(date), m_description(description)
{
}

double Mark::value() const { return m_value; }

void Mark::value(double newValue)
{
    // NaN fails both comparisons, so it leaves the old value too.
    if (newValue >= 0.0 && newValue <= 10.0)
        m_value = newValue;
}

MarkType Mark::type() const { return m_type; }
void Mark::type(MarkType newType) { m_type = newType; }

QDate Mark::date() const { return m_date; }
void Mark::date(QDate newDate) { m_date = newDate; }

QString Mark::description() const { return m_description; }
void Mark::description(const QString& newDescription) { m_description = newDescription; }

QString Mark::strValue() const
{
    // Six significant digits without trailing zeros: 7.0 gives "7", 6.6666667 gives "6.66667".
    return QString::number(m_value, 'g', 6);
}

namespace {

bool is_mark_number(int number)
{
    return number >= 1 && number <= 10;
}

bool is_signed_mark(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A([0-9]+)[+-]{0,2}\\z"));
    const QRegularExpressionMatch match = pattern.match(text);
    bool ok = false;
    // A run of digits too long for an int leaves ok false and is refused.
    const int number = match.hasMatch() ? match.captured(1).toInt(&ok) : 0;
    return ok && is_mark_number(number);
}

bool is_split_mark(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A([0-9]+)/([0-9]+)\\z"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    bool lowOk = false;
    bool highOk = false;
    const int low = match.captured(1).toInt(&lowOk);
    const int high = match.captured(2).toInt(&highOk);
    // Only neighbours in rising order pass: "6/7" does, "7/6", "6/8" and "10/11" do not.
    return lowOk && highOk && is_mark_number(low) && is_mark_number(high) && high == low + 1;
}

bool is_decimal_mark(const QString& text)
{
    // One digit before the point, so "9.75" passes and "10.0" does not.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9][.][0-9]+\\z"));
    return pattern.match(text).hasMatch();
}

} // namespace

bool Mark::verifyMark(QString text)
{
    return is_signed_mark(text) || is_split_mark(text) || is_decimal_mark(text);
}

bool Mark::operator==(const Mark& other) const
{
    return m_value == other.m_value && m_type == other.m_type && m_date == other.m_date
            && m_description == other.m_description;
}
