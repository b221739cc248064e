#ifndef REGXEXCEPTION_H
#define REGXEXCEPTION_H

#include <QString>
#include <stdexcept>

// Every failure of the grade-book core reaches the user interface as one of these;
// what() carries the message in UTF-8, message() the same text as a QString.
class RegxException : public std::runtime_error
{
public:
    explicit RegxException(const QString& message);

    QString message() const;
};

#endif // REGXEXCEPTION_H
