#pragma once
// The sync controller: runs LAN sync while the application is open. It owns
// (through its link start) the Link record in memory and the running LAN
// endpoint that serves the phone, and itself the last Sync status read, the user-visible sync message and the timers
// that retry the link and react to local changes. Screens read its state and
// call its operations; they never reach the endpoint or the sync tables.
// Lives on the UI thread.
//
// Holds: a screen with unsaved edits, and every open dialog, sheet or menu
// (through the navigator observer), holds the controller; nudges and link
// starts wait while any hold exists, and the last hold released while
// paired runs one sync attempt.
//
// Pairing: while not paired, a pairing code starts an endpoint in pairing
// mode whose ticket lasts 180 s. A phone that joins with the ticket waits
// for the user's answer (at most 100 s) while the screens show both codes;
// a yes stores the pairing (pre-pairing copy, secure record, sync tables)
// and the same endpoint goes on serving the new link. The busy flag keeps
// making a code, storing a pairing, unpairing and pausing from overlapping.
//
// The controller's own state (created, started, busy, disposed) moves only
// through nextState (controller_state.h); the link start keeps the record,
// the endpoint and its "starting" mark, and hands back each start's outcome.
#include "db/database.h"
#include "platform/network_interfaces.h"
#include "platform/secure_store.h"
#include "sync/controller_state.h"
#include "sync/lan_endpoint.h"
#include "sync/link_record.h"
#include "sync/start_for_sync.h"
#include "sync/sync_session.h"
#include "sync/sync_store.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace dx::sync {

class SyncController;

inline const QString kUnusableLinkText =
    QStringLiteral("Chưa mở được thông tin ghép đôi. Hãy hủy ghép trên cả hai máy rồi quét lại mã.");
inline const QString kStatusReadFailedText = QStringLiteral("Chưa đọc được trạng thái đồng bộ.");
inline const QString kBadAddressText = QStringLiteral("Cần địa chỉ IPv4 nội bộ hợp lệ của máy tính.");

inline const QString kPairingCodeFailedText =
    QStringLiteral("Chưa tạo được mã QR. Kiểm tra địa chỉ mạng và đóng bản Dorvanex khác nếu có.");
inline const QString kPairingExpiredText = QStringLiteral("Mã đã hết hạn. Tạo mã QR mới để tiếp tục.");
inline const QString kPairingStoreFailedText =
    QStringLiteral("Không thể lưu bản sao hoặc thông tin ghép đôi. Hãy kiểm tra dung lượng trống.");
inline const QString kChoiceChangedText = QStringLiteral("Lựa chọn đã thay đổi. Hãy mở lại phần so sánh.");

inline constexpr int kChangeDelayMs = 480;
inline constexpr int kLinkRetryMs = 10000;
// A pairing attempt ends with its ticket; the user has this long to answer a joining phone.
inline constexpr int kPairingMs = int(kPairingTicketSeconds) * 1000;
inline constexpr int kConfirmationMs = 100000;

// A timer the controller starts and stops; tests drive their own.
class SyncTimer {
public:
    virtual ~SyncTimer() = default;
    // (Re)starts the timer; fire runs after ms, once or every ms.
    virtual void start(int ms, bool periodic, std::function<void()> fire) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
};

// What the controller works with besides the database. Every member left
// empty gets the application's own.
struct SyncControllerServices {
    std::shared_ptr<platform::SecureStore> secureStore{};
    std::shared_ptr<platform::NetworkInterfaces> networkInterfaces{};
    std::function<std::unique_ptr<SyncTimer>()> makeTimer{};
    // Reads the Sync status; by default on the database's worker.
    std::function<QFuture<SyncStatus>()> readStatus{};
    LanEndpoint::Clock clock{};
    // Calls resumed whenever the application comes back to the foreground,
    // for as long as context lives and the connection stands; by default the
    // window system's "active" state.
    std::function<QMetaObject::Connection(QObject* context, std::function<void()> resumed)> watchResume{};
    // The sync session on each accepted connection, and the "wake" message
    // to every phone connection accepted for sync; by default the computer's
    // session over the controller's database.
    SessionRunner serve{};
    std::function<void(LanEndpoint&)> wakeAll{};
};

