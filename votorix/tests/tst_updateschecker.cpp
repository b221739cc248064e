/*
 * Runs UpdatesChecker against an HTTP server inside the test process and compares the signal it
 * answers with. A test usually sets the server's routes, points settings::updateserver at it and
 * calls check, which starts the request and waits for resultMsg or errorMsg. Server and checker
 * share one event loop, so a reply can arrive only while check is waiting. The address is a global
 * setting, which init puts back to its default before every row.
 */
#include "appinfo.h"
#include "settingsmanager.h"
#include "updates.h"
#include "updateschecker.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// One prepared answer. The length of the body is not part of it, as the server counts it when it
// writes the headers.
struct Route
{
    QByteArray status;       // "200 OK"
    QByteArray extraHeaders; // each line ending in \r\n
    QByteArray body;
};

// A minimal HTTP/1.1 server on the loopback interface: answers each request by its path
// and records the requests it saw.
class FakeHttpServer : public QObject
{
public:
    FakeHttpServer()
    {
        // Without a port number the system picks a free one, so parallel runs do not collide;
        // port() and base() read it back.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            // One signal can stand for several waiting connections, so all of them are taken.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port()); }
    // The path is matched exactly, with its leading "/", and a second answer for the same path
    // replaces the first.
    void route(const QByteArray& path, const Route& answer) { m_routes.insert(path, answer); }
    QList<QByteArray> requests;

private:
    QTcpServer m_server;
    QHash<QByteArray, Route> m_routes;

    void serve(QTcpSocket* socket)
    {
        // Shared with the lambda, so the buffer lives on after serve returns and collects the
        // request over several reads.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer]() {
            buffer->append(socket->readAll());
            // A request may arrive in pieces; it is complete at the blank line after its headers.
            // That is enough for a GET, which has no body here.
            if (!buffer->contains("\r\n\r\n"))
                return;
            requests.append(*buffer);
            // "GET /latest.json HTTP/1.1" split at the spaces has the path at index 1. If there is
            // none, value gives an empty path, which ends in the 404 answer.
            const QByteArray path = buffer->split(' ').value(1);
            buffer->clear();
            const Route answer = m_routes.value(path, Route{ "404 Not Found", {}, "nothing here" });
            // Extra headers bring their own line ends, so a single "\r\n" after them makes the
            // blank line before the body.
            socket->write("HTTP/1.1 " + answer.status + "\r\nContent-Length: " + QByteArray::number(answer.body.size())
                          + "\r\nContent-Type: application/json\r\nConnection: close\r\n" + answer.extraHeaders
                          + "\r\n" + answer.body);
            // Closes only after the written bytes have gone out, so a big body is not cut. With
            // one request per connection, a followed redirect shows up as a second entry in
            // requests.
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
};

// Gives the value of the first matching header, or an empty array. Names are compared without
// regard to case, and trimmed takes off the "\r" left by the split: "User-Agent: X\r" gives "X".
QByteArray header_value(const QByteArray& request, const QByteArray& name)
{
    for (const QByteArray& line : request.split('\n')) {
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return {};
}

Route json(const QByteArray& body)
{
    return Route{ "200 OK", {}, body };
}

} // namespace

class TestUpdatesChecker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void versions_data();
    void versions();
    void requestAndRedirect();
    void replies_data();
    void replies();
    void unreachableServer();
    void invalidBaseAddress_data();
    void invalidBaseAddress();
    void secondCheckWhileRunning();

private:
    // result is true only for resultMsg. With no answer or more than one, everything keeps its
    // default, so an empty message tells that case from a reported error.
    struct Answer
    {
        bool result = false;
        bool isUpdated = false;
        QString message;
    };
    // Runs one check and makes sure that exactly one signal answers it.
    Answer check(UpdatesChecker& checker);
};

void TestUpdatesChecker::init()
{
    SettingsManager::restoreDefaults();
}

TestUpdatesChecker::Answer TestUpdatesChecker::check(UpdatesChecker& checker)
{
    // The spies are in place before the check starts, so a signal sent at once, without any
    // network traffic, is counted too.
    QSignalSpy results(&checker, &UpdatesChecker::resultMsg);
    QSignalSpy errors(&checker, &UpdatesChecker::errorMsg);
    checker.checkForUpdates();
    Answer answer;
    if (!QTest::qWaitFor([&]() { return results.count() + errors.count() > 0; }, 10000)) {
        qWarning("no answer");
        return answer;
    }
    // Waits a little longer, so that a second signal following the first would be noticed.
    QTest::qWait(100);
    if (results.count() + errors.count() != 1) {
        qWarning("%d answers", int(results.count() + errors.count()));
        return answer;
    }
    answer.result = results.count() == 1;
    answer.isUpdated = answer.result && results.first().at(0).toBool();
    answer.message = answer.result ? results.first().at(1).toString() : errors.first().at(0).toString();
    return answer;
}

void TestUpdatesChecker::versions_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("isUpdated");
    QTest::newRow("newer patch") << QByteArray("2.6.1") << false;
    // 10 is greater than 6 as a number, though "2.10.0" sorts before "2.6.0" as text. In "2.6" the
    // part left out counts as 0, so it equals the running 2.6.0.
    QTest::newRow("newer minor, numeric order") << QByteArray("2.10.0") << false;
    QTest::newRow("newer major, two parts") << QByteArray("3.0") << false;
    QTest::newRow("same") << QByteArray("2.6.0") << true;
    QTest::newRow("same, short form") << QByteArray("2.6") << true;
    QTest::newRow("older") << QByteArray("2.5.9") << true;
}

