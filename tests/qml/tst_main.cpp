// Qt Quick Test entry: the QML test cases run against the real modules,
// with one application context over a temporary folder. TestSupport lets a
// case seed the database and read the preferences.
#include "app/app_start.h"
#include "app/ui/app_context.h"

#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Dorvanex_AppPlugin)
Q_IMPORT_QML_PLUGIN(Dorvanex_AttendancePlugin)
Q_IMPORT_QML_PLUGIN(Dorvanex_UiPlugin)

class TestSupport : public QObject {
    Q_OBJECT
public:
    explicit TestSupport(dx::app::AppContext* context) : context_(context) {}

    // Runs SQL on the context's database and waits for it.
    Q_INVOKABLE void exec(const QString& sql) { context_->database().execute(sql).waitForFinished(); }
    // Removes every site (and with them workers, marks and money items).
    Q_INVOKABLE void clearSites() { exec(QStringLiteral("DELETE FROM projects")); }
    Q_INVOKABLE QVariant preference(const QString& key) const {
        const auto v = context_->preferences()->value(key);
        return v ? v->toVariant() : QVariant();
    }

private:
    dx::app::AppContext* context_;
};

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() { dx::app::prepareToolkit(); }

    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral("qrc:/"));
        if (!context_) {
            context_ = std::make_unique<dx::app::AppContext>(dx::app::AppContext::Overrides{
                std::make_shared<dx::platform::FilePreferencesStore>(dir_.filePath(QStringLiteral("prefs.json"))),
                std::nullopt, dir_.filePath(QStringLiteral("dorvanex.db")), {}});
            dx::app::AppContext::setInstance(context_.get());
            support_ = std::make_unique<TestSupport>(context_.get());
        }
        qmlRegisterSingletonInstance("Dorvanex.TestSupport", 1, 0, "TestSupport", support_.get());
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<dx::app::AppContext> context_;
    std::unique_ptr<TestSupport> support_;
};

QUICK_TEST_MAIN_WITH_SETUP(dorvanex, Setup)

#include "tst_main.moc"
