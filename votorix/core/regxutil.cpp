/*
 * Turns averages and marks into display text, and derives and compares salted password hashes. A
 * salt from newSalt() must be kept beside its hash, because calculateHash() gives the same bytes
 * again only for the same password and salt; sameHash() then compares the two.
 */
#include "regxutil.h"

#include "mark.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace regxutil {

namespace {

const int hash_iterations = 20000;
const int hash_length = 32;
const int salt_length = 16;

int rounded_mark(double value, bool truncate)
{
    // 6.5 gives 7, and 6.9 gives 6 when truncated.
    const double integral = truncate ? std::trunc(value) : std::floor(value + 0.5);
    return static_cast<int>(integral);
}

} // namespace

QString toString(double value, bool round, bool words, bool truncate)
{
    if (!std::isfinite(value) || value < 0.0)
        return QStringLiteral("***");
    if (!round)
        return QString::number(value, 'g', 3);
    // The cap keeps the cast to int in range for huge values.
    const int number = rounded_mark(std::min(value, 1000.0), truncate);
    if (!words)
        return QString::number(number);
    // Values above 10 ("10++") have no word of their own.
    return Mark::intNames.at(std::clamp(number, 0, Mark::intNames.size() - 1));
}

QByteArray calculateHash(const QString& password, const QByteArray& salt)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              hash_iterations, hash_length);
}

QByteArray newSalt()
{
    QByteArray salt(salt_length, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return salt;
}

bool sameHash(const QByteArray& first, const QByteArray& second)
{
    if (first.size() != second.size())
        return false;
    // Differences are gathered over the whole length, without stopping at the first, so the time
    // taken does not tell where it lies.
    unsigned char difference = 0;
    for (int i = 0; i < first.size(); ++i)
        difference |= static_cast<unsigned char>(first[i] ^ second[i]);
    return difference == 0;
}

} // namespace regxutil
