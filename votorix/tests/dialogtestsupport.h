#ifndef DIALOGTESTSUPPORT_H
#define DIALOGTESTSUPPORT_H

// Shared by the dialog tests: a private home for settings and user templates, and an
// answerer for the modal boxes and dialogs that the code under test opens.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

// Points the settings store, the user's data directory and the temporary directory at a
// fresh temporary directory.
// Must run before the QApplication exists, which is why the tests have their own main().
inline QTemporaryDir& private_home()
{
    static QTemporaryDir home;
    return home;
}

inline void use_private_home()
{
    qputenv("XDG_CONFIG_HOME", (private_home().path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (private_home().path() + "/data").toUtf8());
    QDir(private_home().path()).mkpath("tmp");
    qputenv("TMPDIR", (private_home().path() + "/tmp").toUtf8());
}

// The dialog's child widget of that object name; a missing one ends the test program at once,
// since every later step would only fail on it.
template <typename T>
T* child(QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("missing widget %s", name);
    return found;
}

#define DIALOG_TEST_MAIN(TestClass)                                                                                    \
    int main(int argc, char* argv[])                                                                                   \
    {                                                                                                                  \
        use_private_home();                                                                                            \
        /* The test program's own arguments are no documents for the main window to open. */                          \
        int programOnly = 1;                                                                                           \
        QApplication app(programOnly, argv);                                                                           \
        QApplication::setOrganizationName(QStringLiteral("Votorix"));                                                  \
        QApplication::setApplicationName(QStringLiteral("Votorix"));                                                   \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }

// Answers, in order, the modal windows that open while it lives. A modal window that no
// handler expects is closed and recorded, so a test never hangs on it.
class ModalAnswerer
{
public:
    using Handler = std::function<void(QWidget*)>;

    ModalAnswerer()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
        timer.start();
    }

    ModalAnswerer& then(Handler handler)
    {
        handlers.push_back(std::move(handler));
        return *this;
    }

    // Records the next message box and presses one of its buttons.
    ModalAnswerer& box(QMessageBox::StandardButton button = QMessageBox::Ok)
    {
        return then([this, button](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) {
                unexpected << w->metaObject()->className();
                w->close();
                return;
            }
            titles << box->windowTitle();
            texts << box->text();
            icons << box->icon();
            if (QAbstractButton* pressed = box->button(button))
                pressed->click();
            else
                box->close();
        });
    }

    // Hands the next modal dialog of type T to the action, which must close it.
    template <typename T>
    ModalAnswerer& dialog(std::function<void(T*)> action)
    {
        return then([this, action](QWidget* w) {
            auto* dialog = qobject_cast<T*>(w);
            if (!dialog) {
                unexpected << w->metaObject()->className();
                w->close();
                return;
            }
            titles << dialog->windowTitle();
            action(dialog);
        });
    }

    bool done() const { return handlers.empty(); }

    QStringList texts;
    QStringList titles;
    QList<QMessageBox::Icon> icons;
    QStringList unexpected;

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == current || ignored.contains(modal))
            return;
        if (handlers.empty()) {
            unexpected << modal->metaObject()->className();
            modal->close();
            return;
        }
        current = modal;
        Handler handler = std::move(handlers.front());
        handlers.erase(handlers.begin());
        handler(modal);
    }

public:
    // A modal window that the test itself runs and answers (e.g. the dialog under test).
    void ignore(QWidget* widget) { ignored << widget; }

private:
    QTimer timer;
    std::vector<Handler> handlers;
    QPointer<QWidget> current;
    QList<QPointer<QWidget>> ignored;
};

#endif // DIALOGTESTSUPPORT_H
