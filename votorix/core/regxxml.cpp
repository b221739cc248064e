#include "regxxml.h"

#include "appinfo.h"
#include "regxdocument.h"
#include "regxexception.h"

#include <QLocale>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

const char* const parse_error = "Cannot parse the file!";

[[noreturn]] void fail()
{
    throw RegxException(QString::fromUtf8(parse_error));
}

QString number_text(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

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
        if (code < 0x20 && code != 0x9 && code != 0xA && code != 0xD)
            return false;
        if (code == 0xFFFE || code == 0xFFFF)
            return false;
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

bool is_xml_text(const QStringRef& text)
{
    return is_xml_text(QStringView(text.unicode(), text.size()));
}

bool has_outer_space(const QStringRef& text)
{
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}

int ascii_digits(const QStringRef& text, int from, int count)
{
    int number = 0;
    for (int i = from; i < from + count; ++i) {
        const ushort code = text.at(i).unicode();
        if (code < '0' || code > '9')
            return -1;
        number = number * 10 + (code - '0');
    }
    return number;
}

// Exactly yyyy-MM-dd in ASCII digits; an invalid date otherwise.
QDate iso_date(const QStringRef& text)
{
    if (text.size() != 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return QDate();
    const int year = ascii_digits(text, 0, 4);
    const int month = ascii_digits(text, 5, 2);
    const int day = ascii_digits(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return QDate();
    return QDate(year, month, day);
}

void put_digits(QChar* out, int number, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = QLatin1Char(char('0' + number % 10));
        number /= 10;
    }
}

// yyyy-MM-dd for the years a file carries.
QString iso_date_text(const QDate& date)
{
    if (!is_valid_date(date))
        return date.toString(Qt::ISODate);
    QString text(10, QLatin1Char('-'));
    QChar* out = text.data();
    put_digits(out, date.year(), 4);
    put_digits(out + 5, date.month(), 2);
    put_digits(out + 8, date.day(), 2);
    return text;
}

// ---- writing

void write_owner(QXmlStreamWriter& xml, const Owner& owner)
{
    xml.writeEmptyElement(QStringLiteral("owner"));
    xml.writeAttribute(QStringLiteral("name"), owner.name());
    xml.writeAttribute(QStringLiteral("surname"), owner.surname());
    xml.writeAttribute(QStringLiteral("school"), owner.school());
    xml.writeAttribute(QStringLiteral("year"), QString::number(owner.year()));
    xml.writeAttribute(QStringLiteral("termType"), QString::number(owner.termType()));
    xml.writeAttribute(QStringLiteral("firstTermEnd"), iso_date_text(owner.firstTermEnd()));
}

void write_mark(QXmlStreamWriter& xml, const Mark& mark)
{
    xml.writeEmptyElement(QStringLiteral("mark"));
    xml.writeAttribute(QStringLiteral("value"), number_text(mark.value()));
    xml.writeAttribute(QStringLiteral("type"), QString::number(mark.type()));
    xml.writeAttribute(QStringLiteral("date"), iso_date_text(mark.date()));
    xml.writeAttribute(QStringLiteral("description"), mark.description());
}

void write_subject(QXmlStreamWriter& xml, const Subject& subject)
{
    xml.writeStartElement(QStringLiteral("subject"));
    xml.writeAttribute(QStringLiteral("name"), subject.name());
    xml.writeAttribute(QStringLiteral("profType"), QString::number(subject.profType()));
    for (int i = 0; i < subject.marksCount(); ++i)
        write_mark(xml, *subject.markAt(i));
    xml.writeEndElement();
}

// ---- reading

// The attributes of one element: exactly the expected names, each once, every value text
// that a file can carry. Values are read in place, before the reader moves on.
class Attributes
{
public:
    Attributes(const QXmlStreamAttributes& attributes, std::initializer_list<QLatin1String> required,
               std::initializer_list<QLatin1String> optional = {})
        : m_attributes(attributes)
    {
        for (QLatin1String name : required)
            m_names[m_count++] = name;
        for (QLatin1String name : optional)
            m_names[m_count++] = name;
        for (int i = 0; i < m_attributes.size(); ++i) {
            const QXmlStreamAttribute& attribute = m_attributes.at(i);
            const int slot = slotOf(attribute.qualifiedName());
            if (!attribute.namespaceUri().isEmpty() || slot < 0 || m_index[slot] >= 0
                || !is_xml_text(attribute.value()))
                fail();
            m_index[slot] = i;
        }
        for (int slot = 0; slot < int(required.size()); ++slot) {
            if (m_index[slot] < 0)
                fail();
        }
    }

    QString text(QLatin1String name) const { return value(name).toString(); }

    int integer(QLatin1String name) const
    {
        const QStringRef text = value(name);
        bool ok = false;
        const int number = text.toInt(&ok);
        if (!ok || has_outer_space(text))
            fail();
        return number;
    }

    double real(QLatin1String name) const
    {
        const QStringRef text = value(name);
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (!ok || has_outer_space(text) || !std::isfinite(number))
            fail();
        return number;
    }

    QDate date(QLatin1String name) const
    {
        const QDate date = iso_date(value(name));
        if (!is_valid_date(date))
            fail();
        return date;
    }

private:
    static const int max_names = 8;

    QXmlStreamAttributes m_attributes;
    QLatin1String m_names[max_names];
    int m_index[max_names] = { -1, -1, -1, -1, -1, -1, -1, -1 };
    int m_count = 0;

    int slotOf(const QStringRef& name) const
    {
        for (int slot = 0; slot < m_count; ++slot) {
            if (name == m_names[slot])
                return slot;
        }
        return -1;
    }

    QStringRef value(QLatin1String name) const
    {
        for (int slot = 0; slot < m_count; ++slot) {
            if (m_names[slot] == name)
                return m_index[slot] < 0 ? QStringRef() : m_attributes.at(m_index[slot]).value();
        }
        return QStringRef();
    }
};

class DocumentParser
{
public:
    explicit DocumentParser(const QByteArray& xml)
        : m_xml(xml)
    {
    }

    std::unique_ptr<RegxDocument> parse()
    {
        auto document = std::make_unique<RegxDocument>();
        expectStart(QStringLiteral("regx"));
        readRoot(*document);
        expectEndOfDocument();
        return document;
    }

private:
    QXmlStreamReader m_xml;

    // The next element start or end; whitespace and comments between elements are skipped,
    // everything else (text, DTDs, processing instructions, errors) is refused.
    QXmlStreamReader::TokenType nextElementToken()
    {
        while (true) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            switch (token) {
            case QXmlStreamReader::StartElement:
            case QXmlStreamReader::EndElement:
            case QXmlStreamReader::EndDocument:
                return token;
            case QXmlStreamReader::StartDocument:
            case QXmlStreamReader::Comment:
                continue;
            case QXmlStreamReader::Characters:
                if (m_xml.isWhitespace())
                    continue;
                fail();
            default:
                fail();
            }
        }
    }

    void expectStart(const QString& name)
    {
        if (nextElementToken() != QXmlStreamReader::StartElement || m_xml.name() != name)
            fail();
    }

    void expectEnd()
    {
        if (nextElementToken() != QXmlStreamReader::EndElement)
            fail();
    }

    void expectEndOfDocument()
    {
        if (nextElementToken() != QXmlStreamReader::EndDocument || m_xml.hasError())
            fail();
    }

    void readRoot(RegxDocument& document)
    {
        const Attributes root(m_xml.attributes(), { QLatin1String("version") }, { QLatin1String("application") });
        if (root.integer(QLatin1String("version")) != RegxXml::formatVersion)
            fail();
        expectStart(QStringLiteral("owner"));
        readOwner(*document.docOwner());
        while (nextElementToken() == QXmlStreamReader::StartElement) {
            if (m_xml.name() != QLatin1String("subject"))
                fail();
            readSubject(document);
        }
        if (m_xml.tokenType() != QXmlStreamReader::EndElement)
            fail();
    }

    void readOwner(Owner& owner)
    {
        const Attributes attributes(m_xml.attributes(),
                                    { QLatin1String("name"), QLatin1String("surname"), QLatin1String("school"),
                                      QLatin1String("year"), QLatin1String("termType"),
                                      QLatin1String("firstTermEnd") });
        const int year = attributes.integer(QLatin1String("year"));
        const int termType = attributes.integer(QLatin1String("termType"));
        if (!is_valid_year(year) || !is_valid_term_type(termType))
            fail();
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
        const Attributes attributes(m_xml.attributes(), { QLatin1String("name"), QLatin1String("profType") });
        const int profType = attributes.integer(QLatin1String("profType"));
        if (!is_valid_prof_type(profType))
            fail();
        document.addSubject(attributes.text(QLatin1String("name")));
        Subject* subject = document.subjectAt(document.subjectsCount() - 1);
        subject->profType(static_cast<ProfType>(profType));
        while (nextElementToken() == QXmlStreamReader::StartElement) {
            if (m_xml.name() != QLatin1String("mark"))
                fail();
            subject->addMark(readMark());
        }
    }

    Mark readMark()
    {
        const Attributes attributes(m_xml.attributes(),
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
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("regx"));
    xml.writeAttribute(QStringLiteral("version"), QString::number(formatVersion));
    xml.writeAttribute(QStringLiteral("application"), appinfo::completeVersion);
    write_owner(xml, *document.docOwner());
    for (int i = 0; i < document.subjectsCount(); ++i)
        write_subject(xml, *document.subjectAt(i));
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

std::unique_ptr<RegxDocument> RegxXml::fromXml(const QByteArray& xml)
{
    return DocumentParser(xml).parse();
}
