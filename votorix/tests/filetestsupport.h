#ifndef FILETESTSUPPORT_H
#define FILETESTSUPPORT_H

// Reading and writing whole files in the tests, and the messages of the document files' errors.

#include "regxexception.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtTest>

#include <functional>

// The file's bytes, or "<missing>" when it cannot be read.
inline QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces the file's content; a failure fails the calling test.
inline void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// The message of the RegxException that the action throws, or "<no exception>".
inline QString message_of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const RegxException& e) {
        return e.message();
    }
    return QStringLiteral("<no exception>");
}

#endif // FILETESTSUPPORT_H