// Tells the controller which pop-up routes (dialogs, sheets, menus) are shown.
class NavigatorObserver : public QObject {
    Q_OBJECT
public:
    explicit NavigatorObserver(SyncController* controller);
    Q_INVOKABLE void pushed(QObject* route, bool popup);
    Q_INVOKABLE void popped(QObject* route);
    Q_INVOKABLE void replaced(QObject* oldRoute, QObject* newRoute, bool newIsPopup);

private:
    SyncController* controller_;
};

class SyncController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool started READ started NOTIFY changed)
    Q_PROPERTY(bool paired READ paired NOTIFY changed)
    Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
    Q_PROPERTY(bool phoneConnected READ phoneConnected NOTIFY changed)
    Q_PROPERTY(bool batchInProgress READ batchInProgress NOTIFY changed)
    Q_PROPERTY(bool outstandingWork READ outstandingWork NOTIFY changed)
    Q_PROPERTY(QString message READ messageText NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QObject* navigatorObserver READ navigatorObserverObject CONSTANT)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool inSync READ inSync NOTIFY changed)
    Q_PROPERTY(QDateTime lastSuccess READ lastSuccess NOTIFY changed)
    Q_PROPERTY(int sharedSites READ sharedSites NOTIFY changed)
    Q_PROPERTY(int pendingChanges READ pendingChanges NOTIFY changed)
    Q_PROPERTY(bool includeNew READ includeNew NOTIFY changed)
    Q_PROPERTY(QVariantList conflicts READ conflicts NOTIFY changed)
    Q_PROPERTY(QVariantMap choices READ choices NOTIFY changed)
    Q_PROPERTY(QString computerAddress READ computerAddress NOTIFY changed)
    Q_PROPERTY(QString confirmationCode READ confirmationCodeText NOTIFY changed)
    Q_PROPERTY(int phoneSiteCount READ phoneSiteCount NOTIFY changed)
    Q_PROPERTY(QString pairingPayload READ pairingPayloadText NOTIFY changed)
    Q_PROPERTY(QString pairingAddress READ pairingAddress NOTIFY changed)
public:
    explicit SyncController(db::Database& database, QObject* parent = nullptr);
    SyncController(db::Database& database, SyncControllerServices services, QObject* parent = nullptr);
    ~SyncController() override;

    bool started() const { return hasStarted(state_); }
    bool paired() const { return status_.pair.has_value(); }
    bool blocked() const { return !holds_.isEmpty() || disposed(); }
    bool busy() const { return isBusy(state_); }
    bool connecting() const { return linkStart_->connecting(); }
    bool phoneConnected() const { return endpoint() && endpoint()->hasSessions(); }
    bool batchInProgress() const { return endpoint() && endpoint()->batchInProgress(); }
    bool outstandingWork() const;
    const std::optional<QString>& message() const { return message_; }
    QString messageText() const { return message_.value_or(QString()); }
    QString statusText() const;
    const SyncStatus& status() const { return status_; }

    // What the sync screens show.
    bool enabled() const { return status_.enabled; }
    // The phone is connected, nothing is outstanding and nothing waits for review.
    bool inSync() const { return phoneConnected() && !outstandingWork() && status_.conflicts.empty(); }
    // Local time of the last successful sync; invalid when there was none.
    QDateTime lastSuccess() const;
    int sharedSites() const { return int(status_.sites); }
    int pendingChanges() const { return int(status_.pending); }
    bool includeNew() const { return status_.includeNew; }
    // One map per conflict item: id, title, detail, phoneValue, pcValue, bothAllowed.
    QVariantList conflicts() const;
    // Conflict id -> "phone", "pc" or "both".
    QVariantMap choices() const;
    // The link's address, else the running endpoint's, else empty.
    QString computerAddress() const;
    // The six digits to compare while a joining phone waits for the answer.
    const std::optional<QString>& confirmationCode() const { return confirmationCode_; }
    QString confirmationCodeText() const { return confirmationCode_.value_or(QString()); }
    // The number of sites the waiting phone shares; 0 when none waits.
    int phoneSiteCount() const { return int(phoneSiteCount_.value_or(0)); }
    // The running endpoint's pairing offer (the QR code's text) and its address;
    // empty without one.
    QString pairingPayloadText() const;
    QString pairingAddress() const;
    bool disposed() const { return state_ == ControllerState::Disposed; }
    ControllerState state() const { return state_; }
    const std::optional<LinkRecord>& link() const { return linkStart_->link(); }
    LanEndpoint* endpoint() const { return linkStart_->endpoint(); }

    // Brings the controller up: reads the status, listens to the application
    // coming back and to database changes, and starts the stored link.
    QCoro::Task<void> start();
    // Reads the link state again; the last read begun wins.
    QCoro::Task<void> refreshStatus();
    // Adds (on) or removes (off) a holder; keys are compared by identity.
    // A holder that is destroyed releases its hold.
    Q_INVOKABLE void setHold(QObject* key, bool on);
    // Nudges the phone or starts the link, unless held, paused or disposed.
    Q_INVOKABLE void attemptSync();
    // Starts the retry cycle and a link start, when sync is enabled.
    void restartLink();
    // Ends the retry cycle and the endpoint with its connections.
    void stopLink();
    // Pauses or resumes automatic sync; failures pass on to the caller.
    QCoro::Task<void> setEnabled(bool value);
    // Moves the link to another private address (and adapter, when given).
    QCoro::Task<void> changeAddress(QString address, std::optional<QString> adapter = std::nullopt);

    // Pairing, while not paired: starts the endpoint in pairing mode on the
    // network with a fresh identity; the pairing stores these sites as shared.
    QCoro::Task<void> makePairingCode(NetworkChoice network, QSet<qint64> sharedSiteIds, bool includeNew);
    // Ends the pairing attempt (code, question and endpoint); nothing once paired.
    Q_INVOKABLE void cancelPairing();
    // The user's answer to the open question whether the codes match.
    Q_INVOKABLE void answerConfirmation(bool value);
    // Ends the pairing on this machine: the sync tables emptied (the record
    // uids kept) and the stored link deleted.
    QCoro::Task<void> unpair();
    // Stores the choice ("phone", "pc" or "both") for a conflict item still shown.
    QCoro::Task<void> chooseResolution(QString id, QString choice);

    void dispose();

    NavigatorObserver* navigatorObserver();

