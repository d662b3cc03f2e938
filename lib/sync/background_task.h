#pragma once
// The phone's background sync task: run by the background-work scheduler
// without any screen, it opens its own Database object, connects to the
// paired computer when the link allows it and the phone is on a Wi-Fi-like
// network, and exchanges changes until no reply asks for more.
//
// Threads: everything runs on the thread of the scheduler's dispatcher (the
// task's background worker, with an event loop); data steps run on the
// worker of the task's Database object, each in one guarded transaction.
#include "platform/background_work.h"
#include "platform/network_interfaces.h"
#include "platform/secure_store.h"
#include "sync/guarded_transaction.h"
#include "sync/link_record.h"
#include "sync/sync_connection.h"
#include "sync/sync_session.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

namespace dx::sync {

inline const QString kExchangeTaskName = QStringLiteral("dorvanex.lan.exchange");

inline const QString kHandshakeLostText = QStringLiteral(
    "Kết nối bị ngắt khi bắt tay. Hãy cập nhật Dorvanex trên Android và Windows lên cùng phiên bản để đồng bộ.");
inline const QString kInterruptedText = QStringLiteral("Kết nối bị gián đoạn.");

// The computer refused the session ("denied", or an answer other than "ready").
class RefusedError : public std::runtime_error {
public:
    RefusedError() : std::runtime_error("sync: refused by the computer") {}
};

// An adapter whose name starts, in any letter case, with wlan, wifi, eth, ap,
// swlan, softap or rndis.
bool isWifiLikeAdapter(const QString& adapter);
// One of the private networks is on such an adapter.
bool hasWifiLikeNetwork(const QList<NetworkChoice>& privateNetworks);

// How a session opens its connection (Connect with fallback; tests give their own).
using SessionConnector =
    std::function<QCoro::Task<std::unique_ptr<SyncConnection>>(LinkRecord link, std::function<bool()> stopRequested)>;

// One background session: from Connect with fallback to the closed connection.
class BackgroundSession {
public:
    BackgroundSession(ExchangeHandler handler, LinkRecord link, std::function<void()> onChange,
                      SessionConnector connector = connectWithFallbackConnector(), SessionLimits limits = {});
    ~BackgroundSession();

    // Runs the session to its end; its failures pass on (the connection is
    // closed and forgotten in every case).
    QCoro::Task<void> run();
    // Sets stop and destroys the connection's socket; the session ends at its next step.
    void stop();

    bool stopped() const { return stop_; }
    bool connected() const { return connected_; }
    bool exchanging() const { return exchanging_; }
    bool busy() const { return busy_; }
    const std::set<QString>& heldSites() const { return held_; }

    static SessionConnector connectWithFallbackConnector();

private:
    QCoro::Task<void> converse();
    // Connects and says hello; false when stopped meanwhile.
    QCoro::Task<bool> openSession();
    // The next message, or none once stopped.
    QCoro::Task<std::optional<Json>> nextMessageUnlessStopped();
    // What a reply led to: an answer sent (a focused exchange or an
    // acknowledgement), and whether another exchange is to follow.
    struct ReplyTaken {
        bool answered = false;
        bool more = false;
    };
    QCoro::Task<ReplyTaken> takeReply(const Json& message);
    // "busy", "done", "invalid" or anything else that ends the session.
    void takeOtherMessage(const std::string& kind);
    void finishExchanging();
    QCoro::Task<void> sendExchange(std::optional<QString> focus);

    ExchangeHandler handler_;
    LinkRecord link_;
    std::function<void()> onChange_;
    SessionConnector connector_;
    SessionLimits limits_;
    std::unique_ptr<SyncConnection> connection_;
    bool stop_ = false;
    bool connected_ = false;
    bool exchanging_ = false;
    bool busy_ = false;
    std::set<QString> held_;
};

// What the task works with: its database file and the platform's services.
struct BackgroundTaskEnvironment {
    QString databasePath;
    platform::SecureStore* secureStore = nullptr;
    platform::NetworkInterfaces* networkInterfaces = nullptr;
    // Opens the session's connection (Connect with fallback unless a test says otherwise).
    SessionConnector connector = BackgroundSession::connectWithFallbackConnector();
    // Told how each run ended, in a few words (logs of the dev tool, tests).
    std::function<void(const QString&)> report;
};

// The task body and its stop, for one background worker.
class BackgroundSyncTask {
public:
    explicit BackgroundSyncTask(BackgroundTaskEnvironment environment);
    ~BackgroundSyncTask();

    // Answers true (done) for every task name, also after any failure; only
    // "dorvanex.lan.exchange" does anything.
    QCoro::Task<bool> run(QString taskName);
    // Stops the session of a running task.
    void stop();

    // How the last run ended, in a few words (logs and tests).
    const QString& lastOutcome() const { return outcome_; }

private:
    QCoro::Task<void> exchangeTask();

    BackgroundTaskEnvironment environment_;
    std::unique_ptr<BackgroundSession> session_;
    QString outcome_;
};

// The entry point the scheduler calls in a fresh background worker: hands the
// task body (and its stop) to the scheduler's dispatcher.
void syncDispatcher(platform::BackgroundWorkScheduler& scheduler, BackgroundTaskEnvironment environment);

} // namespace dx::sync
