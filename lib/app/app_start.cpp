/*
 * Brings the application up in a fixed order: log file, toolkit defaults, font licence, context,
 * then the root QML. The log comes first so that messages from the later steps can reach it;
 * without a log file the start still goes on. The caller receives the context and must keep it
 * alive while QML objects use it.
 */
#include "app/app_start.h"

#include "app/log.h"
#include "platform/log_file.h"
#include "ui/button_keys.h"
#include "ui/licenses.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QQuickStyle>

namespace dx::app {

std::unique_ptr<ui::AppContext> buildContext(std::shared_ptr<platform::PreferencesStore> preferences,
                                             std::optional<QString> databasePath) {
    // Read before the store is moved into the overrides, which leaves this pointer empty.
    const auto siteId = platform::readInteger(*preferences, QStringLiteral("projectId"));
    return std::make_unique<ui::AppContext>(
        ui::AppContext::Overrides{std::move(preferences), siteId, std::move(databasePath), {}});
}

void prepareToolkit() {
    // One locale only, whatever the system's: dates and numbers read Vietnamese everywhere.
    QLocale::setDefault(QLocale(QLocale::Vietnamese, QLocale::Vietnam));
    for (const char* file : {":/assets/fonts/Roboto-Regular.ttf", ":/assets/fonts/Roboto-Bold.ttf",
                             ":/assets/fonts/MaterialIcons-Regular.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
    // Qt Quick Controls fixes its style when its QML is first loaded, so this has to run before
    // engine.load().
    QQuickStyle::setStyle(QStringLiteral("Material"));
    ui::ButtonKeys::install();
}

QString startLogFile(const QString& dataFolder) {
    if (dataFolder.isEmpty()) {
        qCWarning(lcApp, "no data folder: the log stays on the console");
        return {};
    }
    const QString path = platform::installLogFile(dataFolder);
    if (path.isEmpty())
        qCWarning(lcApp, "the log file cannot be written in %s", qUtf8Printable(dataFolder));
    else
        qCInfo(lcApp, "started");
    return path;
}

std::unique_ptr<ui::AppContext> startApplication(QQmlApplicationEngine& engine) {
    startLogFile(db::Database::defaultFolder());
    prepareToolkit();
    ui::registerFontLicense();
    auto context = buildContext(std::make_shared<platform::FilePreferencesStore>());
    // Set before the load, because objects created by Main.qml may ask for the instance while it
    // loads.
    ui::AppContext::setInstance(context.get());
    // Our QML modules live in the resources under their URI paths.
    engine.addImportPath(QStringLiteral("qrc:/"));
    // A file that fails to load leaves rootObjects() empty; the context is returned either way.
    engine.load(QUrl(QStringLiteral("qrc:/Dorvanex/App/Main.qml")));
    return context;
}

} // namespace dx::app