signals:
    void changed();
    // A sync attempt passed its checks (a wake or a link start follows).
    void syncAttempted();

private:
    QObject* navigatorObserverObject() { return navigatorObserver(); }
    void databaseChanged();
    void applicationResumed();
    LanEndpointHooks endpointHooks();
    LanEndpointHooks pairingHooks(QSet<qint64> sharedSiteIds, bool includeNew);
    // The endpoint's questions during a join: may the phone pair, then store it.
    QCoro::Task<bool> askConfirmation(LinkRecord record, qint64 phoneSites);
    QCoro::Task<void> storePairing(LinkRecord record, QSet<qint64> sharedSiteIds, bool includeNew);
    void answerPending(bool value);

    // Takes the event's transition; false (and no change) when it is refused.
    bool enter(ControllerEvent event);
    void setLink(std::optional<LinkRecord> record);
    void dropEndpoint();
    LinkStartServices linkStartServices();
    void notify();
    void startLink();
    QCoro::Task<void> runLinkStart();

    db::Database& database_;
    SyncControllerServices services_;
    SyncStatus status_;
    ControllerState state_ = ControllerState::Created;
    // Each holder with the connection that releases it when it is destroyed.
    QHash<QObject*, QMetaObject::Connection> holds_;
    std::optional<QString> message_;
    std::optional<QString> confirmationCode_;
    std::optional<qint64> phoneSiteCount_;
    quint64 refreshCounter_ = 0;
    std::unique_ptr<SyncTimer> changeTimer_;
    std::unique_ptr<SyncTimer> retryTimer_;
    std::unique_ptr<SyncTimer> pairingTimer_;
    std::unique_ptr<SyncTimer> confirmationTimer_;
    // The Link record in memory, the running endpoint and the "starting" mark.
    std::unique_ptr<LinkStart> linkStart_;
    // The open question's answer slot, and the number of questions asked.
    std::shared_ptr<QPromise<bool>> confirmation_;
    quint64 confirmationCounter_ = 0;
    QMetaObject::Connection lifecycle_;
    QMetaObject::Connection changes_;
    NavigatorObserver* observer_ = nullptr;
};

} // namespace dx::sync
