/*
 * Accepts TCP connections on one private address, takes each through a TLS handshake and runs a
 * session on it. A connection passes from accept through handOver to runSession; a failure or
 * timeout before the handshake ends leads to dropPending instead. A socket stays in pending_ from
 * accept until its session is over, so the connection limit covers handshakes and running sessions
 * alike. Closing is final: closed_ is never reset, and a later start opens nothing.
 */
#include "sync/lan_endpoint.h"

#include "sync/log.h"

#include <QHostAddress>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <unistd.h>
#endif

namespace dx::sync {

namespace {

const QString kHandshakeTimerName = QStringLiteral("dx-handshake-limit");

// Hands each incoming descriptor over before Qt makes a socket of it, so the
// peer's address is checked before any TLS work starts.
class Listener : public QTcpServer {
public:
    using QTcpServer::QTcpServer;
    std::function<void(qintptr)> incoming;

protected:
    void incomingConnection(qintptr descriptor) override { incoming(descriptor); }
};

void closeDescriptor(qintptr descriptor) {
#ifdef Q_OS_WIN
    ::closesocket(SOCKET(descriptor));
#else
    ::close(int(descriptor));
#endif
}

// Deletion is deferred because this can run inside one of the socket's own signals.
void destroy(QSslSocket* socket) {
    socket->abort();
    socket->deleteLater();
}

} // namespace

LanEndpoint::LanEndpoint(NetworkChoice network, LanIdentity identity, std::optional<LinkRecord> link,
                         LanEndpointHooks hooks, SessionRunner serve, Clock clock, QObject* parent)
    : QObject(parent), network_(std::move(network)), identity_(std::move(identity)), link_(std::move(link)),
      hooks_(std::move(hooks)), serve_(std::move(serve)), clock_(std::move(clock)) {}

LanEndpoint::~LanEndpoint() { close(); }

void LanEndpoint::start() {
    if (!isPrivateIPv4(network_.address))
        throw syncDataError();
    if (closed_)
        return;
    auto* listener = new Listener(this);
    listener->setListenBacklogSize(kListenBacklog);
    // Must be set before listen, since incomingConnection calls it without a test and an empty
    // function would throw.
    listener->incoming = [this](qintptr descriptor) { accept(descriptor); };
    if (!listener->listen(QHostAddress(network_.address), kSyncPort)) {
        const QString error = listener->errorString();
        delete listener;
        throw SocketError(error);
    }
    listener_ = listener;
    // A failed accept ends the whole endpoint. The hook comes after close, so whoever it tells
    // already finds isListening false.
    connect(listener, &QTcpServer::acceptError, this, [this] {
        close();
        if (hooks_.statusChanged)
            hooks_.statusChanged();
    });

    const QString fingerprint = certificateFingerprint(identity_.certificate);
    // Only an unpaired endpoint offers a ticket. Its token is new and its expiry counts from this
    // moment on the injected clock.
    if (!link_)
        ticket_ =
            PairingTicket{network_.address, fingerprint, newRandomToken(), clock_().addSecs(kPairingTicketSeconds)};

    auto* responder = new DiscoveryResponder(fingerprint, clock_, this);
    if (responder->bind())
        responder_ = responder;
    else
        delete responder;
}

void LanEndpoint::close() {
    // Set first, so that handlers and sessions that wake during or after the teardown see the
    // endpoint as closed. A second call finds everything already cleared.
    closed_ = true;
    if (responder_) {
        responder_->close();
        responder_->deleteLater();
        responder_ = nullptr;
    }
    if (QTcpServer* listener = listener_.data()) {
        listener_ = nullptr;
        listener->close();
        listener->deleteLater();
    }
    // The list is moved out before the loop because abort can raise disconnected, whose handler
    // dropPending edits pending_.
    const auto sockets = std::exchange(pending_, {});
    for (const auto& socket : sockets) {
        if (socket)
            destroy(socket);
    }
    sessions_.clear();
    batch_.clear();
}

bool LanEndpoint::isListening() const { return !closed_ && listener_ && listener_->isListening(); }

bool LanEndpoint::discoveryRunning() const { return !closed_ && responder_ && responder_->isBound(); }

bool LanEndpoint::ticketAccepts(const QString& token) const {
    // The expiry itself is already too late: a ticket ending at 12:00:00 is refused at exactly
    // that time. Once a link exists no token is accepted.
    return !link_ && ticket_ && token == ticket_->token && clock_() < ticket_->expiry;
}

void LanEndpoint::takeLink(LinkRecord record) {
    link_ = std::move(record);
    ticket_.reset();
}

int LanEndpoint::pendingCount() const {
    // Entries are guarded pointers that turn null when their socket is deleted, so the plain list
    // size could count connections that are gone.
    return int(std::count_if(pending_.begin(), pending_.end(), [](const auto& socket) { return !socket.isNull(); }));
}

void LanEndpoint::addSession(SyncConnection* connection) {
    if (!sessions_.contains(connection))
        sessions_.append(connection);
}

void LanEndpoint::setInBatch(SyncConnection* connection, bool on) {
    // Removing first keeps a connection from being listed twice when it is switched on again.
    batch_.removeAll(connection);
    if (on)
        batch_.append(connection);
}

const QSslConfiguration& LanEndpoint::serverConfiguration() {
    // Built on first use and then shared by later connections, so the certificate and key are
    // parsed once.
    if (!tls_) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificateChain(QSslCertificate::fromData(identity_.certificate.toUtf8(), QSsl::Pem));
        config.setPrivateKey(QSslKey(identity_.privateKey.toUtf8(), QSsl::Ec, QSsl::Pem));
        config.setProtocol(QSsl::TlsV1_2OrLater);
        // The phone proves itself in its first message, not with a certificate.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls_ = config;
    }
    return *tls_;
}

