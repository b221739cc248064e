// The keyboard as a teacher uses it: Enter goes forward in the new-document wizard, and Enter
// or Return presses the focused button of the start page.

#include "mainwindow.h"
#include "newfiledialog.h"
#include "regxdocument.h"
#include "settingsmanager.h"
#include "viewtestsupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace {

// A key pressed where the keyboard's focus is, as a user presses it.
void press(QWidget* window, Qt::Key key)
{
    // No widget of the application may hold the focus, in which case focusWidget() is null and the
    // window itself gets the key.
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : window, key);
}

} // namespace

class TestKeysFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void wizardGoesForwardOnEnter_data();
    void wizardGoesForwardOnEnter();
    void wizardNeverGoesBackOnEnter();
    void wizardBackNeverCancelsOrCreates_data();
    void wizardBackNeverCancelsOrCreates();
    void startPageButtonsPressedByEnter_data();
    void startPageButtonsPressedByEnter();

private:
    // Made in initTestCase and kept until the test object goes, so it outlives the dialogs and
    // windows, which are locals of the tests.
    std::unique_ptr<ViewTestEnvironment> environment;
};

void TestKeysFaults::initTestCase()
{
    environment = std::make_unique<ViewTestEnvironment>();
}

void TestKeysFaults::wizardGoesForwardOnEnter_data()
{
    QTest::addColumn<int>("key");
    // Qt gives the main key and the keypad key separate codes, so a handler that knows just one of
    // them passes one row and fails the other.
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

void TestKeysFaults::wizardGoesForwardOnEnter()
{
    QFETCH(int, key);
    RegxDocument document;
    NewFileDialog wizard(&document);
    auto* pages = wizard.findChild<QStackedWidget*>("stackedWidget");
    wizard.show();
    // Keyboard focus belongs to the active window. Without this wait, press() could find no
    // focused widget and send the key to the dialog itself.
    QVERIFY(QTest::qWaitForWindowActive(&wizard));

    // The test sets no focus here, so the key starts from wherever the wizard puts it on opening.
    press(&wizard, Qt::Key(key));
    QCOMPARE(pages->currentIndex(), 1);
    QVERIFY(wizard.isVisible());

    // The pupil's name is typed on the second page, then Enter creates the document.
    auto* name = wizard.findChild<QLineEdit*>("lineEdit");
    // keyClicks() is given the field directly, but press() follows the focus. Setting it makes the
    // next Enter start from the name field, as it does for a user who has just typed.
    name->setFocus();
    QTest::keyClicks(name, "Anna");
    press(&wizard, Qt::Key(key));
    // Accepted and hidden together show that the dialog ended. The name is then read from the
    // document handed to the constructor, which is where the wizard leaves its result.
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    QVERIFY(!wizard.isVisible());
    QCOMPARE(document.docOwner()->name(), QString("Anna"));
}

void TestKeysFaults::wizardNeverGoesBackOnEnter()
{
    RegxDocument document;
    NewFileDialog wizard(&document);
    auto* pages = wizard.findChild<QStackedWidget*>("stackedWidget");
    auto* back = wizard.findChild<QPushButton*>("pushButton_3");
    wizard.show();
    QVERIFY(QTest::qWaitForWindowActive(&wizard));
    wizard.findChild<QPushButton*>("pushButton_4")->click();
    QCOMPARE(pages->currentIndex(), 1);

    // Even on a focused "Indietro", Enter goes forward: "Crea".
    back->setFocus();
    // Proves the precondition: if the button had refused the focus, press() would send Return
    // elsewhere and the rest would say nothing about this button.
    QCOMPARE(QApplication::focusWidget(), back);
    press(&wizard, Qt::Key_Return);
    QCOMPARE(wizard.result(), int(QDialog::Accepted));
    // The page index still being 1 shows that the back action did not run on the way to
    // acceptance.
    QCOMPARE(pages->currentIndex(), 1);

    // Back on the first page, Enter goes on to the second.
    RegxDocument other;
    NewFileDialog again(&other);
    auto* otherPages = again.findChild<QStackedWidget*>("stackedWidget");
    again.show();
    QVERIFY(QTest::qWaitForWindowActive(&again));
    again.findChild<QPushButton*>("pushButton_4")->click();
    again.findChild<QPushButton*>("pushButton_3")->click();
    QCOMPARE(otherPages->currentIndex(), 0);
    press(&again, Qt::Key_Enter);
    QCOMPARE(otherPages->currentIndex(), 1);
    QVERIFY(again.isVisible());
}

void TestKeysFaults::wizardBackNeverCancelsOrCreates_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("Crea enabled") << QString();
    QTest::newRow("Crea disabled by a short password") << "abc";
}

