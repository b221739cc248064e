/*
 * Drives ProfDialog and AboutDialog the way a user would: child() fetches a widget by its object
 * name, the test clicks or changes it, then reads the dialog's public state. Renaming a widget in
 * a form therefore breaks these tests at run time, not at compile time. Addresses meant for the
 * browser go to UrlSpy, which stands in as Qt's handler for https while the donation button is
 * clicked.
 */
#include "aboutdialog.h"
#include "appinfo.h"
#include "dialogtestsupport.h"
#include "profdialog.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

// Catches the addresses that the dialogs hand to the desktop.
class UrlSpy : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // Has to stay a slot taking one QUrl: setUrlHandler() gets its name as a string and calls it
    // through the meta-object system.
    void open(const QUrl& url) { urls << url; }
};

class TestSmallDialogs : public QObject
{
    Q_OBJECT

private slots:
    void profFollowsCombo_data();
    void profFollowsCombo();
    void aboutVersionAndFlags();
    void aboutLicenceToggle();
    void aboutDonation();
};

void TestSmallDialogs::profFollowsCombo_data()
{
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("picked"); // -1: combo left alone
    QTest::addColumn<bool>("save");
    QTest::addColumn<int>("prof");
    QTest::newRow("good, untouched, saved") << int(GoodProf) << -1 << true << int(GoodProf);
    QTest::newRow("strict, untouched, saved") << int(StrictProf) << -1 << true << int(StrictProf);
    QTest::newRow("strict, good picked, saved") << int(StrictProf) << int(GoodProf) << true << int(GoodProf);
    // Cancelling does not roll the choice back: prof stays at StrictProf, so a caller has to look
    // at the result of exec() before using it.
    QTest::newRow("good, strict picked, cancelled") << int(GoodProf) << int(StrictProf) << false << int(StrictProf);
}

void TestSmallDialogs::profFollowsCombo()
{
    QFETCH(int, initial);
    QFETCH(int, picked);
    QFETCH(bool, save);
    QFETCH(int, prof);
    ProfDialog dialog;
    QCOMPARE(dialog.prof, int(GoodProf));
    auto* combo = child<QComboBox>(&dialog, "comboBox_2");
    // The data rows pass ProfType values as combo indexes, so the item order must match the enum.
    QCOMPARE(combo->itemText(0), QStringLiteral("Buono (Media 5.5 -> Media 6)"));
    QCOMPARE(combo->itemText(1), QStringLiteral("Severo (Media 5.5 -> Media 5)"));
    dialog.setProf(static_cast<ProfType>(initial));
    QCOMPARE(dialog.prof, initial);
    if (picked >= 0)
        combo->setCurrentIndex(picked);

    // exec() blocks in its own event loop, so the click is queued beforehand and fires once that
    // loop runs.
    QTimer::singleShot(0, &dialog, [&dialog, save] {
        child<QPushButton>(&dialog, save ? "pushButton" : "pushButton_2")->click();
    });
    QCOMPARE(dialog.exec(), save ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(dialog.prof, prof);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
}

void TestSmallDialogs::aboutVersionAndFlags()
{
    QCoreApplication::setApplicationVersion(appinfo::completeVersion);
    AboutDialog dialog;
    QCOMPARE(child<QLabel>(&dialog, "label_4")->text(), QStringLiteral("Versione 2.6.0"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Informazioni"));
    // Qt adds the title bar itself; no other button than close may be asked for.
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
    QVERIFY(dialog.isWindow());
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(child<QLabel>(&dialog, "label_2")->openExternalLinks());
    QVERIFY(!child<QLabel>(&dialog, "label_7")->openExternalLinks());
}

void TestSmallDialogs::aboutLicenceToggle()
{
    AboutDialog dialog;
    auto* toggle = child<QToolButton>(&dialog, "toolButton");
    auto* pages = child<QStackedWidget>(&dialog, "stackedWidget");
    QCOMPARE(pages->currentIndex(), 0);
    toggle->click();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Licenza"));
    QCOMPARE(pages->currentIndex(), 1);
    QCOMPARE(toggle->text(), QStringLiteral("Informazioni"));
    toggle->click();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Informazioni"));
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(toggle->text(), QStringLiteral("Licenza"));
    // Two clicks bring the checkable button back to its unchecked start.
    QVERIFY(!toggle->isChecked());
}

void TestSmallDialogs::aboutDonation()
{
    UrlSpy spy;
    QDesktopServices::setUrlHandler("https", &spy, "open");
    AboutDialog dialog;
    child<QToolButton>(&dialog, "toolButton_2")->click();
    // Unregistered before the first check, because a failing QCOMPARE returns at once and would
    // skip this call.
    QDesktopServices::unsetUrlHandler("https");
    QCOMPARE(spy.urls, QList<QUrl>{ AboutDialog::donationUrl() });
    QVERIFY(AboutDialog::donationUrl().toString().startsWith(appinfo::baseURL));
    // A pixmap is null when its resource path is wrong or the resource is not linked in.
    QVERIFY(!QPixmap(QStringLiteral(":/icons/default/48x48/donate.png")).isNull());
}

DIALOG_TEST_MAIN(TestSmallDialogs)
#include "tst_smalldialogs.moc"
