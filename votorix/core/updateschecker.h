#ifndef UPDATESCHECKER_H
#define UPDATESCHECKER_H

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Asks the update server for the latest version: an HTTP GET of
// settings::updateserver + updates::versionFile, answered by a JSON object with a
// "version" member. Exactly one of the two signals answers each check, later, on the GUI
// thread; a check asked for while one is running is answered by the running one.
class UpdatesChecker : public QObject
{
    Q_OBJECT

public:
    explicit UpdatesChecker(QObject* parent = nullptr);

    void checkForUpdates();
    // The address that a check asks now.
    static QUrl versionUrl();

signals:
    // isUpdated true with "Nessun nuovo aggiornamento disponibile!", false with a
    // rich-text notice of the newer version.
    void resultMsg(bool isUpdated, QString msg);
    void errorMsg(QString msg);

private slots:
    void replyFinished();

private:
    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    bool m_tooBig = false;

    void answerLater(const QString& error);
    void answer(const QByteArray& body);
};

#endif // UPDATESCHECKER_H
