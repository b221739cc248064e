/*
 * Runs one version check at a time over HTTP. checkForUpdates() starts the request,
 * replyFinished() sorts out the failures, and answer() compares the version received with the
 * program's own. A set m_reply marks a check as running, and m_tooBig tells replyFinished() that
 * the size limit ended it.
 */
#include "updateschecker.h"

#include "appinfo.h"
#include "settingsmanager.h"
#include "updates.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QVersionNumber>

namespace {

// A plain dotted version ("2.7.0"); anything else in the reply is not trusted.
QVersionNumber parse_version(const QJsonDocument& json)
{
    if (!json.isObject())
        return {};
    const QJsonValue value = json.object().value(QStringLiteral("version"));
    if (!value.isString())
        return {};
    // One to four groups of at most nine digits, so that each fits an int: "2.7.0" passes,
    // "2.7.0-beta" and "1.2.3.4.5" don't.
    static const QRegularExpression dotted(QStringLiteral("\\A[0-9]{1,9}(\\.[0-9]{1,9}){0,3}\\z"));
    const QString text = value.toString();
    return dotted.match(text).hasMatch() ? QVersionNumber::fromString(text) : QVersionNumber();
}

QString newer_version_notice(const QVersionNumber& version)
{
    return QStringLiteral("È disponibile la nuova versione <b>%1</b> di Votorix!<br/>"
                          "Puoi scaricarla da <a href=\"%2\">%2</a>.")
            .arg(version.toString().toHtmlEscaped(), updates::downloadURL.toHtmlEscaped());
}

} // namespace

UpdatesChecker::UpdatesChecker(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
}

QUrl UpdatesChecker::versionUrl()
{
    QString base = settings::updateserver.trimmed();
    // Resolving replaces whatever follows the last slash: "/updates" would give "/latest.json",
    // "/updates/" gives "/updates/latest.json".
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QUrl baseUrl(base, QUrl::StrictMode);
    const QString scheme = baseUrl.scheme().toLower();
    if (!baseUrl.isValid() || baseUrl.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return baseUrl.resolved(QUrl(updates::versionFile));
}

void UpdatesChecker::checkForUpdates()
{
    if (m_reply)
        return;
    const QUrl url = versionUrl();
    if (!url.isValid()) {
        answerLater(QStringLiteral("Indirizzo del server degli aggiornamenti non valido!"));
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, appinfo::defaultTitle);
    // Redirects are followed, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(updates::transferTimeoutMs);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &UpdatesChecker::replyFinished);
    // A version reply is tiny: a bigger one is cut short instead of being held in memory.
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > updates::maxReplySize && m_reply) {
            // Set before abort(), which makes the reply emit finished() and so leads to
            // replyFinished().
            m_tooBig = true;
            m_reply->abort();
        }
    });
}

void UpdatesChecker::answerLater(const QString& error)
{
    // The zero timer fires from the event loop, after checkForUpdates() has returned, and not at
    // all once this object is gone.
    QTimer::singleShot(0, this, [this, error]() { emit errorMsg(error); });
}

void UpdatesChecker::replyFinished()
{
    QNetworkReply* reply = m_reply;
    // Cleared before a signal goes out, so that a slot may start the next check at once.
    m_reply.clear();
    if (!reply)
        return;
    // The reply is still emitting finished() here, so it can't be deleted directly.
    reply->deleteLater();
    if (m_tooBig) {
        m_tooBig = false;
        emit errorMsg(updates::invalidReplyMessage);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        emit errorMsg(reply->errorString());
        return;
    }
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
        emit errorMsg(updates::invalidReplyMessage);
        return;
    }
    // The extra byte lets answer() tell a full reply from an oversized one: 65536 bytes pass,
    // 65537 don't.
    answer(reply->read(updates::maxReplySize + 1));
}

void UpdatesChecker::answer(const QByteArray& body)
{
    const QVersionNumber latest = body.size() > updates::maxReplySize ? QVersionNumber()
                                                                      : parse_version(QJsonDocument::fromJson(body));
    if (latest.isNull()) {
        emit errorMsg(updates::invalidReplyMessage);
        return;
    }
    // Compared number by number, so 2.10.0 is newer than 2.9.0; an equal or older version counts
    // as up to date.
    if (latest > QVersionNumber::fromString(appinfo::completeVersion))
        emit resultMsg(false, newer_version_notice(latest));
    else
        emit resultMsg(true, updates::noUpdateMessage);
}
