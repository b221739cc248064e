#ifndef REGXREADER_H
#define REGXREADER_H

#include <QString>

#include <functional>

class RegxDocument;

// Opens .regx files: a 7z archive holding one XML document.
class RegxReader
{
public:
    RegxReader() = delete;

    // Largest XML document accepted from an archive.
    static const qint64 maxDocumentSize = 64 * 1024 * 1024;

    // A new document that the caller owns, with status Saved and the file's information.
    // The working copy SettingsManager::tempFileName() itself is parsed directly (a copy
    // marked as protected gives a document waiting for its password). Otherwise the archive
    // is unpacked to memory, never beyond maxDocumentSize; when it needs a password
    // askPassword is called once. Only a document that was read completely replaces the
    // working copy, so a failed open leaves the open document's copy intact. Every failure
    // throws RegxException.
    static RegxDocument* readFile(const QString& path, std::function<QString()> askPassword);
};

#endif // REGXREADER_H
