#ifndef REGXWRITER_H
#define REGXWRITER_H

#include <QString>

#include <functional>

class RegxDocument;

// Saves documents as .regx files.
class RegxWriter
{
public:
    RegxWriter() = delete;

    // Writes the XML working copy, packs it into a fresh archive (encrypted, headers
    // included, when the document is protected: askPassword must then answer the
    // document's password) and puts that archive in place of path atomically, so that a
    // failed save leaves the previous file intact. On success the status becomes Saved and
    // the file information is recorded. Every failure throws RegxException.
    // When path is the document's own file and that changed on disk since it was read or
    // last written, replaceChanged (if given) is asked first: false leaves the file as it is
    // and returns false. Without it the file is replaced.
    static bool writeFile(RegxDocument& document, const QString& path, std::function<QString()> askPassword,
                          std::function<bool()> replaceChanged = nullptr);
};

#endif // REGXWRITER_H
