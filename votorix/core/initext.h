#ifndef INITEXT_H
#define INITEXT_H

#include <QByteArray>

// Settings files edited as text. The settings class rewrites a whole file from what it could
// read, so that values it cannot read become "@Invalid()", odd keys change and comments go:
// here only the entries given are put in, and every other line stays as it was.
class IniText
{
public:
    IniText() = delete;

    // The old file with the entries of the general section of fresh (a file the settings
    // class wrote) in place of those of the same keys, each where its key first was, and the
    // others at the start of the general section (a new one at the top when there is none).
    static QByteArray withGeneralEntries(const QByteArray& old, const QByteArray& fresh);
};

#endif // INITEXT_H
