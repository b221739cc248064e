/*
 * Turns a document into XML bytes and back, with a fast path and a general one in each direction.
 * Writing tries PlainXmlText and falls back to QXmlStreamWriter; both go through the same
 * attribute templates, so the order of attributes is set in one place. Reading tries
 * WrittenFormReader, then DocumentParser over the plain reader, then DocumentParser over
 * QXmlStreamReader, each starting again from the first byte. The written layout is thus known to
 * both PlainXmlText and WrittenFormReader, which must change together. toXml() does not validate:
 * checkWritable() has to be called before it.
 */
#include "regxxml.h"

#include "appinfo.h"
#include "regxdocument.h"
#include "regxexception.h"
#include "regxplainreader.h"

#include <QLocale>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <cstring>

namespace {

const char* const parse_error = "Cannot parse the file!";

// A RegxException is final: fromXml() catches only NotPlain, so after this no further reader is
// tried.
[[noreturn]] void fail()
{
    throw RegxException(QString::fromUtf8(parse_error));
}

// The shortest digits that read back as the same double: 7.25 gives 7.25. A very small value such
// as 0.00001 comes out as 1e-05, which plain_decimal() does not take and Attributes::real()
// converts.
QString number_text(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// These range checks serve checkWritable() and the readers alike, so a document that passes the
// first is not refused for its ranges when it is read again. Widening one widens both sides.
bool is_valid_year(int year) { return year >= 1 && year <= 5; }
bool is_valid_term_type(int type) { return type == TrimesterPentamester || type == TwoQuadrimesters; }
bool is_valid_prof_type(int type) { return type == GoodProf || type == StrictProf; }
bool is_valid_mark_type(int type) { return type == Written || type == Oral || type == Practical; }

// Dates are written as yyyy-MM-dd, with four-digit years. They are read and written digit by
// digit: a format string costs a local time-zone lookup for every date.
bool is_valid_date(const QDate& date)
{
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

bool is_valid_mark_value(double value)
{
    return std::isfinite(value) && value >= 0.0 && value <= RegxXml::maxMarkValue;
}

// XML 1.0 carries neither most control characters nor unpaired surrogates.
bool is_xml_text(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const ushort code = c.unicode();
        // Ordinary text passes on this one test; only control characters, surrogates and code
        // units from 0xE000 up go on to the others.
        if (code >= 0x20 && code < 0xD800)
            continue;
        if (code < 0x20 && code != 0x9 && code != 0xA && code != 0xD)
            return false;
        if (code == 0xFFFE || code == 0xFFFF)
            return false;
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            // Steps over the low half, which the next round would otherwise refuse as unpaired.
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// An element or attribute name against the expected one, without a library call: every
// element of a document asks a few of these.
bool is_name(const QStringRef& text, QLatin1String name)
{
    if (text.size() != name.size())
        return false;
    const QChar* chars = text.unicode();
    for (int i = 0; i < name.size(); ++i) {
        // The cast keeps a byte from 0x80 up from turning negative where char is signed.
        if (chars[i].unicode() != uchar(name.data()[i]))
            return false;
    }
    return true;
}

bool has_outer_space(const QStringRef& text)
{
    // Qt's number conversions ignore blanks around a number, so their callers use this to refuse a
    // value such as " 5". The empty test comes first because front() and back() need a character.
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}

// The number helpers read either the general readers' text (QStringRef) or the bytes of
// the written form (QLatin1String) alike.
template<class Text>
qint64 ascii_digits(const Text& text, int from, int count)
{
    // The result is -1 at the first character that is not a digit, a value that digits alone
    // cannot give; a count of 0 gives 0. The caller keeps from + count within the text and the
    // count at 18 or less, so that the number fits.
    qint64 number = 0;
    for (int i = from; i < from + count; ++i) {
        const ushort code = text.at(i).unicode();
        if (code < '0' || code > '9')
            return -1;
        number = number * 10 + (code - '0');
    }
    return number;
}

template<class Text>
int index_of_point(const Text& text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).unicode() == '.')
            return i;
    }
    return -1;
}

// A run of up to 9 ASCII digits, as nearly every number in a file is: read without the
// locale machinery, to the same value.
template<class Text>
bool plain_integer(const Text& text, int& number)
{
    // Nine digits reach at most 999999999, which fits an int; ten might not. A sign is not a
    // digit, so -5 is left to the caller as well.
    if (text.isEmpty() || text.size() > 9)
        return false;
    const qint64 digits = ascii_digits(text, 0, text.size());
    // After a failure number holds -1, so it must not be used unless the result is true.
    number = int(digits);
    return digits >= 0;
}

// A decimal without sign, exponent or leading zero and with at most 15 digits: its digits
// and the power of ten are exact doubles, so their quotient is the correctly rounded value,
// the one that a full conversion gives.
template<class Text>
bool plain_decimal(const Text& text, double& number)
{
    static const double powers_of_ten[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12,
                                            1e13, 1e14, 1e15 };
    const int point = index_of_point(text);
    const int integerDigits = point < 0 ? text.size() : point;
    const int fractionDigits = point < 0 ? 0 : text.size() - point - 1;
    // Leaves out forms such as ".5", "5." and "07". The limit of 15 digits keeps the scaled number
    // below 2^53, where a double holds every integer exactly.
    if (integerDigits < 1 || (point >= 0 && fractionDigits < 1) || integerDigits + fractionDigits > 15
        || (integerDigits > 1 && text.at(0).unicode() == '0'))
        return false;
    const qint64 integerPart = ascii_digits(text, 0, integerDigits);
    const qint64 fractionPart = fractionDigits > 0 ? ascii_digits(text, point + 1, fractionDigits) : 0;
    if (integerPart < 0 || fractionPart < 0)
        return false;
    // For 7.25 the integer part 7 is multiplied by ten twice to 700, the fraction 25 is added, and
    // 725 / 100 gives 7.25. A fraction such as 05 keeps its place because the power follows the
    // count of digits and not their value.
    qint64 digits = integerPart;
    for (int i = 0; i < fractionDigits; ++i)
        digits *= 10;
    number = double(digits + fractionPart) / powers_of_ten[fractionDigits];
    return true;
}

// Exactly yyyy-MM-dd in ASCII digits, with a year a file carries; an invalid date otherwise.
template<class Text>
QDate iso_date(const Text& text)
{
    // The length is tested first, so that the fixed positions below all exist.
    if (text.size() != 10 || text.at(4).unicode() != '-' || text.at(7).unicode() != '-')
        return QDate();
    const int year = int(ascii_digits(text, 0, 4));
    const int month = int(ascii_digits(text, 5, 2));
    const int day = int(ascii_digits(text, 8, 2));
    // A non-digit in the year gives -1 and fails the same test as the year 0000. A month of 13 or
    // a 30th of February passes here, and QDate then makes an invalid date of it.
    if (year < 1 || month < 0 || day < 0)
        return QDate();
    return QDate(year, month, day);
}

void put_digits(QChar* out, int number, int count)
{
    // Filled from the right and padded with zeros: 7 in two places gives 07. A number with more
    // digits than places would lose its leading ones.
    for (int i = count - 1; i >= 0; --i) {
        out[i] = QLatin1Char(char('0' + number % 10));
        number /= 10;
    }
}

// yyyy-MM-dd for the years a file carries.
QString iso_date_text(const QDate& date)
{
    // checkWritable() refuses such a date, so this serves a call made without that check;
    // put_digits() would cut a year of five digits.
    if (!is_valid_date(date))
        return date.toString(Qt::ISODate);
    // Starts as ten hyphens. The digits overwrite all but positions 4 and 7, which remain as the
    // separators.
    QString text(10, QLatin1Char('-'));
    QChar* out = text.data();
    put_digits(out, date.year(), 4);
    put_digits(out + 5, date.month(), 2);
    put_digits(out + 8, date.day(), 2);
    return text;
}

// ---- writing

// The attributes of each element, in the order written, for either writer below.
template<class Writer>
void write_root_attributes(Writer& xml)
{
    // WrittenFormReader matches the attributes of this and the next three functions by their exact
    // order and spacing. A change of order here without one there still gives readable files, but
    // they all go to the slower readers.
    xml.writeAttribute(QLatin1String("version"), QString::number(RegxXml::formatVersion));
    xml.writeAttribute(QLatin1String("application"), appinfo::completeVersion);
}

template<class Writer>
void write_owner_attributes(Writer& xml, const Owner& owner)
{
    xml.writeAttribute(QLatin1String("name"), owner.name());
    xml.writeAttribute(QLatin1String("surname"), owner.surname());
    xml.writeAttribute(QLatin1String("school"), owner.school());
    xml.writeAttribute(QLatin1String("year"), QString::number(owner.year()));
    xml.writeAttribute(QLatin1String("termType"), QString::number(owner.termType()));
    xml.writeAttribute(QLatin1String("firstTermEnd"), iso_date_text(owner.firstTermEnd()));
}

template<class Writer>
void write_subject_attributes(Writer& xml, const Subject& subject)
{
    xml.writeAttribute(QLatin1String("name"), subject.name());
    xml.writeAttribute(QLatin1String("profType"), QString::number(subject.profType()));
}

template<class Writer>
void write_mark_attributes(Writer& xml, const Mark& mark)
{
    xml.writeAttribute(QLatin1String("value"), number_text(mark.value()));
    xml.writeAttribute(QLatin1String("type"), QString::number(mark.type()));
    xml.writeAttribute(QLatin1String("date"), iso_date_text(mark.date()));
    xml.writeAttribute(QLatin1String("description"), mark.description());
}

void write_owner(QXmlStreamWriter& xml, const Owner& owner)
{
    xml.writeEmptyElement(QStringLiteral("owner"));
    write_owner_attributes(xml, owner);
}

void write_mark(QXmlStreamWriter& xml, const Mark& mark)
{
    xml.writeEmptyElement(QStringLiteral("mark"));
    write_mark_attributes(xml, mark);
}

void write_subject(QXmlStreamWriter& xml, const Subject& subject)
{
    xml.writeStartElement(QStringLiteral("subject"));
    write_subject_attributes(xml, subject);
    for (int i = 0; i < subject.marksCount(); ++i)
        write_mark(xml, *subject.markAt(i));
    // Without marks, the stream writer closes the start tag as an empty element here;
    // PlainXmlText::subject() has a branch of its own to give the same text.
    xml.writeEndElement();
}

// The text that the stream writer above, with auto-formatting, gives the document, put
// together directly: the stream writer costs more than everything else of a save but the
// 7-Zip program. A text with a character that the stream writer does not write as it is,
// nor as one of its escapes, leaves the whole document to the stream writer.
class PlainXmlText
{
public:
    // The whole text is built here, and bytes() only converts it. The document is not kept, so
    // later changes to it do not show.
    explicit PlainXmlText(const RegxDocument& document)
    {
        int marks = 0;
        for (int i = 0; i < document.subjectsCount(); ++i)
            marks += document.subjectAt(i)->marksCount();
        // An estimate, not a limit: about 100 characters for each subject and mark. 10 subjects
        // with 300 marks in all reserve 1024 + 100 * 310 = 32024 characters, and a longer text
        // just grows the string.
        m_text.reserve(1024 + 100 * (document.subjectsCount() + marks));
        m_text.append(QLatin1String(RegxPlainReader::declaration));
        start(QLatin1String("regx"), 0);
        // Passes itself as the Writer, so writeAttribute() has to stay callable in the same way as
        // that of QXmlStreamWriter.
        write_root_attributes(*this);
        m_text.append(QLatin1Char('>'));
        owner(*document.docOwner());
        for (int i = 0; i < document.subjectsCount(); ++i)
            subject(*document.subjectAt(i));
        // The last line end is the one that writeEndDocument() adds in the stream writer's form.
        m_text.append(QLatin1String("\n</regx>\n"));
    }

