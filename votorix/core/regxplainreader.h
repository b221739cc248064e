#ifndef REGXPLAINREADER_H
#define REGXPLAINREADER_H

#include <QByteArray>
#include <QString>
#include <QStringRef>

#include <vector>

// Reads, element by element, the plain XML that the grade book writes: the UTF-8
// declaration first, elements with double-quoted attributes separated by blanks, the five
// named entities in values, whitespace between elements. It is a shortcut past a full XML
// reader, which takes half as long as a 7za run on a year of marks: on anything else
// (comments, character references, other encodings, namespaces, line breaks or tabs in
// values, malformed input) it throws NotPlain and the caller hands the document to a full
// reader, which decides. What it does read is well-formed XML, and it reports the same
// elements and attribute values as a full reader.
class RegxPlainReader
{
public:
    struct NotPlain {};
    enum Token { StartElement, EndElement, EndDocument };
    // How a plain document begins.
    static constexpr char declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

    explicit RegxPlainReader(const QByteArray& xml);
    RegxPlainReader(const RegxPlainReader&) = delete;
    RegxPlainReader& operator=(const RegxPlainReader&) = delete;

    Token readNext();
    // The element just started or ended.
    QStringRef name() const { return m_name; }
    // The attributes of the element just started; valid until the next readNext().
    int attributeCount() const { return m_attributeCount; }
    QStringRef attributeName(int index) const { return m_attributeNames[index]; }
    QStringRef attributeValue(int index) const { return m_attributeValues[index]; }

private:
    static const int max_attributes = 8;

    QString m_text;
    const ushort* m_data = nullptr;
    int m_size = 0;
    int m_pos = 0;
    std::vector<QStringRef> m_open;
    bool m_rootClosed = false;
    bool m_closePending = false;
    QStringRef m_name;
    int m_attributeCount = 0;
    QStringRef m_attributeNames[max_attributes];
    QStringRef m_attributeValues[max_attributes];
    QString m_decodedValues[max_attributes];

    // The next character, the text's terminating 0 at the end.
    ushort peek() const { return m_data[m_pos]; }
    void expect(char c);
    QStringRef readName();
    void readAttributes();
    QStringRef readValue(int slot);
    QStringRef readDecodedValue(int start, int slot);
    void appendEntity(QString& to);
    Token startElement();
    Token endElement();
    Token closeElement();
};

#endif // REGXPLAINREADER_H
