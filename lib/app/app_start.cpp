#include "app/app_start.h"

#include "app/ui/licenses.h"

namespace dx::app {

std::unique_ptr<AppContext> buildContext(std::shared_ptr<platform::PreferencesStore> preferences,
                                         std::optional<QString> databasePath) {
    const auto siteId = platform::readInteger(*preferences, QStringLiteral("projectId"));
    return std::make_unique<AppContext>(AppContext::Overrides{std::move(preferences), siteId, std::move(databasePath)});
}

std::unique_ptr<AppContext> startApplication(QQmlApplicationEngine& engine) {
    registerFontLicense();
    auto context = buildContext(std::make_shared<platform::FilePreferencesStore>());
    AppContext::setInstance(context.get());
    engine.load(QUrl(QStringLiteral("qrc:/Dorvanex/App/Main.qml")));
    return context;
}

} // namespace dx::app
