/*
 * Builds the screens' shared objects on demand and ties their lifetimes to one context. The
 * constructor only settles the services; the database comes into being when a store, a state
 * object or a day query first goes through database(). The accessors test their own pointers
 * without a lock, so they must be called from one thread. Day and site watches pass through weak
 * caches, so two screens asking for the same key share one watch.
 */
#include "ui/app_context.h"

#include "base/formatting.h"

namespace dx::ui {

namespace {
// Owns nothing: null until setInstance() runs, and null again once the registered context is
// destroyed.
AppContext* g_instance = nullptr;
}

void AppContext::setInstance(AppContext* context) { g_instance = context; }
AppContext* AppContext::instance() { return g_instance; }

// The QML engine calls this for the singleton, so setInstance() must have run before. CppOwnership
// keeps the engine from deleting a context that belongs to C++.
AppContext* AppContext::create(QQmlEngine*, QJSEngine*) {
    QJSEngine::setObjectOwnership(g_instance, QJSEngine::CppOwnership);
    return g_instance;
}

// Preferences get no default here, so preferences_ can stay null and its users have to test it.
AppContext::AppContext(Overrides overrides, QObject* parent)
    : QObject(parent), preferences_(std::move(overrides.preferences)),
      fileDialogs_(overrides.fileDialogs ? std::move(overrides.fileDialogs)
                                         : std::make_shared<platform::QtFileDialogs>()),
      share_(overrides.share ? std::move(overrides.share) : std::make_shared<platform::UnavailableShareService>()),
      printing_(overrides.printing ? std::move(overrides.printing) : std::make_shared<platform::QtPrintService>()),
      initialSiteId_(overrides.initialSiteId), databasePath_(std::move(overrides.databasePath)),
      clock_(overrides.clock ? std::move(overrides.clock)
                             : attendance::TodayProvider::Clock(&QDateTime::currentDateTime)),
      syncServices_(std::move(overrides.syncServices)) {
    // One network list for the controller and the screens that offer a network.
    if (!syncServices_.networkInterfaces)
        syncServices_.networkInterfaces = std::make_shared<platform::SystemNetworkInterfaces>();
}

AppContext::~AppContext() {
    if (g_instance == this)
        g_instance = nullptr;
    // Screens' values go before the database they read.
    delete syncController_;
    // Both are also children of this object, but ~QObject deletes children only after the members,
    // database_ included, are gone. An explicit delete takes them off the child list, so neither
    // is deleted twice.
    delete sitesState_;
    // Tests the pointer instead of calling database(), which would build a database only to close
    // it.
    if (database_)
        database_->close();
}

db::Database& AppContext::database() {
    if (!database_)
        database_ = databasePath_ ? std::make_unique<db::Database>(*databasePath_) : std::make_unique<db::Database>();
    return *database_;
}

db::SitesStore& AppContext::sites() {
    if (!sites_)
        sites_ = std::make_unique<db::SitesStore>(database());
    return *sites_;
}

db::WorkersStore& AppContext::workers() {
    if (!workers_)
        workers_ = std::make_unique<db::WorkersStore>(database());
    return *workers_;
}

db::AttendanceStore& AppContext::attendance() {
    if (!attendance_)
        attendance_ = std::make_unique<db::AttendanceStore>(database());
    return *attendance_;
}

db::MoneyItemsStore& AppContext::moneyItems() {
    if (!moneyItems_)
        moneyItems_ = std::make_unique<db::MoneyItemsStore>(database());
    return *moneyItems_;
}

ui::SitesState* AppContext::sitesState() {
    if (!sitesState_) {
        sitesState_ = new ui::SitesState(database(), preferences_.get(), initialSiteId_, this);
        QJSEngine::setObjectOwnership(sitesState_, QJSEngine::CppOwnership);
    }
    return sitesState_;
}

attendance::TodayProvider* AppContext::today() {
    if (!today_) {
        today_ = new attendance::TodayProvider(clock_, this);
        QJSEngine::setObjectOwnership(today_, QJSEngine::CppOwnership);
    }
    return today_;
}

sync::SyncController* AppContext::syncController() {
    if (!syncController_) {
        // The pointer is set before start() or refreshStatus() runs, so a nested call to this
        // accessor finds this controller and builds no second one.
        syncController_ = new sync::SyncController(database(), syncServices_, this);
        QJSEngine::setObjectOwnership(syncController_, QJSEngine::CppOwnership);
        // Not awaited: screens follow the controller's notifications.
        if (preferences_)
            syncController_->start();
        else
            syncController_->refreshStatus();
    }
    return syncController_;
}

std::shared_ptr<AppContext::DayAttendance> AppContext::dayAttendance(const attendance::DayKey& key) {
    return dayAttendance_.get(key, [&] {
        const QString dateKey = base::dateKey(key.date);
        const qint64 siteId = key.siteId;
        // The query captures copies of the site id and date key because it can run after this call
        // has returned and key is gone; the outer lambda may capture by reference since get() runs
        // it at once.
        return database().watch<std::vector<db::AttendanceRecord>>(
            {QStringLiteral("attendance_logs")}, [siteId, dateKey](db::Connection& c) {
                return db::recordsFrom<db::AttendanceRecord>(
                    c.query(QStringLiteral("SELECT * FROM attendance_logs WHERE project_id = ? AND work_date = ?"),
                            {siteId, dateKey}));
            });
    });
}

std::shared_ptr<AppContext::SiteWorkers> AppContext::workersOfSite(qint64 siteId) {
    return workersOfSite_.get(siteId, [&] { return workers().watchOfSite(siteId); });
}

std::shared_ptr<AppContext::SiteMoneyItems> AppContext::moneyItemsOfSite(qint64 siteId) {
    return moneyItemsOfSite_.get(siteId, [&] { return moneyItems().watchOfSite(siteId); });
}

} // namespace dx::ui