void TestUpdatesChecker::versions()
{
    QFETCH(QByteArray, version);
    QFETCH(bool, isUpdated);
    FakeHttpServer server;
    server.route("/updates/latest.json", json("{\"version\": \"" + version + "\", \"notes\": \"x\"}"));
    settings::updateserver = server.base() + QStringLiteral("updates/");
    UpdatesChecker checker;
    const Answer answer = check(checker);
    QVERIFY2(answer.result, qPrintable(answer.message));
    QCOMPARE(answer.isUpdated, isUpdated);
    if (isUpdated) {
        QCOMPARE(answer.message, QStringLiteral("Nessun nuovo aggiornamento disponibile!"));
    } else {
        // A newer version must be named in the message together with the download address.
        QVERIFY2(answer.message.contains(QString::fromUtf8(version)), qPrintable(answer.message));
        QVERIFY(answer.message.contains(updates::downloadURL));
    }
}

void TestUpdatesChecker::requestAndRedirect()
{
    FakeHttpServer server;
    // The new location is given without a host, so it has to be resolved against the address first
    // asked for.
    server.route("/old/latest.json", Route{ "301 Moved Permanently", "Location: /new/latest.json\r\n", {} });
    server.route("/new/latest.json", json("{\"version\":\"9.0.0\"}"));
    settings::updateserver = server.base() + QStringLiteral("old");  // the missing "/" is added
    UpdatesChecker checker;
    const Answer answer = check(checker);
    QVERIFY(answer.result);
    QVERIFY(!answer.isUpdated);
    // One request for the old path and one for the new, and both must carry the program's name and
    // version.
    QCOMPARE(server.requests.size(), 2);
    for (const QByteArray& request : server.requests) {
        QVERIFY(request.startsWith("GET "));
        QCOMPARE(header_value(request, "User-Agent"), QByteArray("Votorix 2.6.0 [BETA]"));
    }
    QVERIFY(server.requests.at(1).startsWith("GET /new/latest.json "));
}

