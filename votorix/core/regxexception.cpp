/*
 * Carries a QString message through std::runtime_error as UTF-8, so accented letters survive.
 */
#include "regxexception.h"

RegxException::RegxException(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString())
{
}

QString RegxException::message() const
{
    return QString::fromUtf8(what());
}
