#pragma once
// The computer's LAN endpoint: listens on one chosen private IPv4 address
// (TCP 47258), wraps each accepted connection in TLS with the computer's LAN
// identity and hands the ready Sync connection to the session; beside it the
// discovery responder (UDP 47259) lets a phone with a stale address find it.
// Without a Link record the endpoint is in pairing mode and holds a pairing
// ticket valid for 180 s from its start.
//
// Lives on the UI thread; every step is asynchronous and checks the closed
// flag when it resumes. Never restarted: after close the owner makes a new one.
// At most 6 connections are open at once (in the TLS handshake or in a
// session); a connection from outside the private ranges is dropped before TLS.
#include "sync/discovery.h"
#include "sync/link_record.h"
#include "sync/pairing.h"
#include "sync/sync_connection.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>
#include <QTcpServer>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace dx::sync {

inline constexpr quint16 kSyncPort = 47258;
inline constexpr int kListenBacklog = 6;
inline constexpr int kMostConnections = 6;
inline constexpr int kServerHandshakeMs = 6000;
inline constexpr qint64 kPairingTicketSeconds = 180;

class LanEndpoint;

// What the owner (the sync controller) gives every endpoint it makes.
struct LanEndpointHooks {
    std::function<void(const QString&)> message; // sets the controller's message
    std::function<void()> versionMismatch;       // shows the version-mismatch text
    std::function<void()> statusChanged;         // clears the message, rereads the status
    std::function<bool()> isBlocked;             // held or disposed
    // Pairing only: asks the user to accept a joining phone (the new record,
    // the announced number of sites).
    std::function<QCoro::Task<bool>(LinkRecord, qint64)> confirmJoin;
    // Pairing only: stores the new record and everything that goes with it.
    std::function<QCoro::Task<void>(LinkRecord)> paired;
};

// Runs the session on an accepted connection whose TLS handshake is done.
// When the task ends, for any reason, the endpoint closes the connection and
// forgets it. Either argument may be gone after any wait (the endpoint closed
// or destroyed): a session checks them (QPointer) before touching them again.
using SessionRunner = std::function<QCoro::Task<void>(LanEndpoint& endpoint, SyncConnection& connection)>;

class LanEndpoint : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // link none: pairing mode.
    LanEndpoint(NetworkChoice network, LanIdentity identity, std::optional<LinkRecord> link, LanEndpointHooks hooks,
                SessionRunner serve, Clock clock = &QDateTime::currentDateTime, QObject* parent = nullptr);
    ~LanEndpoint() override;

    // Binds and listens. Fails with the sync data error when the address is
    // not private, with SocketError when the port cannot be bound (another
    // running copy of the program, an address that is gone). A responder that
    // cannot bind is left out. A closed endpoint stays closed.
    void start();
    // Ends everything: responder, listener, every pending socket, the session
    // lists. Sessions then end on their next read or write.
    void close();

    bool isListening() const;
    bool closed() const { return closed_; }
    bool discoveryRunning() const;

    const NetworkChoice& network() const { return network_; }
    const LanIdentity& identity() const { return identity_; }
    const std::optional<LinkRecord>& link() const { return link_; }
    const LanEndpointHooks& hooks() const { return hooks_; }

    // Pairing mode, once started: the offer shown as the QR code.
    const std::optional<PairingTicket>& ticket() const { return ticket_; }
    // The phone's ticket token matches and the ticket has not expired.
    bool ticketAccepts(const QString& token) const;
    // After a successful join: keeps the record as the link, drops the ticket.
    void takeLink(LinkRecord record);

    bool joining() const { return joining_; }
    void setJoining(bool on) { joining_ = on; }

    // Accepted sockets from acceptance until their session ended.
    int pendingCount() const;
    // Connections accepted for sync (the session marks them).
    void addSession(SyncConnection* connection);
    const QList<QPointer<SyncConnection>>& sessions() const { return sessions_; }
    bool hasSessions() const { return !sessions_.isEmpty(); }
    // A session whose last reply asked for more is in a batch.
    void setInBatch(SyncConnection* connection, bool on);
    bool batchInProgress() const { return !batch_.isEmpty(); }

    QDateTime now() const { return clock_(); }

signals:
    // A TLS-ready connection was handed to the session runner.
    void connectionReady(dx::sync::SyncConnection* connection);

private:
    void accept(qintptr descriptor);
    void handOver(QSslSocket* socket);
    void dropPending(QSslSocket* socket);
    QCoro::Task<void> runSession(QPointer<SyncConnection> connection, QPointer<QSslSocket> socket);
    const QSslConfiguration& serverConfiguration();

    NetworkChoice network_;
    LanIdentity identity_;
    std::optional<LinkRecord> link_;
    LanEndpointHooks hooks_;
    SessionRunner serve_;
    Clock clock_;

    bool closed_ = false;
    bool joining_ = false;
    QList<QPointer<QSslSocket>> pending_;
    QList<QPointer<SyncConnection>> sessions_;
    QList<QPointer<SyncConnection>> batch_;
    QPointer<QTcpServer> listener_;
    QPointer<DiscoveryResponder> responder_;
    std::optional<PairingTicket> ticket_;
    std::optional<QSslConfiguration> tls_;
};

} // namespace dx::sync
