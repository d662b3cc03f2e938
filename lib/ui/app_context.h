#pragma once
// The provider container: the one owner of the state that screens share.
// Lives on the UI thread from start to the end of the application. Shared
// values are built on first read; family values (by key) are cached while
// someone holds them and dropped when the last holder lets go.
#include "db/database.h"
#include "db/stores.h"
#include "domain/attendance/attendance.h"
#include "domain/attendance/today.h"
#include "platform/file_dialogs.h"
#include "platform/preferences.h"
#include "platform/printing.h"
#include "sync/sync_controller.h"
#include "ui/messages.h"
#include "ui/sites_state.h"

#include <QObject>
#include <QQmlEngine>

#include <memory>
#include <optional>
#include <unordered_map>

namespace dx::ui {

// Values by key that live while someone holds them: the cache keeps only
// weak references, so the last holder letting go drops the value.
template <class Key, class Value>
class FamilyCache {
public:
    template <class Make>
    std::shared_ptr<Value> get(const Key& key, Make make) {
        if (auto it = entries_.find(key); it != entries_.end()) {
            if (auto live = it->second.lock())
                return live;
        }
        std::erase_if(entries_, [](const auto& entry) { return entry.second.expired(); });
        std::shared_ptr<Value> value(make());
        entries_[key] = value;
        return value;
    }

private:
    std::unordered_map<Key, std::weak_ptr<Value>> entries_;
};

class AppContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(dx::ui::SitesState* sites READ sitesState CONSTANT)
    Q_PROPERTY(dx::attendance::TodayProvider* today READ today CONSTANT)
    Q_PROPERTY(dx::sync::SyncController* syncController READ syncController CONSTANT)
    Q_PROPERTY(dx::ui::MessageHub* messages READ messages CONSTANT)
public:
    // Any member may be left out: empty means the program's own.
    struct Overrides {
        // The preferences store that main created.
        std::shared_ptr<platform::PreferencesStore> preferences{};
        // The site id read from "projectId" at start, or none.
        std::optional<qint64> initialSiteId{};
        // Tests put the database elsewhere than the user's Documents folder.
        std::optional<QString> databasePath{};
        // Tests set the time.
        attendance::TodayProvider::Clock clock{};
        // Tests answer the file dialogs, the share service and the printer; the program uses the system's.
        std::shared_ptr<platform::FileDialogs> fileDialogs{};
        std::shared_ptr<platform::ShareService> share{};
        std::shared_ptr<platform::PrintService> printing{};
        // Tests give the sync controller its secure store, network list and timers.
        sync::SyncControllerServices syncServices{};
    };
    explicit AppContext(Overrides overrides, QObject* parent = nullptr);
    ~AppContext() override;

    // QML reaches the one context that start-up made (set with setInstance).
    static AppContext* create(QQmlEngine*, QJSEngine*);
    static void setInstance(AppContext* context);
    static AppContext* instance();

    platform::PreferencesStore* preferences() const { return preferences_.get(); }
    platform::FileDialogs& fileDialogs() const { return *fileDialogs_; }
    platform::ShareService& share() const { return *share_; }
    platform::PrintService& printing() const { return *printing_; }
    std::optional<qint64> initialSiteId() const { return initialSiteId_; }
    // The machine's network interfaces, as the sync controller reads them.
    platform::NetworkInterfaces& networkInterfaces() const { return *syncServices_.networkInterfaces; }

    // Built on first read and closed when the context goes.
    db::Database& database();
    db::SitesStore& sites();
    db::WorkersStore& workers();
    db::AttendanceStore& attendance();
    db::MoneyItemsStore& moneyItems();

    ui::SitesState* sitesState();
    attendance::TodayProvider* today();
    sync::SyncController* syncController();
    ui::MessageHub* messages() { return &messages_; }

    using DayAttendance = db::Watched<std::vector<db::AttendanceRecord>>;
    // The stored marks of one site on one day, kept live.
    std::shared_ptr<DayAttendance> dayAttendance(const attendance::DayKey& key);

    using SiteWorkers = db::Watched<std::vector<db::WorkerRecord>>;
    // The workers of one site, active first, kept live.
    std::shared_ptr<SiteWorkers> workersOfSite(qint64 siteId);

    using SiteMoneyItems = db::Watched<std::vector<db::MoneyItem>>;
    // The money items of one site, newest first, kept live.
    std::shared_ptr<SiteMoneyItems> moneyItemsOfSite(qint64 siteId);

private:
    std::shared_ptr<platform::PreferencesStore> preferences_;
    std::shared_ptr<platform::FileDialogs> fileDialogs_;
    std::shared_ptr<platform::ShareService> share_;
    std::shared_ptr<platform::PrintService> printing_;
    std::optional<qint64> initialSiteId_;
    std::optional<QString> databasePath_;
    attendance::TodayProvider::Clock clock_;
    sync::SyncControllerServices syncServices_;
    std::unique_ptr<db::Database> database_;
    std::unique_ptr<db::SitesStore> sites_;
    std::unique_ptr<db::WorkersStore> workers_;
    std::unique_ptr<db::AttendanceStore> attendance_;
    std::unique_ptr<db::MoneyItemsStore> moneyItems_;
    ui::SitesState* sitesState_ = nullptr;
    attendance::TodayProvider* today_ = nullptr;
    sync::SyncController* syncController_ = nullptr;
    ui::MessageHub messages_;
    FamilyCache<attendance::DayKey, DayAttendance> dayAttendance_;
    FamilyCache<qint64, SiteWorkers> workersOfSite_;
    FamilyCache<qint64, SiteMoneyItems> moneyItemsOfSite_;
};

} // namespace dx::ui
