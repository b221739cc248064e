#ifndef REGXXML_H
#define REGXXML_H

#include <QByteArray>

#include <memory>

class RegxDocument;

// The XML document inside a .regx archive:
//
//   <regx version="1" application="2.6.0">
//     <owner name="" surname="" school="" year="3" termType="0" firstTermEnd="2024-12-20"/>
//     <subject name="Matematica" profType="0">
//       <mark value="7.25" type="1" date="2024-10-01" description="Verifica"/>
//     </subject>
//   </regx>
//
// One element per entity, every attribute required (application excepted), numbers in the
// C locale, dates as yyyy-MM-dd. No password or hash is ever written: protection is the
// archive's. Reading is strict: anything else throws RegxException "Cannot parse the file!".
class RegxXml
{
public:
    RegxXml() = delete;

    static const int formatVersion = 1;
    // Mark values that a file may hold: 0..10 plus the shorthand's "10++".
    static constexpr double maxMarkValue = 11.0;

    static QByteArray toXml(const RegxDocument& document);
    // A new document with the file's content; its status and file information are untouched.
    static std::unique_ptr<RegxDocument> fromXml(const QByteArray& xml);
    // Throws RegxException when the document holds something that a file can't carry, so
    // that no file is written that could not be read back.
    static void checkWritable(const RegxDocument& document);
};

#endif // REGXXML_H