    // Empty when the stream writer must write the document.
    QByteArray bytes() const { return m_plain ? m_text.toUtf8() : QByteArray(); }

    void writeAttribute(QLatin1String name, const QString& value)
    {
        m_text.append(QLatin1Char(' '));
        m_text.append(name);
        m_text.append(QLatin1String("=\""));
        const QChar* const end = value.constEnd();
        for (const QChar* c = value.constBegin(); c != end; ++c) {
            // A pair is one character and is copied whole. escaped() would take each half for an
            // unpaired surrogate and give up the plain form.
            if (c->isHighSurrogate() && c + 1 != end && (c + 1)->isLowSurrogate()) {
                m_text.append(c, 2);
                ++c;
            } else {
                escaped(*c);
            }
        }
        m_text.append(QLatin1Char('"'));
    }

private:
    QString m_text;
    bool m_plain = true;

    void start(QLatin1String name, int depth)
    {
        // Takes only the front of the literal, a line end and eight blanks: depth 1 uses 5
        // characters, depth 2 all 9. A deeper element needs a longer literal, or this reads past
        // its end.
        m_text.append(QLatin1String("\n        ", 1 + depth * 4));
        m_text.append(QLatin1Char('<'));
        m_text.append(name);
    }

    void escaped(QChar c)
    {
        const ushort code = c.unicode();
        // The characters that need an escape all lie below 0x3F, the last being '>' at 0x3E, so
        // letters skip the switch.
        if (code >= 0x3F && code < 0xD800) {
            m_text.append(c);
            return;
        }
        switch (code) {
        case '<': m_text.append(QLatin1String("&lt;")); return;
        case '>': m_text.append(QLatin1String("&gt;")); return;
        case '&': m_text.append(QLatin1String("&amp;")); return;
        case '"': m_text.append(QLatin1String("&quot;")); return;
        // A raw tab or line break in an attribute would come back from an XML reader as a blank,
        // so these three are written as character references.
        case '\t': m_text.append(QLatin1String("&#9;")); return;
        case '\n': m_text.append(QLatin1String("&#10;")); return;
        case '\r': m_text.append(QLatin1String("&#13;")); return;
        default:
            break;
        }
        // The character is still appended, but one such character is enough for bytes() to discard
        // the whole text.
        if (code < 0x20 || c.isSurrogate() || code >= 0xFFFE)
            m_plain = false;
        m_text.append(c);
    }

