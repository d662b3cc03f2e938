/*
 * Holds the shared database and the stores over it, each made on first request and then reused.
 * The first store asked for also creates the database. The checks take no lock, so first requests
 * must not come from two threads at once.
 */
#include "app/ui/app_context.h"

namespace dx::app {

namespace {
AppContext* g_instance = nullptr;
}

void AppContext::setInstance(AppContext* context) { g_instance = context; }

AppContext* AppContext::create(QQmlEngine*, QJSEngine*) {
    // Otherwise the QML engine would own the singleton it is handed and delete it itself.
    QJSEngine::setObjectOwnership(g_instance, QJSEngine::CppOwnership);
    return g_instance;
}

AppContext::AppContext(Overrides overrides, QObject* parent)
    : QObject(parent), preferences_(std::move(overrides.preferences)), initialSiteId_(overrides.initialSiteId),
      databasePath_(std::move(overrides.databasePath)) {}

AppContext::~AppContext() {
    // A context registered after this one must stay registered when this one ends.
    if (g_instance == this)
        g_instance = nullptr;
    // The destructor body runs before members are destroyed, so the stores still exist while the
    // database closes.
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

} // namespace dx::app