void TestUpdatesChecker::replies_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("invalidReply");  // else a network error text

    QTest::newRow("not json") << QByteArray("200 OK") << QByteArray("<html>versione 9</html>") << true;
    QTest::newRow("empty body") << QByteArray("200 OK") << QByteArray() << true;
    QTest::newRow("json array") << QByteArray("200 OK") << QByteArray("[\"9.0\"]") << true;
    QTest::newRow("no version member") << QByteArray("200 OK") << QByteArray("{\"versione\":\"9.0\"}") << true;
    QTest::newRow("version a number") << QByteArray("200 OK") << QByteArray("{\"version\":9}") << true;
    QTest::newRow("version with markup") << QByteArray("200 OK")
                                         << QByteArray("{\"version\":\"9.0<img src=x>\"}") << true;
    QTest::newRow("version text") << QByteArray("200 OK") << QByteArray("{\"version\":\"nuova\"}") << true;
    // Well-formed, with a valid version, so it is the size that must get it refused. The same
    // holds for the next row, as JSON allows blanks before the object.
    QTest::newRow("huge reply") << QByteArray("200 OK")
                                << QByteArray("{\"version\":\"9.0\",\"x\":\"" + QByteArray(100000, 'a') + "\"}") << true;
    QTest::newRow("very big reply") << QByteArray("200 OK") << QByteArray(3000000, ' ') + "{\"version\":\"9.0\"}" << true;
    // A success without a body counts as an invalid reply, not as a network error. In the row
    // after it, a valid version must not be read from a 404 page.
    QTest::newRow("no content") << QByteArray("204 No Content") << QByteArray() << true;
    QTest::newRow("not found") << QByteArray("404 Not Found") << QByteArray("{\"version\":\"9.0\"}") << false;
    QTest::newRow("server error") << QByteArray("500 Internal Server Error") << QByteArray() << false;
}

void TestUpdatesChecker::replies()
{
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, invalidReply);
    FakeHttpServer server;
    server.route("/latest.json", Route{ status, {}, body });
    settings::updateserver = server.base();
    UpdatesChecker checker;
    const Answer answer = check(checker);
    QVERIFY(!answer.message.isEmpty());
    QVERIFY(!answer.result);
    // The text of a network error is not fixed here; it only has to differ from the message for an
    // invalid reply.
    if (invalidReply)
        QCOMPARE(answer.message, QStringLiteral("Errore durante la ricerca di nuovi aggiornamenti!"));
    else
        QVERIFY(answer.message != QStringLiteral("Errore durante la ricerca di nuovi aggiornamenti!"));
}

void TestUpdatesChecker::unreachableServer()
{
    quint16 port = 0;
    {
        // Borrows a free port and gives it back at the end of the block, so nobody is listening
        // there when the checker connects.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    settings::updateserver = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    UpdatesChecker checker;
    const Answer answer = check(checker);
    QVERIFY(!answer.result);
    QVERIFY(!answer.message.isEmpty());
}

void TestUpdatesChecker::invalidBaseAddress_data()
{
    QTest::addColumn<QString>("base");
    QTest::newRow("other scheme") << QStringLiteral("ftp://127.0.0.1/");
    QTest::newRow("local file") << QStringLiteral("file:///etc/");
    QTest::newRow("no host") << QStringLiteral("http:///x/");
    QTest::newRow("not an address") << QStringLiteral("non un indirizzo");
    QTest::newRow("empty") << QString();
}

void TestUpdatesChecker::invalidBaseAddress()
{
    QFETCH(QString, base);
    settings::updateserver = base;
    // The address is refused before any request is made from it, and the checker must still answer
    // with its error signal.
    QVERIFY(!UpdatesChecker::versionUrl().isValid());
    UpdatesChecker checker;
    const Answer answer = check(checker);
    QVERIFY(!answer.result);
    QCOMPARE(answer.message, QStringLiteral("Indirizzo del server degli aggiornamenti non valido!"));
}

void TestUpdatesChecker::secondCheckWhileRunning()
{
    FakeHttpServer server;
    server.route("/latest.json", json("{\"version\":\"2.6.0\"}"));
    settings::updateserver = server.base();
    QCOMPARE(UpdatesChecker::versionUrl(), QUrl(server.base() + QStringLiteral("latest.json")));
    UpdatesChecker checker;
    QSignalSpy results(&checker, &UpdatesChecker::resultMsg);
    // No events are handled between this call and the one inside check, so the first request is
    // still open. This spy and the server's list show that the two calls led to one answer and one
    // request.
    checker.checkForUpdates();
    const Answer answer = check(checker);  // asks again before the first reply came
    QVERIFY(answer.result);
    QVERIFY(answer.isUpdated);
    QCOMPARE(results.count(), 1);
    QCOMPARE(server.requests.size(), 1);
    // Once answered, a new check asks again.
    QVERIFY(check(checker).result);
    QCOMPARE(server.requests.size(), 2);
}

// Needs no display; the core application still provides the event loop the sockets and spies rely
// on.
QTEST_GUILESS_MAIN(TestUpdatesChecker)
#include "tst_updateschecker.moc"
