#include "sync/sync_controller.h"
#include "sync/lan_identity.h"
#include "db/sync_schema.h"
#include "sync/sync_session.h"

#include "db/backup.h"
#include "base/errors.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <qcoro/qcorofuture.h>

namespace dx::sync {

namespace {

class QtSyncTimer : public SyncTimer {
public:
    QtSyncTimer() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (fire_)
                fire_();
        });
    }
    void start(int ms, bool periodic, std::function<void()> fire) override {
        fire_ = std::move(fire);
        timer_.setSingleShot(!periodic);
        timer_.start(ms);
    }
    void stop() override { timer_.stop(); }
    bool active() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> fire_;
};

class UnusableLinkError : public std::runtime_error {
public:
    UnusableLinkError() : std::runtime_error("stored link record cannot be used") {}
};

SyncControllerServices withDefaults(db::Database& database, SyncControllerServices services) {
    if (!services.secureStore)
        services.secureStore = std::make_shared<platform::KeychainSecureStore>();
    if (!services.networkInterfaces)
        services.networkInterfaces = std::make_shared<platform::SystemNetworkInterfaces>();
    if (!services.makeTimer)
        services.makeTimer = [] { return std::make_unique<QtSyncTimer>(); };
    if (!services.readStatus)
        services.readStatus = [&database] { return database.run([](db::Connection& c) { return readStatus(c); }); };
    if (!services.clock)
        services.clock = &QDateTime::currentDateTime;
    if (!services.watchResume) {
        services.watchResume = [](QObject* context, std::function<void()> resumed) {
            auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
            if (!app)
                return QMetaObject::Connection();
            return QObject::connect(app, &QGuiApplication::applicationStateChanged, context,
                                    [resumed = std::move(resumed)](Qt::ApplicationState state) {
                                        if (state == Qt::ApplicationActive)
                                            resumed();
                                    });
        };
    }
    if (!services.serve)
        services.serve = sessionRunner(database);
    if (!services.wakeAll)
        services.wakeAll = [](LanEndpoint& endpoint) { sync::wakeAll(endpoint); };
    return services;
}

} // namespace

NavigatorObserver::NavigatorObserver(SyncController* controller) : QObject(controller), controller_(controller) {}

void NavigatorObserver::pushed(QObject* route, bool popup) {
    if (popup)
        controller_->setHold(route, true);
}

void NavigatorObserver::popped(QObject* route) { controller_->setHold(route, false); }

void NavigatorObserver::replaced(QObject* oldRoute, QObject* newRoute, bool newIsPopup) {
    if (oldRoute)
        controller_->setHold(oldRoute, false);
    if (newRoute && newIsPopup)
        controller_->setHold(newRoute, true);
}

SyncController::SyncController(db::Database& database, QObject* parent)
    : SyncController(database, SyncControllerServices{}, parent) {}

SyncController::SyncController(db::Database& database, SyncControllerServices services, QObject* parent)
    : QObject(parent), database_(database), services_(withDefaults(database, std::move(services))),
      changeTimer_(services_.makeTimer()), retryTimer_(services_.makeTimer()),
      pairingTimer_(services_.makeTimer()), confirmationTimer_(services_.makeTimer()) {}

SyncController::~SyncController() { dispose(); }

NavigatorObserver* SyncController::navigatorObserver() {
    if (!observer_)
        observer_ = new NavigatorObserver(this);
    return observer_;
}

void SyncController::notify() {
    if (!disposed_)
        emit changed();
}

bool SyncController::outstandingWork() const {
    if (!status_.enabled)
        return false;
    if (status_.pending >= 1 || status_.awaitingAck)
        return true;
    return batchInProgress();
}