void LanEndpoint::accept(qintptr descriptor) {
    auto* socket = new QSslSocket(this);
    // Until the socket has taken the descriptor, it must be closed by hand here. After that the
    // socket owns it, and abort closes it.
    if (!socket->setSocketDescriptor(descriptor)) {
        closeDescriptor(descriptor);
        delete socket;
        return;
    }
    // The new socket is not in pending_ yet, so the count covers only the others: with a limit of
    // 4, four existing connections turn this one away.
    if (closed_ || pendingCount() >= kMostConnections || !isPrivateIPv4(socket->peerAddress().toString())) {
        socket->abort();
        delete socket;
        return;
    }
    pending_.append(socket);
    socket->setSslConfiguration(serverConfiguration());

    // Bounds how long a peer that connects and then stays silent can hold a place. As a child of
    // the socket, the timer goes when the socket does.
    auto* limit = new QTimer(socket);
    limit->setObjectName(kHandshakeTimerName);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, this, [this, socket] { dropPending(socket); });
    limit->start(kServerHandshakeMs);

    connect(socket, &QSslSocket::encrypted, this, [this, socket] { handOver(socket); });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] { dropPending(socket); });
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] { dropPending(socket); });
    socket->startServerEncryption();
}

void LanEndpoint::dropPending(QSslSocket* socket) {
    pending_.removeAll(socket);
    // Cut before the abort, which could otherwise raise disconnected and enter this method again.
    socket->disconnect(this);
    destroy(socket);
}

void LanEndpoint::handOver(QSslSocket* socket) {
    socket->disconnect(this);
    // The timer's timeout is its own signal, so disconnecting the socket leaves it connected. Left
    // running, it would drop the socket in the middle of the session.
    delete socket->findChild<QTimer*>(kHandshakeTimerName, Qt::FindDirectChildrenOnly);
    if (closed_) {
        dropPending(socket);
        return;
    }
    auto* connection = new SyncConnection(socket, this);
    // Emitted before the session starts, so a listener can attach to the connection before its
    // first message is handled.
    emit connectionReady(connection);
    auto session = runSession(connection, socket); // runs on; cleans up after itself
}

QCoro::Task<void> LanEndpoint::runSession(QPointer<SyncConnection> connection, QPointer<QSslSocket> socket) {
    // The endpoint, connection or socket can be deleted while the session is suspended, so all
    // three are held as guarded pointers and tested again after the wait.
    QPointer<LanEndpoint> self(this);
    if (serve_ && connection) {
        // Nothing awaits this task, so failures have to end here; the cleanup below then runs
        // however the session finished.
        try {
            auto serving = serve_(*this, *connection);
            co_await serving;
        } catch (const SocketError& e) {
            // However the session ended, the connection ends with it.
            qCInfo(lcSync, "session ended: %s", qUtf8Printable(e.message()));
        } catch (const TimeoutError&) {
            qCInfo(lcSync, "session ended: the phone was silent too long");
        } catch (...) {
            base::logFailure(lcSync(), std::current_exception(), "session failed");
        }
    }
    if (!self)
        co_return; // the connection went with the endpoint
    // This frees the connection's place for a new one. Entries whose socket is already gone are
    // swept out as well.
    pending_.removeAll(socket);
    pending_.removeIf([](const auto& pending) { return pending.isNull(); });
    // Only a connection registered through addSession changes the visible status, so a peer that
    // never got that far triggers no hook.
    const bool wasSession = connection && sessions_.removeAll(connection) > 0;
    if (connection)
        batch_.removeAll(connection);
    if (wasSession && !closed_ && hooks_.statusChanged)
        hooks_.statusChanged();
    if (connection) {
        auto closing = connection->close();
        co_await closing;
        // Tested again because the connection may have been deleted while its close was awaited.
        if (connection)
            connection->deleteLater();
    }
}

} // namespace dx::sync
