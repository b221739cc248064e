#include "appinfo.h"
#include "mainwindow.h"
#include "settingsmanager.h"
#include "terminationwatcher.h"
#include "workingfolder.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTextCodec>
#include <QTranslator>

#include <memory>

namespace {

// Qt's own dialogs and buttons in Italian; a missing catalogue only leaves them in English.
void install_italian_translations(QApplication& app, QTranslator& translator)
{
    const QString path = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    if (translator.load(QStringLiteral("qtbase_it"), path) || translator.load(QStringLiteral("qt_it"), path))
        app.installTranslator(&translator);
}

} // namespace

int main(int argc, char* argv[])
{
    // Before any thread, which would make changing the environment unsafe.
    WorkingFolder::forgetMissingTempPath();
    QApplication app(argc, argv);
    // Text streams without a codec of their own (CSV, templates) read and write UTF-8.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QApplication::setOrganizationName(appinfo::organizationName);
    QApplication::setApplicationName(appinfo::applicationName);
    QApplication::setApplicationVersion(appinfo::completeVersion);
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));

    QTranslator translator;
    install_italian_translations(app, translator);
    TerminationWatcher terminationWatcher;

    auto window = std::make_unique<MainWindow>();
    QObject::connect(&terminationWatcher, &TerminationWatcher::terminationRequested, window.get(),
                     &MainWindow::keepForRecovery);
    int result = 0;
    if (terminationWatcher.wasRequested()) {
        // Ended during the start-up questions: what they left open is kept as it is now.
        window->keepForRecovery();
    } else {
        window->show();
        result = app.exec();
    }
    window.reset();
    SettingsManager::releaseTempDir();
    return result;
}