QString SyncController::statusText() const {
    if (!paired())
        return QStringLiteral("Đồng bộ hai chiều");
    if (!status_.enabled)
        return QStringLiteral("Đã tạm dừng");
    if (!status_.conflicts.empty())
        return QString::number(status_.conflicts.size()) + QStringLiteral(" mục cần đối chiếu");
    if (message_)
        return QStringLiteral("Chưa kết nối");
    if (blocked())
        return QStringLiteral("Chờ lưu thay đổi");
    if (!phoneConnected())
        return QStringLiteral("Chờ điện thoại");
    if (batchInProgress())
        return QStringLiteral("Đang đồng bộ theo lô");
    if (status_.awaitingAck)
        return QStringLiteral("Chờ điện thoại xác nhận");
    if (status_.pending >= 1)
        return QString::number(status_.pending) + QStringLiteral(" thay đổi đang chờ");
    if (!status_.lastOkMs)
        return QStringLiteral("Đang kết nối");
    return QStringLiteral("Đã đồng bộ");
}

QDateTime SyncController::lastSuccess() const {
    if (!status_.lastOkMs)
        return {};
    return QDateTime::fromMSecsSinceEpoch(*status_.lastOkMs, Qt::UTC).toLocalTime();
}

QVariantList SyncController::conflicts() const {
    QVariantList items;
    for (const ConflictItem& item : status_.conflicts) {
        items.push_back(QVariantMap{{QStringLiteral("id"), item.id},
                                    {QStringLiteral("title"), item.title},
                                    {QStringLiteral("detail"), item.detail},
                                    {QStringLiteral("phoneValue"), item.android},
                                    {QStringLiteral("pcValue"), item.windows},
                                    {QStringLiteral("bothAllowed"), item.both}});
    }
    return items;
}

QVariantMap SyncController::choices() const {
    QVariantMap map;
    if (!status_.choices.is_object())
        return map;
    for (const auto& [id, choice] : status_.choices.items()) {
        if (choice.is_string())
            map.insert(QString::fromStdString(id), toQString(choice));
    }
    return map;
}

QString SyncController::computerAddress() const {
    if (link_)
        return link_->address;
    if (endpoint_)
        return endpoint_->network().address;
    return {};
}

QString SyncController::pairingPayloadText() const {
    if (endpoint_ && endpoint_->ticket())
        return pairingPayload(*endpoint_->ticket());
    return {};
}

QString SyncController::pairingAddress() const {
    if (endpoint_ && endpoint_->ticket())
        return endpoint_->ticket()->address;
    return {};
}

QCoro::Task<void> SyncController::start() {
    QPointer<SyncController> alive(this);
    auto reading = refreshStatus();
    co_await reading;
    if (!alive || disposed_ || started_)
        co_return;
    started_ = true;
    lifecycle_ = services_.watchResume(this, [this] { applicationResumed(); });
    changes_ = connect(&database_, &db::Database::tablesChanged, this, [this] { databaseChanged(); });
    notify();
    if (!paired())
        co_return;
    try {
        auto loading = loadLink(*services_.secureStore);
        std::optional<LinkRecord> record = co_await loading;
        if (!alive || disposed_)
            co_return;
        if (!record || !paired() || record->pair != *status_.pair || !record->identity) {
            link_.reset();
            throw UnusableLinkError();
        }
        link_ = std::move(record);
        restartLink();
    } catch (...) {
        if (!alive || disposed_)
            co_return;
        link_.reset();
        message_ = kUnusableLinkText;
        notify();
    }
}

void SyncController::applicationResumed() {
    if (!disposed_ && paired())
        attemptSync();
}

void SyncController::databaseChanged() {
    if (disposed_ || !paired())
        return;
    changeTimer_->stop();
    changeTimer_->start(kChangeDelayMs, false, [this] {
        if (disposed_)
            return;
        refreshStatus();
        if (!blocked() && status_.enabled)
            attemptSync();
    });
}

QCoro::Task<void> SyncController::refreshStatus() {
    if (disposed_)
        co_return;
    const quint64 ticket = ++refreshCounter_;
    QPointer<SyncController> alive(this);
    std::optional<SyncStatus> result;
    try {
        auto reading = services_.readStatus();
        result = co_await reading;
    } catch (...) {
    }
    if (!alive)
        co_return;
    if (!result) {
        if (!disposed_) {
            message_ = kStatusReadFailedText;
            notify();
        }
        co_return;
    }
    if (disposed_ || ticket != refreshCounter_)
        co_return;
    status_ = std::move(*result);
    notify();
}

