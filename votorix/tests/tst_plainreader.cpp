// The strict reader of the grade book's own XML against Qt's reader: whatever the strict one
// takes must be well-formed XML that Qt's reader decodes alike.

#include "regxplainreader.h"
#include "xmlmutations.h"

#include <QRandomGenerator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Both readers start from this text. It holds four predefined entities, UTF-8 sequences of two and
// four bytes, an empty attribute, and elements closed both ways. The calls to replaced() search
// for exact pieces of it, so a change here must keep those pieces.
const QByteArray sample =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<regx version=\"1\" application=\"2.6.0\">\n"
        "    <owner name=\"Zo\xC3\xAB &quot;&amp;&lt;&gt;'\" surname=\"Rossi\" school=\"\xF0\x9F\x8E\x93\" "
        "year=\"4\" termType=\"1\" firstTermEnd=\"2025-01-31\"/>\n"
        "    <subject name=\"Mate\" profType=\"1\">\n"
        "        <mark value=\"7.25\" type=\"1\" date=\"2024-10-01\" description=\"a&amp;b\"/>\n"
        "    </subject>\n"
        "    <subject name=\"\" profType=\"0\"></subject>\n"
        "</regx>\n";

// It cannot be mistaken for a token: start tokens begin with an angle bracket and end tokens with
// a slash.
const QString refused = QStringLiteral("refused");

// Both token lists use this one format, so they differ only where the readers do. Attribute order
// is kept and therefore compared too.
QString start_token(const QStringRef& name, const QStringList& attributes)
{
    return QStringLiteral("<") + name.toString() + QLatin1Char(' ') + attributes.join(QLatin1Char(' '));
}

// What the strict reader reads, one line per element start and end; "refused" when it hands
// the document on.
QStringList plain_tokens(const QByteArray& xml)
{
    QStringList tokens;
    try {
        // Built inside the try, so a NotPlain thrown by the constructor would count as a refusal
        // as well.
        RegxPlainReader reader(xml);
        while (true) {
            const RegxPlainReader::Token token = reader.readNext();
            if (token == RegxPlainReader::EndDocument)
                return tokens;
            if (token == RegxPlainReader::EndElement) {
                tokens << QStringLiteral("/") + reader.name().toString();
                continue;
            }
            // Whatever is neither the end of the document nor an end element is taken for a start
            // element here.
            QStringList attributes;
            for (int i = 0; i < reader.attributeCount(); ++i)
                attributes << reader.attributeName(i).toString() + QLatin1Char('=') + reader.attributeValue(i).toString();
            tokens << start_token(reader.name(), attributes);
        }
    } catch (const RegxPlainReader::NotPlain&) {
        // Tokens gathered before the throw are dropped: a document handed on halfway counts as
        // refused whole.
        return { refused };
    }
}

// The same from Qt's reader, with its error when the document is not well-formed.
QStringList qt_tokens(const QByteArray& xml)
{
    QStringList tokens;
    QXmlStreamReader reader(xml);
    // atEnd() also turns true after an error, so the loop ends on a malformed document.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            QStringList attributes;
            for (const QXmlStreamAttribute& attribute : reader.attributes())
                attributes << attribute.qualifiedName().toString() + QLatin1Char('=') + attribute.value().toString();
            tokens << start_token(reader.name(), attributes);
            break;
        }
        case QXmlStreamReader::EndElement:
            tokens << QStringLiteral("/") + reader.name().toString();
            break;
        case QXmlStreamReader::Characters:
            // The strict side has no token for text. White space between elements is left out to
            // match it, while other text adds a token that makes the lists differ.
            if (!reader.isWhitespace())
                tokens << QStringLiteral("text ") + reader.text().toString();
            break;
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid:
            break;
        default:
            // Comments, processing instructions and the like leave their token name, so a strict
            // reader that silently skipped one would show up as a difference.
            tokens << reader.tokenString();
            break;
        }
    }
    // The error goes last, where illFormedIsHandedOn() looks for it, and keeps the list from ever
    // equalling a strict one.
    if (reader.hasError())
        tokens << QStringLiteral("error: ") + reader.errorString();
    return tokens;
}

void check_agreement(const QByteArray& xml)
{
    const QStringList plain = plain_tokens(xml);
    if (plain == QStringList{ refused })
        return;
    // A failed QCOMPARE returns from this function only, so the caller has to ask whether the test
    // has failed.
    QCOMPARE(plain, qt_tokens(xml));
}

// Replaces each occurrence of the text. When it does not occur, the sample comes back unchanged
// and still well-formed, which fails the first check in illFormedIsHandedOn().
QByteArray replaced(const char* before, const QByteArray& after)
{
    QByteArray xml = sample;
    return xml.replace(before, after);
}

} // namespace

class TestPlainReader : public QObject
{
    Q_OBJECT

private slots:
    void sampleReadsAlike();
    void illFormedIsHandedOn_data();
    void illFormedIsHandedOn();
    void mutationsReadAlikeOrAreHandedOn();
};

void TestPlainReader::sampleReadsAlike()
{
    const QStringList plain = plain_tokens(sample);
    // Five elements give five starts and five ends. A refusal would give a list of one.
    QCOMPARE(plain.size(), 10);
    QCOMPARE(plain, qt_tokens(sample));
}

void TestPlainReader::illFormedIsHandedOn_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("byte-order mark after the declaration") << replaced("?>\n", "?>\xEF\xBB\xBF\n");
    QTest::newRow("byte-order mark before the root") << replaced("\n<regx", "\n\xEF\xBB\xBF<regx");
    QTest::newRow("duplicate attribute") << replaced(" surname=\"Rossi\"", " surname=\"Rossi\" surname=\"Bianchi\"");
    // The empty subject already has a name as its first attribute, so this repeats the first one
    // rather than a later one.
    QTest::newRow("duplicate first attribute") << replaced("profType=\"0\"", "profType=\"0\" name=\"x\"");
    QTest::newRow("U+FFFE in a value") << replaced("Mate", "Ma\xEF\xBF\xBEte");
    QTest::newRow("U+FFFF in a value") << replaced("Mate", "Ma\xEF\xBF\xBFte");
    QTest::newRow("U+FFFF after an entity") << replaced("a&amp;b", "a&amp;\xEF\xBF\xBF");
}

// Each of these is refused by Qt's reader, so the strict reader must not take it.
void TestPlainReader::illFormedIsHandedOn()
{
    QFETCH(QByteArray, xml);
    QVERIFY(qt_tokens(xml).last().startsWith(QStringLiteral("error: ")));
    QCOMPARE(plain_tokens(xml), QStringList{ refused });
}

void TestPlainReader::mutationsReadAlikeOrAreHandedOn()
{
    // The fixed seed gives the same mutations on each run, so a failure can be reproduced.
    QRandomGenerator random(20261227);
    int taken = 0;
    for (int i = 0; i < 50000; ++i) {
        const QByteArray xml = mutated(random, sample);
        check_agreement(xml);
        if (QTest::currentTestFailed()) {
            // Markup characters stay readable and other special bytes are percent-encoded, so the
            // failing document can be rebuilt from the log.
            qWarning("differs on: %s", xml.toPercentEncoding(" <>=\"/?!:-.\n").constData());
            return;
        }
        if (plain_tokens(xml) != QStringList{ refused })
            ++taken;
    }
    // The check means something only when the strict reader takes many of them.
    QVERIFY2(taken > 1000, qPrintable(QString::number(taken)));
}

QTEST_GUILESS_MAIN(TestPlainReader)
#include "tst_plainreader.moc"
