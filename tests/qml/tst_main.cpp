// Qt Quick Test entry: the QML test cases run against the real modules,
// with a fresh application context over a temporary folder.
#include "app/ui/app_context.h"

#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Dorvanex_AppPlugin)
Q_IMPORT_QML_PLUGIN(Dorvanex_UiPlugin)

class Setup : public QObject {
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral("qrc:/"));
        if (!context_) {
            context_ = std::make_unique<dx::app::AppContext>(dx::app::AppContext::Overrides{
                std::make_shared<dx::platform::FilePreferencesStore>(dir_.filePath(QStringLiteral("prefs.json"))),
                std::nullopt, dir_.filePath(QStringLiteral("dorvanex.db"))});
            dx::app::AppContext::setInstance(context_.get());
        }
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<dx::app::AppContext> context_;
};

QUICK_TEST_MAIN_WITH_SETUP(dorvanex, Setup)

#include "tst_main.moc"
