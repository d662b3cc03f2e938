#pragma once
// The provider container: the one owner of the state that screens share.
// Lives on the UI thread from start to the end of the application.
#include "db/database.h"
#include "db/stores.h"
#include "platform/preferences.h"

#include <QObject>
#include <QQmlEngine>

#include <memory>
#include <optional>

namespace dx::app {

class AppContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    QML_UNCREATABLE("The application's context is made at start")
public:
    struct Overrides {
        // The preferences store that main created.
        std::shared_ptr<platform::PreferencesStore> preferences;
        // The site id read from "projectId" at start, or none.
        std::optional<qint64> initialSiteId;
        // Tests put the database elsewhere than the user's Documents folder.
        std::optional<QString> databasePath;
    };
    explicit AppContext(Overrides overrides, QObject* parent = nullptr);
    ~AppContext() override;

    // QML reaches the one context that start-up made (set with setInstance).
    static AppContext* create(QQmlEngine*, QJSEngine*);
    static void setInstance(AppContext* context);

    platform::PreferencesStore* preferences() const { return preferences_.get(); }
    std::optional<qint64> initialSiteId() const { return initialSiteId_; }

    // Built on first read and closed when the context goes.
    db::Database& database();
    db::SitesStore& sites();
    db::WorkersStore& workers();
    db::AttendanceStore& attendance();
    db::MoneyItemsStore& moneyItems();

private:
    std::shared_ptr<platform::PreferencesStore> preferences_;
    std::optional<qint64> initialSiteId_;
    std::optional<QString> databasePath_;
    std::unique_ptr<db::Database> database_;
    std::unique_ptr<db::SitesStore> sites_;
    std::unique_ptr<db::WorkersStore> workers_;
    std::unique_ptr<db::AttendanceStore> attendance_;
    std::unique_ptr<db::MoneyItemsStore> moneyItems_;
};

} // namespace dx::app
