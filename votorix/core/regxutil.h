#ifndef REGXUTIL_H
#define REGXUTIL_H

#include <QByteArray>
#include <QString>

#include <cstddef>

// Helpers of the model: mask tests, averages and marks as text, the password hash.
namespace regxutil {

// A flag (mark type, term) lies in a mask when (flag | mask) == mask.
inline bool inMask(int flag, int mask)
{
    return (flag | mask) == mask;
}

inline bool isValidIndex(int index, std::size_t count)
{
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

// A password travels to the 7-Zip program as one line of its standard input.
inline bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Running arithmetic mean; -1 when nothing was added.
class MeanAccumulator
{
public:
    void add(double value)
    {
        m_sum += value;
        ++m_count;
    }
    int count() const { return m_count; }
    double result() const { return m_count == 0 ? -1.0 : m_sum / m_count; }

private:
    double m_sum = 0.0;
    int m_count = 0;
};

// "***" for a missing (negative) average. With round the value becomes an integer
// (truncated when truncate, else to nearest with halves up), written as a word when words;
// without round at most 3 significant digits with "." as decimal point.
QString toString(double value, bool round, bool words, bool truncate);

// The kept password hash: PBKDF2-HMAC-SHA256 of the UTF-8 password with a per-document
// salt. It lives in memory only; the archive's encryption is what protects the file.
QByteArray calculateHash(const QString& password, const QByteArray& salt);
QByteArray newSalt();
// Compares two hashes in constant time.
bool sameHash(const QByteArray& first, const QByteArray& second);

} // namespace regxutil

#endif // REGXUTIL_H