    void owner(const Owner& owner)
    {
        start(QLatin1String("owner"), 1);
        write_owner_attributes(*this, owner);
        m_text.append(QLatin1String("/>"));
    }

    void subject(const Subject& subject)
    {
        start(QLatin1String("subject"), 1);
        write_subject_attributes(*this, subject);
        if (subject.marksCount() == 0) {
            m_text.append(QLatin1String("/>"));
            return;
        }
        m_text.append(QLatin1Char('>'));
        for (int i = 0; i < subject.marksCount(); ++i)
            mark(*subject.markAt(i));
        m_text.append(QLatin1String("\n    </subject>"));
    }

    void mark(const Mark& mark)
    {
        start(QLatin1String("mark"), 2);
        write_mark_attributes(*this, mark);
        m_text.append(QLatin1String("/>"));
    }
};

// ---- reading

// The attributes of one element: exactly the expected names, each once, every value text
// that a file can carry. Values are read in place, before the reader moves on.
class Attributes
{
public:
    template<class Elements>
    Attributes(const Elements& elements, std::initializer_list<QLatin1String> required,
               std::initializer_list<QLatin1String> optional = {})
    {
        // Required names take the first slots and optional ones follow, so the last loop below
        // finds a missing attribute by looking at the first required.size() slots alone. It also
        // makes the place of an attribute in the written order equal to its slot.
        for (QLatin1String name : required)
            m_names[m_count++] = name;
        for (QLatin1String name : optional)
            m_names[m_count++] = name;
        for (int i = 0; i < elements.attributeCount(); ++i) {
            const int slot = slotOf(elements.attributeName(i), i);
            const QStringRef value = elements.attributeValue(i);
            // The order of these tests matters: slot is known to be a valid index before m_found
            // is asked, and a slot already found means a repeated attribute. The text is scanned
            // only for readers that do not vouch for it themselves.
            if (elements.attributeHasNamespace(i) || slot < 0 || m_found[slot]
                || (!Elements::valuesAreXmlText && !is_xml_text(value)))
                fail();
            m_values[slot] = value;
            m_found[slot] = true;
        }
        for (int slot = 0; slot < int(required.size()); ++slot) {
            if (!m_found[slot])
                fail();
        }
    }