void SyncController::setHold(QObject* key, bool on) {
    if (disposed_ || !key)
        return;
    const bool wasEmpty = holds_.isEmpty();
    if (on) {
        if (!holds_.contains(key))
            holds_.insert(key, connect(key, &QObject::destroyed, this, [this, key] { setHold(key, false); }));
    } else if (auto it = holds_.find(key); it != holds_.end()) {
        disconnect(it.value());
        holds_.erase(it);
    }
    if (wasEmpty != holds_.isEmpty() && paired() && !blocked()) {
        // Right after the present work, as the screen that let go finishes its step.
        QTimer::singleShot(0, this, [this] { attemptSync(); });
    }
}

void SyncController::attemptSync() {
    if (disposed_ || blocked() || !status_.enabled)
        return;
    emit syncAttempted();
    if (phoneConnected())
        services_.wakeAll(*endpoint_);
    else
        startLink();
}

void SyncController::startLink() {
    // Not awaited: the step reports through the message and the notification.
    startForSync(*this);
}

void SyncController::restartLink() {
    if (disposed_)
        return;
    retryTimer_->stop();
    if (disposed_ || !status_.enabled)
        return;
    retryTimer_->start(kLinkRetryMs, true, [this] {
        if (!disposed_)
            startLink();
    });
    startLink();
    notify();
}

void SyncController::stopLink() {
    retryTimer_->stop();
    dropEndpoint();
}

void SyncController::dropEndpoint() {
    if (endpoint_) {
        LanEndpoint* endpoint = endpoint_;
        endpoint_ = nullptr;
        endpoint->close();
        endpoint->deleteLater();
    }
}

LanEndpointHooks SyncController::endpointHooks() {
    QPointer<SyncController> self(this);
    LanEndpointHooks hooks;
    hooks.isBlocked = [self] { return !self || self->blocked(); };
    hooks.statusChanged = [self] {
        if (!self || self->disposed_)
            return;
        self->message_.reset();
        self->refreshStatus();
    };
    hooks.versionMismatch = [self] {
        if (!self || self->disposed_)
            return;
        self->message_ = kVersionMismatchText;
        self->notify();
    };
    hooks.message = [self](const QString& text) {
        if (!self || self->disposed_)
            return;
        self->message_ = text;
        self->notify();
    };
    return hooks;
}

LanEndpoint* SyncController::makeSyncEndpoint(const NetworkChoice& network, const LinkRecord& link,
                                              const LanIdentity& identity) {
    dropEndpoint();
    endpoint_ = new LanEndpoint(network, identity, link, endpointHooks(), services_.serve, services_.clock, this);
    return endpoint_;
}

QCoro::Task<void> SyncController::replaceLink(LinkRecord record) {
    link_ = record;
    auto saving = saveLink(*services_.secureStore, std::move(record));
    co_await saving;
}

