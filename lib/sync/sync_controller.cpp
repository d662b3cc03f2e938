/*
 * Runs LAN sync for the application: it reads the sync status, opens the stored link, and retries
 * or nudges it as things change. start reads the status, connects the resume and database
 * handlers, then gives the loaded record to linkStart_ and calls restartLink. The retry timer and
 * attemptSync both reach the link through startLink, and attemptSync wakes the phone instead when
 * one is connected. Results for the screens land in status_ and message_ and are announced by
 * notify, which is silent after disposal. Coroutines and hooks hold a QPointer, because the
 * controller may be destroyed while they are pending.
 */
#include "sync/sync_controller.h"
#include "db/sync_schema.h"
#include "sync/log.h"
#include "sync/sync_session.h"

#include "base/errors.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <qcoro/qcorofuture.h>

namespace dx::sync {

namespace {

// Adapts a QTimer to SyncTimer. The timeout is connected once and looks up fire_ at each tick, so
// a new start replaces the callback instead of adding a second connection.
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

// Thrown and caught within start, so that a record that loads but does not fit takes the same path
// as a failed load.
class UnusableLinkError : public std::runtime_error {
public:
    UnusableLinkError() : std::runtime_error("stored link record cannot be used") {}
};

// Fills in the services left empty and keeps those given. The default readStatus holds the
// database by reference, so the database must outlive the services.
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
            // Without a QGuiApplication there is no foreground state to watch. The empty
            // connection returned here can still be passed to disconnect, which then does nothing.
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

SyncController::SyncController(db::Database& database, QObject* parent)
    : SyncController(database, SyncControllerServices{}, parent) {}

// Members are initialised in the order the header declares them. services_ must stay ahead of the
// timers and linkStart_, since makeTimer and linkStartServices() read it.
SyncController::SyncController(db::Database& database, SyncControllerServices services, QObject* parent)
    : QObject(parent), database_(database), services_(withDefaults(database, std::move(services))),
      changeTimer_(services_.makeTimer()), retryTimer_(services_.makeTimer()), pairingTimer_(services_.makeTimer()),
      confirmationTimer_(services_.makeTimer()), linkStart_(std::make_unique<LinkStart>(linkStartServices())) {}

LinkStartServices SyncController::linkStartServices() {
    LinkStartServices services;
    services.networkInterfaces = services_.networkInterfaces;
    services.makeSyncEndpoint = [this](const NetworkChoice& network, const LinkRecord& link,
                                       const LanIdentity& identity) {
        return new LanEndpoint(network, identity, link, endpointHooks(), services_.serve, services_.clock, this);
    };
    // Holds a share of the store rather than this, so the callback does not depend on the
    // controller to keep the store alive.
    services.storeLink = [store = services_.secureStore](LinkRecord record) {
        return saveLink(*store, std::move(record));
    };
    return services;
}

// A refused event leaves state_ as it was, so callers can use the result as guard and transition
// in one step.
bool SyncController::enter(ControllerEvent event) {
    const std::optional<ControllerState> next = nextState(state_, event);
    if (!next)
        return false;
    state_ = *next;
    return true;
}

void SyncController::setLink(std::optional<LinkRecord> record) { linkStart_->setLink(std::move(record)); }

SyncController::~SyncController() { dispose(); }

void SyncController::notify() {
    if (!disposed())
        emit changed();
}

QCoro::Task<void> SyncController::start() {
    QPointer<SyncController> alive(this);
    // The status comes first because paired() reads status_, which holds no pair until then. Start
    // is entered after the wait, so the handlers below are connected only if the state still
    // accepts it.
    auto reading = refreshStatus();
    co_await reading;
    if (!alive || !enter(ControllerEvent::Start))
        co_return;
    lifecycle_ = services_.watchResume(this, [this] { applicationResumed(); });
    changes_ = connect(&database_, &db::Database::tablesChanged, this, [this] { databaseChanged(); });
    notify();
    // Being unpaired is a normal end here. The handlers stay connected and test paired() on each
    // call, so they take effect once a pairing exists.
    if (!paired())
        co_return;
    try {
        auto loading = loadLink(*services_.secureStore);
        std::optional<LinkRecord> record = co_await loading;
        if (!alive || disposed())
            co_return;
        // The order matters: the record is tested before it is dereferenced, and paired() before
        // *status_.pair. paired() is asked again because the status may have changed while the
        // record was loading.
        if (!record || !paired() || record->pair != *status_.pair || !record->identity) {
            // Which check failed, never the record's contents.
            qCWarning(lcSync, "the stored link cannot be used: %s",
                      !record                         ? "no record is stored"
                      : !paired()                     ? "the database is no longer paired"
                      : record->pair != *status_.pair ? "its pair differs from the database's"
                                                      : "it has no LAN identity");
            setLink(std::nullopt);
            throw UnusableLinkError();
        }
        setLink(std::move(record));
        restartLink();
    } catch (...) {
        base::logFailure(lcSync(), std::current_exception(), "the stored link not opened");
        if (!alive || disposed())
            co_return;
        // A failed load and an unusable record both end here. The controller stays started,
        // without a record, and shows the message.
        setLink(std::nullopt);
        message_ = kUnusableLinkText;
        notify();
    }
}

void SyncController::applicationResumed() {
    if (!disposed() && paired())
        attemptSync();
}

void SyncController::databaseChanged() {
    if (disposed() || !paired())
        return;
    // Each change restarts the delay, so a burst leads to one run: changes at 0, 200 and 400 ms
    // fire once, at 880 ms.
    changeTimer_->stop();
    changeTimer_->start(kChangeDelayMs, false, [this] {
        if (disposed())
            return;
        // Not awaited, so the check below may still see the status from before this read.
        refreshStatus();
        if (!blocked() && status_.enabled)
            attemptSync();
    });
}

QCoro::Task<void> SyncController::refreshStatus() {
    if (disposed())
        co_return;
    // Overlapping reads are told apart by ticket. If read 2 finishes before read 1, read 1 finds 1
    // != 2 and its older result is dropped.
    const quint64 ticket = ++refreshCounter_;
    QPointer<SyncController> alive(this);
    std::optional<SyncStatus> result;
    std::exception_ptr readFailure;
    try {
        auto reading = services_.readStatus();
        result = co_await reading;
    } catch (...) {
        // A read failure does not reach the caller: it becomes the message, and the last good
        // status_ stays in place.
        readFailure = std::current_exception();
        base::logFailure(lcSync(), readFailure, "sync status not read");
    }
    if (!alive)
        co_return;
    if (readFailure) {
        if (!disposed()) {
            message_ = kStatusReadFailedText;
            notify();
        }
        co_return;
    }
    if (disposed() || ticket != refreshCounter_)
        co_return;
    status_ = std::move(*result);
    // Passed on with each accepted status, before the notification, so that listeners find the
    // link start and status_ in agreement.
    linkStart_->setLinkEnabled(status_.enabled);
    notify();
}
void SyncController::attemptSync() {
    if (disposed() || blocked() || !status_.enabled)
        return;
    emit syncAttempted();
    // phoneConnected() is true only when an endpoint exists, which makes the dereference valid.
    if (phoneConnected())
        services_.wakeAll(*endpoint());
    else
        startLink();
}

void SyncController::startLink() {
    // Not awaited: the step reports through the message and the notification.
    runLinkStart();
}

QCoro::Task<void> SyncController::runLinkStart() {
    QPointer<SyncController> alive(this);
    auto starting = linkStart_->start();
    const LinkStartOutcome outcome = co_await starting;
    if (!alive)
        co_return;
    // messageSet false leaves the current message standing; the two flags are independent, so a
    // message can change without a notification.
    if (outcome.messageSet)
        message_ = outcome.message;
    if (outcome.notified)
        notify();
}

void SyncController::restartLink() {
    if (disposed())
        return;
    // Stopped before the enabled test, so a call while sync is paused also ends an earlier retry
    // cycle.
    retryTimer_->stop();
    if (disposed() || !status_.enabled)
        return;
    // The first tick comes only after 10 s, hence the direct start below. The ticks go on whatever
    // the outcome, until the timer is stopped.
    retryTimer_->start(kLinkRetryMs, true, [this] {
        if (!disposed())
            startLink();
    });
    startLink();
    notify();
}

void SyncController::stopLink() {
    // The timer goes first; left running, its next tick would start the link again.
    retryTimer_->stop();
    dropEndpoint();
}

void SyncController::dropEndpoint() { linkStart_->dropEndpoint(); }

LanEndpointHooks SyncController::endpointHooks() {
    QPointer<SyncController> self(this);
    LanEndpointHooks hooks;
    // An endpoint that outlives the controller is told it is blocked.
    hooks.isBlocked = [self] { return !self || self->blocked(); };
    hooks.statusChanged = [self] {
        if (!self || self->disposed())
            return;
        // No notify is needed here, as refreshStatus announces the cleared message together with
        // the new status.
        self->message_.reset();
        self->refreshStatus();
    };
    hooks.versionMismatch = [self] {
        if (!self || self->disposed())
            return;
        self->message_ = kVersionMismatchText;
        self->notify();
    };
    hooks.message = [self](const QString& text) {
        if (!self || self->disposed())
            return;
        self->message_ = text;
        self->notify();
    };
    return hooks;
}

QCoro::Task<void> SyncController::setEnabled(bool value) {
    // A refused event drops the call without an error, before the link is touched.
    if (!enter(ControllerEvent::BeginWork))
        co_return;
    QPointer<SyncController> alive(this);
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
        // Kept rather than passed on at once, so that the busy state is left and the screens are
        // told before the caller sees the failure.
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // A flag that could not be stored changes nothing: the link goes on as the
    // status still says, rather than staying stopped until the next start.
    if (failure)
        restartLink();
    // Needed on success and failure alike, or the controller would stay busy.
    enter(ControllerEvent::EndWork);
    notify();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> SyncController::changeAddress(QString address, std::optional<QString> adapter) {
    // Checked before anything changes, so a bad address leaves the running link alone. The link()
    // test also covers the dereferences below.
    if (!isPrivateIPv4(address) || !link())
        throw base::FormatError(kBadAddressText);
    QPointer<SyncController> alive(this);
    stopLink();
    setLink(withAddress(*link(), address, adapter));
    auto saving = saveLink(*services_.secureStore, *link());
    co_await saving;
    if (!alive || disposed())
        co_return;
    message_.reset();
    restartLink();
}
QCoro::Task<void> SyncController::chooseResolution(QString id, QString choice) {
    QPointer<SyncController> alive(this);
    // Reading the conflicts and writing the choice share one transaction, so the item cannot
    // disappear between the check and the write.
    auto storing = database_.transaction([id, choice](db::Connection& c) {
        const SyncStatus status = readStatus(c);
        const auto item = std::find_if(status.conflicts.begin(), status.conflicts.end(),
                                       [&](const ConflictItem& i) { return i.id == id; });
        // "pc" and "phone" fit any listed item, while "both" needs an item that permits it. The
        // end test comes before item->both, as an unknown id has no item to read.
        const bool allowed = choice == QLatin1String("pc") || choice == QLatin1String("phone") ||
                             (choice == QLatin1String("both") && item != status.conflicts.end() && item->both);
        if (item == status.conflicts.end() || !allowed)
            throw base::FormatError(kChoiceChangedText);
        Json choices = status.choices;
        // Replaces an earlier choice for the same id and keeps the choices for other items.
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

// The state changes first: from then on disposed() is true, so notify and the guarded callbacks do
// nothing during the teardown. A refused event makes a repeated call harmless, such as the
// destructor's after an explicit dispose.
void SyncController::dispose() {
    if (!enter(ControllerEvent::Dispose))
        return;
    linkStart_->dispose();
    stopLink();
    // Both are empty connections if start did not get as far as making them; disconnecting those
    // has no effect.
    disconnect(lifecycle_);
    disconnect(changes_);
    changeTimer_->stop();
    pairingTimer_->stop();
    answerPending(false);
    // Holders may outlive the controller, so the connections that watch for their destruction are
    // cut before the table is emptied.
    for (const auto& connection : std::as_const(holds_))
        disconnect(connection);
    holds_.clear();
}

} // namespace dx::sync