    // Returns a copy, which may outlive the reader's current element; value() only refers to the
    // reader's text.
    QString text(QLatin1String name) const { return value(name).toString(); }

    int integer(QLatin1String name) const
    {
        const QStringRef text = value(name);
        int number = 0;
        if (plain_integer(text, number))
            return number;
        // Signed numbers and those of more than nine digits come here. Zero padding within nine
        // digits, as in 007, has already been read as 7 above.
        bool ok = false;
        number = text.toInt(&ok);
        if (!ok || has_outer_space(text))
            fail();
        return number;
    }

    double real(QLatin1String name) const
    {
        const QStringRef text = value(name);
        double number = 0.0;
        if (plain_decimal(text, number))
            return number;
        bool ok = false;
        number = text.toDouble(&ok);
        if (!ok || has_outer_space(text) || !std::isfinite(number))
            fail();
        return number;
    }

    QDate date(QLatin1String name) const
    {
        const QDate date = iso_date(value(name));
        if (!date.isValid())
            fail();
        return date;
    }

private:
    // The constructor does not check this bound, so it must cover the longest list of names given
    // to it; the owner's has six.
    static const int max_names = 8;

    QLatin1String m_names[max_names];
    QStringRef m_values[max_names];
    bool m_found[max_names] = {};
    int m_count = 0;

    // Attributes mostly come in the order written: the slot of that place is tried first.
    int slotOf(const QStringRef& name, int place) const
    {
        // Only a shortcut: with attributes in another order the search below still finds the slot,
        // so order does not matter to this class.
        if (place < m_count && is_name(name, m_names[place]))
            return place;
        for (int slot = 0; slot < m_count; ++slot) {
            if (is_name(name, m_names[slot]))
                return slot;
        }
        return -1;
    }

