/*
 * Opens the phone's TLS link in two timed waits, one for TCP and one for the handshake, and judges
 * the peer by its pinned certificate. Both waits sleep on a latch that joins several socket
 * signals into one, then read the socket's state to learn what happened. Flags set by signal
 * handlers tell a refused certificate from a network error or a timeout. The fallback runs the
 * same connection again at a discovered address.
 */
#include "sync/phone_connect.h"

#include "sync/discovery.h"
#include "sync/lan_endpoint.h"
#include "sync/log.h"

#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QPointer>
#include <QSslConfiguration>

namespace dx::sync {

namespace {

// Wakes a waiting step when any of the socket's signals that end a wait fires.
class SocketLatch : public QObject {
    Q_OBJECT
public:
    explicit SocketLatch(QSslSocket* socket) : QObject(socket) {
        connect(socket, &QAbstractSocket::connected, this, &SocketLatch::fired);
        connect(socket, &QSslSocket::encrypted, this, &SocketLatch::fired);
        connect(socket, &QAbstractSocket::errorOccurred, this, &SocketLatch::fired);
        connect(socket, &QAbstractSocket::disconnected, this, &SocketLatch::fired);
    }

signals:
    void fired();
};

// Waits until done() holds, the socket failed, or the deadline passed.
// (Arguments by value: a coroutine outlives the caller's temporaries.)
QCoro::Task<void> waitFor(QSslSocket* socket, SocketLatch* latch, QDeadlineTimer deadline, std::function<bool()> done,
                          const bool* failed) {
    // The guard is tested first on each turn, since done() reads the socket through a plain
    // pointer and the socket may go away while the coroutine sleeps.
    QPointer<QSslSocket> guard(socket);
    while (guard && !done() && !*failed && socket->state() != QAbstractSocket::UnconnectedState) {
        // Taken anew on each turn, so a signal that does not settle the wait does not restart it:
        // of 5000 ms, a wake after 1200 ms leaves 3800 ms.
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            co_return;
        auto fired = qCoro(latch, &SocketLatch::fired, std::chrono::milliseconds(left));
        co_await fired;
    }
}

} // namespace

bool certificatePasses(const QSslCertificate& certificate, const QString& fingerprint, const QDateTime& now) {
    if (certificate.isNull())
        return false;
    if (sha256Hex(certificate.toDer()) != fingerprint)
        return false;
    return certificate.effectiveDate() < now && now < certificate.expiryDate();
}

QCoro::Task<std::unique_ptr<SyncConnection>> connectToComputer(QString address, QString fingerprint) {
    if (!isPrivateIPv4(address))
        throw syncDataError();

    std::unique_ptr<QSslSocket> socket = std::make_unique<QSslSocket>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket->setSslConfiguration(config);
    socket->setPeerVerifyName(address);

    // What the usual chain rules cannot vouch for (our self-signed
    // certificate) is judged by the fingerprint the phone pinned.
    bool refused = false;
    QSslSocket* raw = socket.get();
    // Runs when the chain check reports errors. A matching pin lets the handshake go on; otherwise
    // it fails, and the flag later selects the wrong-computer text.
    QObject::connect(raw, &QSslSocket::sslErrors, raw, [raw, fingerprint, &refused] {
        if (certificatePasses(raw->peerCertificate(), fingerprint, QDateTime::currentDateTimeUtc()))
            raw->ignoreSslErrors();
        else
            refused = true;
    });
    bool failed = false;
    QObject::connect(raw, &QAbstractSocket::errorOccurred, raw, [&failed] { failed = true; });
    auto* latch = new SocketLatch(raw);

    raw->connectToHost(address, kSyncPort);
    {
        const QDeadlineTimer deadline(kClientConnectMs);
        auto connecting = waitFor(
            raw, latch, deadline, [raw] { return raw->state() == QAbstractSocket::ConnectedState; }, &failed);
        co_await connecting;
    }
    if (raw->state() != QAbstractSocket::ConnectedState) {
        // A passed deadline sets no error flag, so it ends as a SocketError with the
        // connection-lost text, which the fallback catches.
        const QString error = failed ? raw->errorString() : kConnectionLostText;
        raw->disconnect();
        raw->abort();
        throw SocketError(error);
    }

    raw->startClientEncryption();
    {
        const QDeadlineTimer deadline(kClientHandshakeMs);
        auto handshaking = waitFor(
            raw, latch, deadline, [raw] { return raw->isEncrypted(); }, &failed);
        co_await handshaking;
    }
    if (!raw->isEncrypted()) {
        // State and error text are read before abort(), which resets the socket's state.
        const bool timedOut = !failed && !refused && raw->state() == QAbstractSocket::ConnectedState;
        const QString error = raw->errorString();
        raw->disconnect();
        raw->abort();
        if (refused)
            throw HandshakeError(kWrongComputerText);
        if (timedOut)
            throw TimeoutError();
        throw HandshakeError(error);
    }
    // sslErrors is not emitted for a certificate that the chain rules accept, so the pin has to be
    // checked here for that case too.
    if (!certificatePasses(raw->peerCertificate(), fingerprint, QDateTime::currentDateTimeUtc())) {
        raw->disconnect();
        raw->abort();
        throw HandshakeError(kWrongComputerText);
    }
    // The handlers write to flags in this coroutine's frame, so they must be gone before the
    // socket outlives it inside the connection.
    raw->disconnect(raw);
    delete latch;
    co_return std::make_unique<SyncConnection>(socket.release());
}

QCoro::Task<std::unique_ptr<SyncConnection>> connectWithFallback(LinkRecord link, std::function<bool()> stopRequested) {
    std::exception_ptr first;
    try {
        auto direct = connectToComputer(link.address, link.pin);
        co_return co_await direct;
    } catch (const SocketError& e) {
        qCInfo(lcSync, "the stored address did not answer (%s); looking for the computer", qUtf8Printable(e.message()));
        // Kept for later, because co_await is not allowed inside a catch handler. A HandshakeError
        // lands here too, being a SocketError.
        first = std::current_exception();
    }
    if (stopRequested && stopRequested())
        std::rethrow_exception(first);
    auto probing = discover(link.pin);
    const std::optional<QString> found = co_await probing;
    // Finding the address that has just failed gives nothing new to try, so the first failure is
    // passed on.
    if (!found || (stopRequested && stopRequested()) || *found == link.address)
        std::rethrow_exception(first);
    auto again = connectToComputer(*found, link.pin);
    co_return co_await again;
}

} // namespace dx::sync

#include "phone_connect.moc"