QCoro::Task<void> SyncController::setEnabled(bool value) {
    if (busy_ || disposed_)
        co_return;
    QPointer<SyncController> alive(this);
    busy_ = true;
    std::exception_ptr failure;
    try {
        stopLink();
        message_.reset();
        auto storing = database_.execute(QStringLiteral("UPDATE dx_link SET enabled=?"), {value ? 1 : 0});
        co_await storing;
        if (!alive)
            co_return;
        auto reading = refreshStatus();
        co_await reading;
        if (!alive)
            co_return;
        restartLink();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // A flag that could not be stored changes nothing: the link goes on as the
    // status still says, rather than staying stopped until the next start.
    if (failure)
        restartLink();
    busy_ = false;
    notify();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> SyncController::changeAddress(QString address, std::optional<QString> adapter) {
    if (!isPrivateIPv4(address) || !link_)
        throw base::FormatError(kBadAddressText);
    QPointer<SyncController> alive(this);
    stopLink();
    link_ = withAddress(*link_, address, adapter);
    auto saving = saveLink(*services_.secureStore, *link_);
    co_await saving;
    if (!alive || disposed_)
        co_return;
    message_.reset();
    restartLink();
}

namespace {

QCoro::Task<bool> refused() { co_return false; }

QCoro::Task<void> pairingStoreFailed() {
    throw base::StateError(kPairingStoreFailedText);
    co_return;
}

} // namespace

void SyncController::cancelPairing() {
    if (paired())
        return;
    pairingTimer_->stop();
    answerPending(false);
    dropEndpoint();
    notify();
}

QCoro::Task<void> SyncController::makePairingCode(NetworkChoice network, QSet<qint64> sharedSiteIds, bool includeNew) {
    if (busy_ || paired() || disposed_)
        co_return;
    cancelPairing();
    QPointer<SyncController> alive(this);
    busy_ = true;
    message_.reset();
    notify();
    bool failed = false;
    try {
        auto making = generateLanIdentity();
        LanIdentity identity = co_await making;
        if (!alive)
            co_return;
        if (!disposed_) {
            auto* endpoint = new LanEndpoint(network, std::move(identity), std::nullopt,
                                             pairingHooks(std::move(sharedSiteIds), includeNew), services_.serve,
                                             services_.clock, this);
            endpoint_ = endpoint;
            endpoint->start();
            pairingTimer_->start(kPairingMs, false, [this] {
                if (disposed_ || paired())
                    return;
                cancelPairing();
                message_ = kPairingExpiredText;
                notify();
            });
        }
    } catch (...) {
        failed = true;
    }
    if (!alive)
        co_return;
    if (failed) {
        cancelPairing();
        message_ = kPairingCodeFailedText;
    }
    busy_ = false;
    notify();
}

LanEndpointHooks SyncController::pairingHooks(QSet<qint64> sharedSiteIds, bool includeNew) {
    LanEndpointHooks hooks = endpointHooks();
    QPointer<SyncController> self(this);
    hooks.confirmJoin = [self](LinkRecord record, qint64 sites) {
        return self ? self->askConfirmation(std::move(record), sites) : refused();
    };
    hooks.paired = [self, sharedSiteIds, includeNew](LinkRecord record) {
        return self ? self->storePairing(std::move(record), sharedSiteIds, includeNew) : pairingStoreFailed();
    };
    return hooks;
}

void SyncController::answerPending(bool value) {
    if (!confirmation_)
        return;
    const auto promise = std::exchange(confirmation_, nullptr);
    confirmationTimer_->stop();
    promise->addResult(value);
    promise->finish();
}

void SyncController::answerConfirmation(bool value) { answerPending(value); }

QCoro::Task<bool> SyncController::askConfirmation(LinkRecord record, qint64 sites) {
    if (disposed_)
        co_return false;
    QPointer<SyncController> alive(this);
    answerPending(false);
    const quint64 asked = ++confirmationCounter_;
    confirmation_ = std::make_shared<QPromise<bool>>();
    confirmation_->start();
    QFuture<bool> answer = confirmation_->future();
    confirmationCode_ = sync::confirmationCode(record);
    phoneSiteCount_ = sites;
    confirmationTimer_->start(kConfirmationMs, false, [this] { answerPending(false); });
    notify();
    const bool accepted = co_await answer;
    if (!alive)
        co_return false;
    // A later question may already be open; its code stays.
    if (asked == confirmationCounter_) {
        confirmationCode_.reset();
        phoneSiteCount_.reset();
    }
    // A yes goes on to the paired step, which shows its own progress.
    if (accepted && !disposed_ && endpoint_)
        co_return true;
    notify();
    co_return false;
}

QCoro::Task<void> SyncController::storePairing(LinkRecord record, QSet<qint64> sharedSiteIds, bool includeNew) {
    QPointer<SyncController> alive(this);
    const std::shared_ptr<platform::SecureStore> store = services_.secureStore;
    busy_ = true;
    pairingTimer_->stop();
    notify();
    bool failed = false;
    try {
        auto copying = db::makePrePairingCopy(database_);
        co_await copying;
        if (!alive || disposed_ || !endpoint_)
            throw base::StateError(kPairingStoreFailedText);
        auto saving = saveLink(*store, record);
        co_await saving;
        if (!alive)
            throw base::StateError(kPairingStoreFailedText);
        std::exception_ptr writeFailure;
        try {
            auto writing = database_.transaction([pair = record.pair, includeNew,
                                                  sites = sharedSiteIds.values()](db::Connection& c) {
                c.execute(QStringLiteral("INSERT INTO dx_link(singleton,pair,include_new) VALUES(1,?,?)"),
                          {pair, includeNew ? 1 : 0});
                for (const qint64 site : sites)
                    c.execute(QStringLiteral("INSERT INTO dx_scope SELECT uid FROM dx_keys WHERE kind='p' AND local_id=?"),
                              {site});
                db::seedQueue(c, false);
            });
            co_await writing;
        } catch (...) {
            writeFailure = std::current_exception();
        }
        if (writeFailure) {
            try {
                auto deleting = deleteLink(*store);
                co_await deleting;
            } catch (...) {
            }
            std::rethrow_exception(writeFailure);
        }
        if (!alive)
            throw base::StateError(kPairingStoreFailedText);
        link_ = std::move(record);
        auto reading = refreshStatus();
        co_await reading;
        if (!alive)
            throw base::StateError(kPairingStoreFailedText);
        restartLink();
    } catch (...) {
        failed = true;
    }
    if (!alive)
        throw base::StateError(kPairingStoreFailedText);
    if (failed) {
        link_.reset();
        cancelPairing();
        message_ = kPairingStoreFailedText;
    }
    busy_ = false;
    notify();
    if (failed)
        throw base::StateError(kPairingStoreFailedText);
}

QCoro::Task<void> SyncController::unpair() {
    if (busy_ || disposed_)
        co_return;
    QPointer<SyncController> alive(this);
    const std::shared_ptr<platform::SecureStore> store = services_.secureStore;
    busy_ = true;
    std::exception_ptr failure;
    try {
        stopLink();
        auto clearing = database_.transaction([](db::Connection& c) {
            for (const char* table : {"dx_link", "dx_scope", "dx_queue", "dx_buffer", "dx_base", "dx_receipt_chunks",
                                      "dx_incoming"})
                c.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        });
        co_await clearing;
        if (!alive)
            co_return;
        link_.reset();
        message_.reset();
        auto reading = refreshStatus();
        co_await reading;
        if (!alive)
            co_return;
        auto deleting = deleteLink(*store);
        co_await deleting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    busy_ = false;
    notify();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> SyncController::chooseResolution(QString id, QString choice) {
    QPointer<SyncController> alive(this);
    auto storing = database_.transaction([id, choice](db::Connection& c) {
        const SyncStatus status = readStatus(c);
        const auto item = std::find_if(status.conflicts.begin(), status.conflicts.end(),
                                       [&](const ConflictItem& i) { return i.id == id; });
        const bool allowed = choice == QLatin1String("pc") || choice == QLatin1String("phone") ||
                             (choice == QLatin1String("both") && item != status.conflicts.end() && item->both);
        if (item == status.conflicts.end() || !allowed)
            throw base::FormatError(kChoiceChangedText);
        Json choices = status.choices;
        choices[id.toStdString()] = choice.toStdString();
        writeBuffer(c, QStringLiteral("choices"), choices);
    });
    co_await storing;
    if (!alive)
        co_return;
    auto reading = refreshStatus();
    co_await reading;
    if (!alive)
        co_return;
    attemptSync();
}

void SyncController::dispose() {
    if (disposed_)
        return;
    disposed_ = true;
    stopLink();
    disconnect(lifecycle_);
    disconnect(changes_);
    changeTimer_->stop();
    pairingTimer_->stop();
    answerPending(false);
    for (const auto& connection : std::as_const(holds_))
        disconnect(connection);
    holds_.clear();
}

} // namespace dx::sync