    QStringRef value(QLatin1String name) const
    {
        for (int slot = 0; slot < m_count; ++slot) {
            if (m_names[slot] == name)
                return m_values[slot];
        }
        // The text is null here for a name that was not listed, as it is for an optional attribute
        // that is absent.
        return QStringRef();
    }
};

using Token = RegxPlainReader::Token;

// The elements of a document as a full XML reader reports them. Whitespace and comments
// between elements are skipped, everything else (text, DTDs, processing instructions,
// errors) is refused.
class XmlElements
{
public:
    explicit XmlElements(const QByteArray& xml)
        : m_xml(xml)
    {
    }

    Token readNext()
    {
        // Goes round until there is a token that DocumentParser knows; comments and blanks between
        // elements never reach it.
        while (true) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                // Kept for the whole element, because Attributes asks for names and values one
                // index at a time.
                m_attributes = m_xml.attributes();
                return Token::StartElement;
            case QXmlStreamReader::EndElement:
                return Token::EndElement;
            case QXmlStreamReader::EndDocument:
                if (m_xml.hasError())
                    fail();
                return Token::EndDocument;
            case QXmlStreamReader::StartDocument:
            case QXmlStreamReader::Comment:
                continue;
            case QXmlStreamReader::Characters:
                if (m_xml.isWhitespace())
                    continue;
                // fail() does not return, so control does not run on into the default case.
                fail();
            // Malformed XML arrives here as the Invalid token, together with DTDs, entity
            // references and processing instructions.
            default:
                fail();
            }
        }
    }

    QStringRef name() const { return m_xml.name(); }
    int attributeCount() const { return m_attributes.size(); }
    // The qualified name keeps its prefix, so x:name does not pass for name.
    QStringRef attributeName(int index) const { return m_attributes.at(index).qualifiedName(); }
    QStringRef attributeValue(int index) const { return m_attributes.at(index).value(); }
    bool attributeHasNamespace(int index) const { return !m_attributes.at(index).namespaceUri().isEmpty(); }
    // Makes Attributes run is_xml_text() on every value.
    static constexpr bool valuesAreXmlText = false;

private:
    QXmlStreamReader m_xml;
    QXmlStreamAttributes m_attributes;
};

// The plain form, which carries no namespaces, and whose reader takes only values of
// characters that XML carries.
class PlainElements : public RegxPlainReader
{
public:
    using RegxPlainReader::RegxPlainReader;

    bool attributeHasNamespace(int) const { return false; }
    static constexpr bool valuesAreXmlText = true;
};

// Walks the document from the top: the root, one owner, then the subjects with their marks. Each
// read method is entered when the start tag of its element has just been read, takes the
// attributes before any further token, and returns after the end tag has been consumed. Elements
// supplies the tokens, so both general readers obey the same rules of content.
template<class Elements>
class DocumentParser
{
public:
    explicit DocumentParser(const QByteArray& xml)
        : m_elements(xml)
    {
    }

    std::unique_ptr<RegxDocument> parse()
    {
        auto document = std::make_unique<RegxDocument>();
        expectStart(QLatin1String("regx"));
        readRoot(*document);
        // After the root only the end of the document may follow.
        if (m_elements.readNext() != Token::EndDocument)
            fail();
        return document;
    }

private:
    Elements m_elements;
    // Set by nextIsStart() alone, so that after a false its caller can tell the end of an element
    // from the end of the document.
    Token m_token = Token::EndDocument;

    // Whether the next element token starts an element, which must then have that name.
    bool nextIsStart(QLatin1String name)
    {
        m_token = m_elements.readNext();
        if (m_token == Token::StartElement && !is_name(m_elements.name(), name))
            fail();
        // False covers EndElement and EndDocument alike; a start tag with another name has already
        // failed above.
        return m_token == Token::StartElement;
    }

    void expectStart(QLatin1String name)
    {
        if (!nextIsStart(name))
            fail();
    }

    void expectEnd()
    {
        if (m_elements.readNext() != Token::EndElement)
            fail();
    }

    void readRoot(RegxDocument& document)
    {
        // The application may be absent and its value is not used, but when present it must still
        // be text that XML can carry.
        const Attributes root(m_elements, { QLatin1String("version") }, { QLatin1String("application") });
        if (root.integer(QLatin1String("version")) != RegxXml::formatVersion)
            fail();
        expectStart(QLatin1String("owner"));
        readOwner(*document.docOwner());
        // The call that ends the loop has consumed the root's end tag, so the token is checked
        // below instead of reading another.
        while (nextIsStart(QLatin1String("subject")))
            readSubject(document);
        if (m_token != Token::EndElement)
            fail();
    }