void TestKeysFaults::wizardBackNeverCancelsOrCreates()
{
    QFETCH(QString, password);
    RegxDocument document;
    NewFileDialog wizard(&document);
    auto* pages = wizard.findChild<QStackedWidget*>("stackedWidget");
    auto* back = wizard.findChild<QPushButton*>("pushButton_3");
    wizard.show();
    QVERIFY(QTest::qWaitForWindowActive(&wizard));
    press(&wizard, Qt::Key_Return);
    QCOMPARE(pages->currentIndex(), 1);
    // The row with the null string skips this block and leaves the second page as it was. The
    // other row types three characters, which its name says are too few for "Crea".
    if (!password.isEmpty()) {
        wizard.findChild<QCheckBox*>("checkBox_3")->setChecked(true);
        auto* field = wizard.findChild<QLineEdit*>("lineEdit_3");
        field->setFocus();
        QTest::keyClicks(field, password);
    }

    // "Indietro" pressed from the keyboard, then Enter: forward again, or nothing.
    back->setFocus();
    // Space clicks a focused push button in Qt, so the way back is taken from the keyboard without
    // using Enter.
    press(&wizard, Qt::Key_Space);
    QCOMPARE(pages->currentIndex(), 0);
    press(&wizard, Qt::Key_Return);
    QVERIFY(wizard.isVisible());
    // 0 is both QDialog::Rejected and the result of a dialog that has not ended, so this line
    // rules out acceptance and the visibility check above rules out rejection.
    QCOMPARE(wizard.result(), 0);
    QCOMPARE(pages->currentIndex(), 1);
    // The document must still be untouched, even in the row that typed a password on the second
    // page.
    QVERIFY(!document.hasProtection());
    QCOMPARE(document.subjectsCount(), 0);
}

void TestKeysFaults::startPageButtonsPressedByEnter_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("opened");
    QTest::newRow("Apri, Return") << "openButton" << int(Qt::Key_Return) << "QFileDialog";
    QTest::newRow("Apri, Enter") << "openButton" << int(Qt::Key_Enter) << "QFileDialog";
    QTest::newRow("Crea, Return") << "createButton" << int(Qt::Key_Return) << "NewFileDialog";
    QTest::newRow("Crea, Enter") << "createButton" << int(Qt::Key_Enter) << "NewFileDialog";
    QTest::newRow("Opzioni, Return") << "settingsButton" << int(Qt::Key_Return) << "OptionsDialog";
}

void TestKeysFaults::startPageButtonsPressedByEnter()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(QString, opened);
    // A left-over working copy makes the MainWindow constructor ask about recovery, so it has to
    // go before the window is built.
    QFile::remove(SettingsManager::tempFileName());
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.stackedWidget->currentIndex(), 0);
    auto* pressed = window.findChild<QAbstractButton*>(button);
    QVERIFY(pressed);
    pressed->setFocus();
    QCOMPARE(QApplication::focusWidget(), pressed);

    // Declared before the answerer because the handler keeps a reference to it, so the list is
    // destroyed after the answerer.
    QStringList shown;
    ModalAnswerer answerer;
    answerer.then([&shown](QWidget* w) {
        shown << w->metaObject()->className();
        // Whatever opens must also be closed here, or a modal dialog would keep its event loop
        // running and press() would not return.
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    });
    press(&window, Qt::Key(key));
    QVERIFY2(answerer.unexpected.isEmpty(), qPrintable(answerer.unexpected.join(", ")));
    // Comparing the whole list checks the class and the number at once: a second dialog fails as
    // surely as a wrong one.
    QCOMPARE(shown, QStringList{opened});
}

WINDOW_TEST_MAIN(TestKeysFaults)
#include "tst_keys_faults.moc"
