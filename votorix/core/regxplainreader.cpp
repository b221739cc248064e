#include "regxplainreader.h"

#include <QTextCodec>

namespace {

bool is_xml_space(ushort code)
{
    return code == ' ' || code == '\n' || code == '\t' || code == '\r';
}

constexpr bool is_name_start(ushort code)
{
    return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || code == '_';
}

// Which of the first 128 characters a test takes, worked out once at compile time.
struct AsciiTable
{
    bool table[128] = {};
};

constexpr AsciiTable name_chars()
{
    AsciiTable chars;
    for (ushort code = 0; code < 128; ++code)
        chars.table[code] = is_name_start(code) || (code >= '0' && code <= '9') || code == '-' || code == '.';
    return chars;
}

// Characters below 0x40 that a value takes as they are: not the quote, the start of an
// entity or of markup, nor control characters (line breaks and tabs are a full reader's).
constexpr AsciiTable plain_value_chars()
{
    AsciiTable chars;
    for (ushort code = 0x20; code < 0x40; ++code)
        chars.table[code] = code != '"' && code != '&' && code != '<';
    return chars;
}

constexpr AsciiTable name_char_table = name_chars();
constexpr AsciiTable plain_value_char_table = plain_value_chars();

bool is_name_char(ushort code)
{
    return code < 128 && name_char_table.table[code];
}

bool is_reserved_name(const ushort* name, int size)
{
    return size >= 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'l';
}

// XML has no place for the non-characters U+FFFE and U+FFFF.
bool is_xml_noncharacter(ushort code)
{
    return code >= 0xfffe;
}

// The whole text, or nothing when a byte sequence is not UTF-8. A byte-order mark is kept as
// the character it is: after the declaration no XML reader takes it.
QString strict_utf8(const char* bytes, int size)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text = QTextCodec::codecForMib(106)->toUnicode(bytes, size, &state);
    if (state.invalidChars != 0 || state.remainingChars != 0)
        throw RegxPlainReader::NotPlain();
    return text;
}

} // namespace

RegxPlainReader::RegxPlainReader(const QByteArray& xml)
{
    const int length = int(sizeof(declaration) - 1);
    if (!xml.startsWith(declaration))
        throw NotPlain();
    m_text = strict_utf8(xml.constData() + length, xml.size() - length);
    m_data = m_text.utf16();
    m_size = m_text.size();
}

RegxPlainReader::Token RegxPlainReader::readNext()
{
    if (m_closePending)
        return closeElement();
    while (m_pos < m_size && is_xml_space(m_data[m_pos]))
        ++m_pos;
    if (m_pos >= m_size) {
        if (!m_rootClosed)
            throw NotPlain();
        return EndDocument;
    }
    // Comments, processing instructions or anything else after the root are a full reader's.
    if (m_rootClosed || peek() != '<')
        throw NotPlain();
    ++m_pos;
    if (peek() == '/') {
        ++m_pos;
        return endElement();
    }
    return startElement();
}

void RegxPlainReader::expect(char c)
{
    if (peek() != ushort(c))
        throw NotPlain();
    ++m_pos;
}

// ASCII names only; "xml..." names (namespace declarations among them) are a full reader's.
QStringRef RegxPlainReader::readName()
{
    const int start = m_pos;
    if (!is_name_start(peek()))
        throw NotPlain();
    // The text's terminating null ends every run of characters.
    const ushort* c = m_data + start + 1;
    while (is_name_char(*c))
        ++c;
    m_pos = int(c - m_data);
    if (is_reserved_name(m_data + start, m_pos - start))
        throw NotPlain();
    return QStringRef(&m_text, start, m_pos - start);
}

RegxPlainReader::Token RegxPlainReader::startElement()
{
    m_name = readName();
    readAttributes();
    if (peek() == '/') {
        ++m_pos;
        m_closePending = true;
    }
    expect('>');
    m_open.push_back(m_name);
    return StartElement;
}

RegxPlainReader::Token RegxPlainReader::endElement()
{
    const QStringRef name = readName();
    expect('>');
    if (m_open.empty() || m_open.back() != name)
        throw NotPlain();
    return closeElement();
}

RegxPlainReader::Token RegxPlainReader::closeElement()
{
    m_closePending = false;
    m_name = m_open.back();
    m_open.pop_back();
    m_rootClosed = m_open.empty();
    m_attributeCount = 0;
    return EndElement;
}

void RegxPlainReader::readAttributes()
{
    m_attributeCount = 0;
    while (true) {
        const int start = m_pos;
        while (m_data[m_pos] == ' ')
            ++m_pos;
        const ushort next = m_data[m_pos];
        if (next == '/' || next == '>')
            return;
        if (m_pos == start || m_attributeCount == max_attributes)
            throw NotPlain();
        const int slot = m_attributeCount++;
        m_attributeNames[slot] = readName();
        // An attribute given twice makes the document ill-formed.
        for (int earlier = 0; earlier < slot; ++earlier) {
            if (m_attributeNames[earlier].size() == m_attributeNames[slot].size()
                && m_attributeNames[earlier] == m_attributeNames[slot])
                throw NotPlain();
        }
        expect('=');
        expect('"');
        m_attributeValues[slot] = readValue(slot);
    }
}

// Up to the closing quote. Values with an entity are decoded into the slot's own text.
QStringRef RegxPlainReader::readValue(int slot)
{
    const int start = m_pos;
    const ushort* c = m_data + start;
    // Letters and most other characters come after every character that needs a look; the
    // text's terminating null stops the run.
    while (*c >= 0x40 ? !is_xml_noncharacter(*c) : plain_value_char_table.table[*c])
        ++c;
    m_pos = int(c - m_data);
    if (peek() == '"') {
        ++m_pos;
        return QStringRef(&m_text, start, m_pos - 1 - start);
    }
    if (peek() == '&')
        return readDecodedValue(start, slot);
    throw NotPlain();
}

QStringRef RegxPlainReader::readDecodedValue(int start, int slot)
{
    QString& decoded = m_decodedValues[slot];
    decoded = m_text.mid(start, m_pos - start);
    while (m_pos < m_size) {
        const ushort code = m_data[m_pos];
        if (code == '"') {
            ++m_pos;
            return QStringRef(&decoded);
        }
        if (code == '&') {
            appendEntity(decoded);
            continue;
        }
        if (code == '<' || code < 0x20 || is_xml_noncharacter(code))
            throw NotPlain();
        decoded.append(QChar(code));
        ++m_pos;
    }
    throw NotPlain();
}

void RegxPlainReader::appendEntity(QString& to)
{
    static const struct {
        QLatin1String text;
        char value;
    } entities[] = { { QLatin1String("&lt;"), '<' }, { QLatin1String("&gt;"), '>' }, { QLatin1String("&amp;"), '&' },
                     { QLatin1String("&quot;"), '"' }, { QLatin1String("&apos;"), '\'' } };
    const QStringRef rest(&m_text, m_pos, qMin(6, m_size - m_pos));
    for (const auto& entity : entities) {
        if (rest.startsWith(entity.text)) {
            to.append(QLatin1Char(entity.value));
            m_pos += entity.text.size();
            return;
        }
    }
    throw NotPlain();
}