    void readOwner(Owner& owner)
    {
        const Attributes attributes(m_elements,
                                    { QLatin1String("name"), QLatin1String("surname"), QLatin1String("school"),
                                      QLatin1String("year"), QLatin1String("termType"),
                                      QLatin1String("firstTermEnd") });
        const int year = attributes.integer(QLatin1String("year"));
        const int termType = attributes.integer(QLatin1String("termType"));
        if (!is_valid_year(year) || !is_valid_term_type(termType))
            fail();
        // The owner is filled step by step, and date() may still fail afterwards. The exception
        // then destroys the document in parse(), so no half-filled one gets out.
        owner.name(attributes.text(QLatin1String("name")));
        owner.surname(attributes.text(QLatin1String("surname")));
        owner.school(attributes.text(QLatin1String("school")));
        owner.year(year);
        owner.termType(static_cast<TermType>(termType));
        owner.firstTermEnd(attributes.date(QLatin1String("firstTermEnd")));
        expectEnd();
    }

    void readSubject(RegxDocument& document)
    {
        const Attributes attributes(m_elements, { QLatin1String("name"), QLatin1String("profType") });
        const int profType = attributes.integer(QLatin1String("profType"));
        if (!is_valid_prof_type(profType))
            fail();
        document.addSubject(attributes.text(QLatin1String("name")));
        // The subject just added is fetched as the last one, which relies on addSubject()
        // appending it.
        Subject* subject = document.subjectAt(document.subjectsCount() - 1);
        subject->profType(static_cast<ProfType>(profType));
        // When this loop ends the subject's end tag has been consumed, so no expectEnd() follows.
        // readOwner() and readMark() have looked at nothing after their start tag and do need it.
        while (nextIsStart(QLatin1String("mark")))
            subject->addMark(readMark());
    }

    Mark readMark()
    {
        const Attributes attributes(m_elements,
                                    { QLatin1String("value"), QLatin1String("type"), QLatin1String("date"),
                                      QLatin1String("description") });
        const double value = attributes.real(QLatin1String("value"));
        const int type = attributes.integer(QLatin1String("type"));
        if (!is_valid_mark_value(value) || !is_valid_mark_type(type))
            fail();
        const Mark mark(value, static_cast<MarkType>(type), attributes.date(QLatin1String("date")),
                        attributes.text(QLatin1String("description")));
        expectEnd();
        return mark;
    }
};

// The document exactly as PlainXmlText writes it, read straight from its bytes, in the
// order written: it reads a large book in a fraction of the general readers' time. Anything
// else, well-formed or not, valid or not, gives no document, and the general readers decide;
// what it does take, they read alike.
class WrittenFormReader
{
public:
    // Keeps pointers into the caller's bytes, which must stay alive until read() is done. The
    // texts put in the document are copies.
    explicit WrittenFormReader(const QByteArray& xml)
        : m_next(xml.constData()), m_end(xml.constData() + xml.size())
    {
    }

    std::unique_ptr<RegxDocument> read()
    {
        // A departure may show up after many marks have been read; the partly filled document is
        // destroyed as the exception leaves the block.
        try {
            auto document = std::make_unique<RegxDocument>();
            readRoot(*document);
            return document;
        } catch (const Elsewise&) {
            return nullptr;
        }
    }

private:
    // Thrown at the first departure from the written form and caught in read(), so it does not
    // leave the class. It says nothing about whether the input is valid.
    struct Elsewise {};

    const char* m_next;
    const char* const m_end;

    bool skip(QLatin1String text)
    {
        // The length is compared first, so memcmp() stays within the content. On a mismatch m_next
        // does not move, which lets the loops below try for one more element and then expect the
        // closing tag at the same place.
        if (m_end - m_next < text.size() || std::memcmp(m_next, text.data(), size_t(text.size())) != 0)
            return false;
        m_next += text.size();
        return true;
    }

    void expect(QLatin1String text)
    {
        if (!skip(text))
            throw Elsewise();
    }

    // The bytes of a value up to its closing quote, which is passed. Bytes that a full reader
    // would change (line breaks and tabs) or refuse (markup) are left to it.
    QLatin1String value()
    {
        const char* const start = m_next;
        // The cast matters: bytes from 0x80 up, which make up the UTF-8 sequences, would count as
        // below 0x20 where char is signed.
        while (m_next < m_end && uchar(*m_next) >= 0x20 && *m_next != '"' && *m_next != '<')
            ++m_next;
        if (m_next == m_end || *m_next != '"')
            throw Elsewise();
        // The length is taken before m_next steps over the quote: for 7" it is 1, and m_next ends
        // just behind the quote.
        return QLatin1String(start, int(m_next++ - start));
    }

    QLatin1String attribute(QLatin1String nameAndQuote)
    {
        // The literal holds everything before the value, from the leading blank to the opening
        // quote, so name, order and spacing are checked in one comparison.
        expect(nameAndQuote);
        return value();
    }

