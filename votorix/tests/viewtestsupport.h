#ifndef VIEWTESTSUPPORT_H
#define VIEWTESTSUPPORT_H

// Shared by the view tests: a private environment (temporary directory, settings store) and a
// helper that answers the modal dialogs a code path opens, in order.

#include "mainwindow.h"
#include "newfiledialog.h"
#include "regxdocument.h"
#include "regxwriter.h"
#include "settingsmanager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// The window opens the document named first on its command line; a test program's own
// arguments (test functions, data tags, options) name none, so the application is shown only
// the program's name and the tests alone read the rest. Otherwise as QTEST_MAIN.
#define WINDOW_TEST_MAIN(TestClass)                                                                                    \
    int main(int argc, char* argv[])                                                                                   \
    {                                                                                                                  \
        int programOnly = 1;                                                                                           \
        QApplication app(programOnly, argv);                                                                           \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestClass test;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }

// Points the working directory, the settings store and the data locations into one
// temporary directory, and turns the start-up update check off.
class ViewTestEnvironment
{
public:
    ViewTestEnvironment()
    {
        QStandardPaths::setTestModeEnabled(true);
        QDir(root.path()).mkpath("tmp");
        QDir(root.path()).mkpath("settings");
        qputenv("TMPDIR", QFile::encodeName(root.filePath("tmp")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root.filePath("settings"));
        SettingsManager::restoreDefaults();
        settings::checkupdates = false;
        SettingsManager::saveSettings();
    }

    // The working directory's lock goes before the directory holding it.
    ~ViewTestEnvironment() { SettingsManager::releaseTempDir(); }

    QString path(const QString& name) const { return root.filePath(name); }

private:
    QTemporaryDir root;
};

// A shown window holding the document, written to the path and opened from it as a user would;
// null when it cannot be opened or shown.
inline std::unique_ptr<MainWindow> shown_window_of(RegxDocument& source, const QString& path)
{
    RegxWriter::writeFile(source, path, [] { return QString(); });
    QFile::remove(SettingsManager::tempFileName());

    auto window = std::make_unique<MainWindow>();
    if (!window->open(path))
        return nullptr;
    window->updateUI();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

// Answers modal dialogs as they appear, one handler per dialog, in order.
class ModalAnswerer : public QObject
{
public:
    using Handler = std::function<void(QWidget*)>;

    ModalAnswerer()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { poll(); });
        timer.start();
    }

    ModalAnswerer& then(Handler handler)
    {
        handlers.push_back(std::move(handler));
        return *this;
    }

    // Presses a standard button of the next message box and records its text.
    ModalAnswerer& button(QMessageBox::StandardButton which)
    {
        return then([this, which](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) {
                unexpected << w->metaObject()->className();
                w->close();
                return;
            }
            texts << box->text();
            titles << box->windowTitle();
            if (QAbstractButton* b = box->button(which))
                b->click();
            else
                box->close();
        });
    }

    // Chooses a file in the next file dialog, or cancels it with an empty path.
    ModalAnswerer& file(const QString& path)
    {
        return then([this, path](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog) {
                unexpected << w->metaObject()->className();
                w->close();
                return;
            }
            titles << dialog->windowTitle();
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            // The dialog may still be loading its directory and drop the choice: choose again
            // until it closes.
            QPointer<QFileDialog> guarded(dialog);
            again = [guarded, path] {
                if (!guarded)
                    return;
                guarded->selectFile(path);
                // selectFile leaves the name field alone while it has the focus, so a retry
                // would accept the folder alone: write the name into the field itself.
                if (auto* nameEdit = guarded->findChild<QLineEdit*>("fileNameEdit"))
                    nameEdit->setText(path);
                static_cast<QDialog*>(guarded.data())->accept();
            };
            again();
        });
    }

    // Types a text into the next input dialog and accepts it (an empty text is typed too).
    ModalAnswerer& input(const QString& text, bool accept = true)
    {
        return then([this, text, accept](QWidget* w) {
            auto* dialog = qobject_cast<QInputDialog*>(w);
            if (!dialog) {
                unexpected << w->metaObject()->className();
                w->close();
                return;
            }
            titles << dialog->windowTitle();
            texts << dialog->labelText();
            dialog->setTextValue(text);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
    }

    bool done() const { return handlers.empty(); }

    QStringList texts;
    QStringList titles;
    QStringList unexpected;

private:
    void poll()
    {
        if (current && current->isVisible()) {
            ++ticks;
            if (again && ticks % 10 == 0)
                again();
            // A dialog that will not close fails the test instead of hanging it.
            if (ticks > 1000) {
                unexpected << QString("stuck ") + current->metaObject()->className();
                current->close();
            }
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == current)
            return;
        if (handlers.empty()) {
            unexpected << modal->metaObject()->className();
            modal->close();
            return;
        }
        current = modal;
        again = nullptr;
        ticks = 0;
        Handler handler = std::move(handlers.front());
        handlers.erase(handlers.begin());
        handler(modal);
    }

    QTimer timer;
    std::vector<Handler> handlers;
    QPointer<QWidget> current;
    std::function<void()> again;
    int ticks = 0;
};

// Lets the new-document wizard make a document from the template (an empty one unless
// named otherwise): no name, no password.
inline void accept_empty_wizard(ModalAnswerer& answers, const QString& templateName = "Modello Vuoto")
{
    answers.then([&answers, templateName](QWidget* w) {
        auto* wizard = qobject_cast<NewFileDialog*>(w);
        if (!wizard) {
            answers.unexpected << w->metaObject()->className();
            w->close();
            return;
        }
        auto* templates = wizard->findChild<QComboBox*>("comboBox");
        templates->setCurrentIndex(templates->findText(templateName));
        wizard->findChild<QPushButton*>("pushButton_4")->click();
        wizard->findChild<QPushButton*>("pushButton")->click();
    });
}

#endif // VIEWTESTSUPPORT_H
