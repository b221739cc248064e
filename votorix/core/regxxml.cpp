#include "regxxml.h"

#include "appinfo.h"
#include "regxdocument.h"
#include "regxexception.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

const QString date_format = QStringLiteral("yyyy-MM-dd");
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

// Dates are written with four-digit years.
bool is_valid_date(const QDate& date)
{
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

bool is_valid_mark_value(double value)
{
    return std::isfinite(value) && value >= 0.0 && value <= RegxXml::maxMarkValue;
}

// XML 1.0 carries neither most control characters nor unpaired surrogates.
bool is_xml_text(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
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

// ---- writing

void write_owner(QXmlStreamWriter& xml, const Owner& owner)
{
    xml.writeEmptyElement(QStringLiteral("owner"));
    xml.writeAttribute(QStringLiteral("name"), owner.name());
    xml.writeAttribute(QStringLiteral("surname"), owner.surname());
    xml.writeAttribute(QStringLiteral("school"), owner.school());
    xml.writeAttribute(QStringLiteral("year"), QString::number(owner.year()));
    xml.writeAttribute(QStringLiteral("termType"), QString::number(owner.termType()));
    xml.writeAttribute(QStringLiteral("firstTermEnd"), owner.firstTermEnd().toString(date_format));
}

void write_mark(QXmlStreamWriter& xml, const Mark& mark)
{
    xml.writeEmptyElement(QStringLiteral("mark"));
    xml.writeAttribute(QStringLiteral("value"), number_text(mark.value()));
    xml.writeAttribute(QStringLiteral("type"), QString::number(mark.type()));
    xml.writeAttribute(QStringLiteral("date"), mark.date().toString(date_format));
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

// The attributes of one element: exactly the expected names, each once.
class Attributes
{
public:
    Attributes(const QXmlStreamAttributes& attributes, const QSet<QString>& required,
               const QSet<QString>& optional = {})
    {
        QSet<QString> seen;
        for (const QXmlStreamAttribute& attribute : attributes) {
            const QString name = attribute.qualifiedName().toString();
            if (!attribute.namespaceUri().isEmpty() || seen.contains(name)
                || (!required.contains(name) && !optional.contains(name)))
                fail();
            seen.insert(name);
            m_values.insert(name, attribute.value().toString());
        }
        for (const QString& name : required) {
            if (!seen.contains(name))
                fail();
        }
    }

    bool has(const QString& name) const { return m_values.contains(name); }
    QString text(const QString& name) const { return m_values.value(name); }

    int integer(const QString& name) const
    {
        const QString value = text(name);
        bool ok = false;
        const int number = value.toInt(&ok);
        if (!ok || value != value.trimmed())
            fail();
        return number;
    }

    double real(const QString& name) const
    {
        const QString value = text(name);
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok || value != value.trimmed() || !std::isfinite(number))
            fail();
        return number;
    }

    QDate date(const QString& name) const
    {
        const QString value = text(name);
        const QDate date = QDate::fromString(value, date_format);
        if (!is_valid_date(date) || date.toString(date_format) != value)
            fail();
        return date;
    }

private:
    QHash<QString, QString> m_values;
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
        const Attributes root(m_xml.attributes(), { QStringLiteral("version") }, { QStringLiteral("application") });
        if (root.integer(QStringLiteral("version")) != RegxXml::formatVersion)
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
                                    { QStringLiteral("name"), QStringLiteral("surname"), QStringLiteral("school"),
                                      QStringLiteral("year"), QStringLiteral("termType"),
                                      QStringLiteral("firstTermEnd") });
        const int year = attributes.integer(QStringLiteral("year"));
        const int termType = attributes.integer(QStringLiteral("termType"));
        if (!is_valid_year(year) || !is_valid_term_type(termType))
            fail();
        owner.name(attributes.text(QStringLiteral("name")));
        owner.surname(attributes.text(QStringLiteral("surname")));
        owner.school(attributes.text(QStringLiteral("school")));
        owner.year(year);
        owner.termType(static_cast<TermType>(termType));
        owner.firstTermEnd(attributes.date(QStringLiteral("firstTermEnd")));
        expectEnd();
    }

    void readSubject(RegxDocument& document)
    {
        const Attributes attributes(m_xml.attributes(), { QStringLiteral("name"), QStringLiteral("profType") });
        const int profType = attributes.integer(QStringLiteral("profType"));
        if (!is_valid_prof_type(profType))
            fail();
        document.addSubject(attributes.text(QStringLiteral("name")));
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
                                    { QStringLiteral("value"), QStringLiteral("type"), QStringLiteral("date"),
                                      QStringLiteral("description") });
        const double value = attributes.real(QStringLiteral("value"));
        const int type = attributes.integer(QStringLiteral("type"));
        if (!is_valid_mark_value(value) || !is_valid_mark_type(type))
            fail();
        const Mark mark(value, static_cast<MarkType>(type), attributes.date(QStringLiteral("date")),
                        attributes.text(QStringLiteral("description")));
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