    static QString text(QLatin1String raw)
    {
        bool ascii = true;
        for (const char c : raw) {
            if (uchar(c) >= 0x80 || c == '&') {
                ascii = false;
                break;
            }
        }
        // value() has already stopped at bytes below 0x20, so plain ASCII needs neither decoding
        // nor is_xml_text().
        if (ascii)
            return QString(raw);
        // Escapes are replaced while the text is still bytes, which is possible because '&' never
        // occurs inside a multi-byte UTF-8 sequence. The check that follows still has work to do:
        // U+FFFF, for one, has a regular UTF-8 form but is not allowed in XML.
        const QString text = strict_utf8(with_entities(raw));
        if (!is_xml_text(text))
            throw Elsewise();
        return text;
    }

    // The value with the escapes that the writer uses replaced by their characters.
    static QByteArray with_entities(QLatin1String raw)
    {
        static const struct {
            QLatin1String text;
            char value;
        } entities[] = { { QLatin1String("&lt;"), '<' },   { QLatin1String("&gt;"), '>' },
                         { QLatin1String("&amp;"), '&' },  { QLatin1String("&quot;"), '"' },
                         { QLatin1String("&apos;"), '\'' }, { QLatin1String("&#9;"), '\t' },
                         { QLatin1String("&#10;"), '\n' }, { QLatin1String("&#13;"), '\r' } };
        QByteArray bytes;
        bytes.reserve(raw.size());
        for (int i = 0; i < raw.size();) {
            if (raw[i] != QLatin1Char('&')) {
                bytes.append(raw.data()[i++]);
                continue;
            }
            const QLatin1String rest = raw.mid(i);
            // In a&lt;b the match at index 1 appends '<' and moves i by 4 to the b. Replaced
            // characters are not scanned again, so &amp;lt; gives the text &lt; and not '<'.
            int matched = 0;
            for (const auto& entity : entities) {
                if (rest.startsWith(entity.text)) {
                    bytes.append(entity.value);
                    matched = entity.text.size();
                    break;
                }
            }
            // Another reference, such as &#65;, or a bare '&' is left to the general readers.
            if (matched == 0)
                throw Elsewise();
            i += matched;
        }
        return bytes;
    }

    // The whole text, or none when a byte sequence is not UTF-8; a byte-order mark stays the
    // character it is.
    static QString strict_utf8(const QByteArray& bytes)
    {
        QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
        const QString text = QTextCodec::codecForMib(106)->toUnicode(bytes.constData(), bytes.size(), &state);
        // invalidChars counts the broken sequences, and remainingChars is set when the bytes end
        // inside one.
        if (state.invalidChars != 0 || state.remainingChars != 0)
            throw Elsewise();
        return text;
    }

    static int integer(QLatin1String raw)
    {
        int number = 0;
        // There is no second conversion as in Attributes::integer(): a signed or longer number
        // leaves the written form.
        if (!plain_integer(raw, number))
            throw Elsewise();
        return number;
    }

    static QDate date(QLatin1String raw)
    {
        const QDate date = iso_date(raw);
        if (!date.isValid())
            throw Elsewise();
        return date;
    }

    void readRoot(RegxDocument& document)
    {
        expect(QLatin1String(RegxPlainReader::declaration));
        // The version is spelled out here, while DocumentParser compares it with
        // RegxXml::formatVersion, so a new format version has to change both.
        expect(QLatin1String("\n<regx version=\"1\" application=\""));
        // The result is dropped; the call is there to turn away a value with broken UTF-8 or an
        // unknown reference.
        text(value());
        expect(QLatin1String(">"));
        readOwner(*document.docOwner());
        // The literal reaches up to the opening quote of the name, so a match has already consumed
        // the start of the subject that readSubject() goes on with.
        while (skip(QLatin1String("\n    <subject name=\"")))
            readSubject(document);
        expect(QLatin1String("\n</regx>"));
        // Only white space may follow the root here. A trailing comment, for example, sends the
        // document to the general readers.
        for (; m_next < m_end; ++m_next) {
            if (*m_next != ' ' && *m_next != '\n' && *m_next != '\r' && *m_next != '\t')
                throw Elsewise();
        }
    }

    void readOwner(Owner& owner)
    {
        // Each of these statements moves m_next forward, so they must stay in the order in which
        // write_owner_attributes() writes.
        const QString name = text(attribute(QLatin1String("\n    <owner name=\"")));
        const QString surname = text(attribute(QLatin1String(" surname=\"")));
        const QString school = text(attribute(QLatin1String(" school=\"")));
        const int year = integer(attribute(QLatin1String(" year=\"")));
        const int termType = integer(attribute(QLatin1String(" termType=\"")));
        const QDate firstTermEnd = date(attribute(QLatin1String(" firstTermEnd=\"")));
        expect(QLatin1String("/>"));
        // An invalid value is not reported from here: the general readers meet it again and throw
        // the RegxException.
        if (!is_valid_year(year) || !is_valid_term_type(termType))
            throw Elsewise();
        owner.name(name);
        owner.surname(surname);
        owner.school(school);
        owner.year(year);
        owner.termType(static_cast<TermType>(termType));
        owner.firstTermEnd(firstTermEnd);
    }

    void readSubject(RegxDocument& document)
    {
        // Begins inside the name attribute, whose opening quote the caller has passed, hence
        // value() and not attribute().
        const QString name = text(value());
        const int profType = integer(attribute(QLatin1String(" profType=\"")));
        if (!is_valid_prof_type(profType))
            throw Elsewise();
        document.addSubject(name);
        Subject* subject = document.subjectAt(document.subjectsCount() - 1);
        subject->profType(static_cast<ProfType>(profType));
        // A subject without marks is written as an empty element and has no closing tag to expect.
        if (skip(QLatin1String("/>")))
            return;
        expect(QLatin1String(">"));
        while (skip(QLatin1String("\n        <mark value=\"")))
            subject->addMark(readMark());
        expect(QLatin1String("\n    </subject>"));
    }

    Mark readMark()
    {
        double value = 0.0;
        // The value attribute was opened by the caller's skip(). this-> is needed because the
        // local variable hides the method of the same name.
        if (!plain_decimal(this->value(), value) || !is_valid_mark_value(value))
            throw Elsewise();
        const int type = integer(attribute(QLatin1String(" type=\"")));
        if (!is_valid_mark_type(type))
            throw Elsewise();
        const QDate markDate = date(attribute(QLatin1String(" date=\"")));
        const QString description = text(attribute(QLatin1String(" description=\"")));
        expect(QLatin1String("/>"));
        return Mark(value, static_cast<MarkType>(type), markDate, description);
    }
};

void check_text(const QString& text)
{
    if (!is_xml_text(text))
        throw RegxException(QStringLiteral("Impossibile salvare il file: un testo contiene caratteri non ammessi!"));
}

void refuse_invalid_data()
{
    throw RegxException(QStringLiteral("Impossibile salvare il file: il documento contiene dati non validi!"));
}

} // namespace

// Throws at the first value that the readers would refuse, and changes nothing in the document.
void RegxXml::checkWritable(const RegxDocument& document)
{
    const Owner* owner = document.docOwner();
    check_text(owner->name());
    check_text(owner->surname());
    check_text(owner->school());
    if (!is_valid_year(owner->year()) || !is_valid_term_type(owner->termType()) || !is_valid_date(owner->firstTermEnd()))
        refuse_invalid_data();
    for (int s = 0; s < document.subjectsCount(); ++s) {
        const Subject* subject = document.subjectAt(s);
        check_text(subject->name());
        if (!is_valid_prof_type(subject->profType()))
            refuse_invalid_data();
        for (int m = 0; m < subject->marksCount(); ++m) {
            const Mark* mark = subject->markAt(m);
            check_text(mark->description());
            if (!is_valid_mark_value(mark->value()) || !is_valid_mark_type(mark->type()) || !is_valid_date(mark->date()))
                refuse_invalid_data();
        }
    }
}

QByteArray RegxXml::toXml(const RegxDocument& document)
{
    // A usable text holds at least the declaration, so empty can only mean that a character did
    // not fit the plain form. The document is then written again from the start.
    const QByteArray plain = PlainXmlText(document).bytes();
    if (!plain.isEmpty())
        return plain;
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    // The default indent of four blanks is what PlainXmlText imitates, so files from either writer
    // have the same layout.
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("regx"));
    write_root_attributes(xml);
    write_owner(xml, *document.docOwner());
    for (int i = 0; i < document.subjectsCount(); ++i)
        write_subject(xml, *document.subjectAt(i));
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

std::unique_ptr<RegxDocument> RegxXml::fromXml(const QByteArray& xml)
{
    // Null means only that the bytes are not in the written form, so it is no error yet.
    if (std::unique_ptr<RegxDocument> document = WrittenFormReader(xml).read())
        return document;
    try {
        // Only NotPlain leads on to the full reader. Wrong content in plain XML, such as a year of
        // 6, throws RegxException from here, since the full reader would report the same elements
        // and values.
        return DocumentParser<PlainElements>(xml).parse();
    } catch (const RegxPlainReader::NotPlain&) {
        return DocumentParser<XmlElements>(xml).parse();
    }
}
