/*
 * Turns a TLS socket into a pull-based stream of Json messages and writes outgoing messages as a
 * header plus a payload. nextMessage raises demand_ and calls pump, which moves socket bytes
 * through frames_ until a payload is whole, then decodes it inline or in a worker. The result goes
 * to deliver, fail or endStream, which store the outcome and emit readerAdvanced, and the waiting
 * caller collects it through takeOutcome. failure_ and ended_ are final: whichever is set first
 * stays. The coroutines test a QPointer after waiting, because the connection may be destroyed
 * meanwhile.
 */
#include "sync/sync_connection.h"

#include "base/run_computation.h"
#include "sync/log.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>

#include <algorithm>

namespace dx::sync {

namespace {
// The weight that sends work to the background runner.
constexpr qint64 kSocketReadBuffer = 256 * 1024;
} // namespace

// Rethrows the exception so that the handlers can sort it by type. The specific types must stand
// before std::exception, which would otherwise catch SocketError and TimeoutError as well. The
// pointer must not be null.
QString describeFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SocketError& e) {
        return e.message();
    } catch (const TimeoutError&) {
        return QStringLiteral("timeout");
    } catch (const base::UserFacingError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

SyncConnection::SyncConnection(QSslSocket* socket, QObject* parent) : QObject(parent), socket_(socket) {
    socket->setParent(this);
    // Bytes a peer sends while nobody pulls stay in the network's buffers
    // (TCP holds the peer back), not in ours: before the session is ready the
    // peer is not yet known.
    socket->setReadBufferSize(kSocketReadBuffer);
    // Failures are picked up by the reader; none escape through signals.
    connect(socket, &QIODevice::readyRead, this, &SyncConnection::pump);
    // A disconnect goes to pump, not straight to endStream, so that bytes still buffered are
    // framed before the end is recorded.
    connect(socket, &QAbstractSocket::disconnected, this, &SyncConnection::pump);
    connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError) {
            // The peer ended its TLS stream (close_notify) or the TCP
            // connection: nothing more will come, even while the TCP
            // connection stays open. Picked up outside the socket's own
            // signal, since ending the stream may end the socket.
            peerClosed_ = true;
            QMetaObject::invokeMethod(this, &SyncConnection::pump, Qt::QueuedConnection);
        } else if (socket_ && socket_->bytesAvailable() == 0)
            fail(std::make_exception_ptr(SocketError(socket_->errorString())));
    });
}

SyncConnection::~SyncConnection() = default;

// The flag drops before the wake is sent, or send would hold it back again. Several wakes during
// one body become one. With completed false the wake stays pending until a later body completes.
void SyncConnection::endBody(bool completed) {
    sendingBody_ = false;
    if (completed && pendingWake_) {
        pendingWake_ = false;
        send(Json{{"op", "wake"}});
    }
}

void SyncConnection::send(const Json& message) {
    if (sendingBody_ && message.is_object() && message.value("op", Json()) == "wake") {
        pendingWake_ = true;
        return;
    }
    writeFrame(encodeMessage(message, ready_, frameCap(ready_)));
}

QCoro::Task<void> SyncConnection::sendBody(Json message) {
    QPointer<SyncConnection> self(this);
    // Read before the worker starts: the worker gets its own copies and does not touch this
    // object, which may be gone before encoding finishes.
    const bool ready = ready_;
    auto encoding = base::runInBackground(
        [message = std::move(message), ready] { return encodeMessage(message, ready, frameCap(ready)); });
    const QByteArray payload = co_await encoding;
    if (!self)
        throw SocketError(kConnectionLostText);
    writeFrame(payload);
}

void SyncConnection::writeFrame(const QByteArray& payload) {
    // Built before any write, so a throw here leaves no half frame on the socket. Nothing suspends
    // between the two writes, so frames of overlapping senders cannot mix.
    const QByteArray header = frameHeader(payload.size(), frameCap(ready_));
    if (!socket_)
        throw SocketError(kConnectionLostText);
    socket_->write(header);
    socket_->write(payload);
}

QCoro::Task<void> SyncConnection::flush(int timeoutSeconds) {
    QPointer<SyncConnection> self(this);
    const QDeadlineTimer deadline{std::chrono::seconds{timeoutSeconds}};
    while (true) {
        if (!self || !socket_)
            throw SocketError(kConnectionLostText);
        socket_->flush();
        // Plain bytes waiting for encryption and encrypted bytes waiting for the network are
        // counted apart; both must be zero. Tested before the deadline, so an empty socket
        // succeeds even with a timeout of 0.
        if (socket_->bytesToWrite() == 0 && socket_->encryptedBytesToWrite() == 0)
            co_return;
        if (socket_->state() != QAbstractSocket::ConnectedState)
            throw SocketError(kConnectionLostText);
        const auto left = deadline.remainingTime();
        if (left <= 0)
            throw TimeoutError();
        // Woken by the bytes leaving; the short bound also covers writes that
        // pass from the plain to the encrypted buffer without a signal.
        auto written = qCoro(socket_.data(), &QSslSocket::encryptedBytesWritten,
                             std::chrono::milliseconds(std::min<qint64>(left, 20)));
        co_await written;
    }
}

QCoro::Task<Json> SyncConnection::nextMessage(int timeoutSeconds) {
    QPointer<SyncConnection> self(this);
    const QDeadlineTimer deadline{std::chrono::seconds{timeoutSeconds}};
    readerStarted_ = true;
    while (true) {
        if (auto message = takeOutcome())
            co_return std::move(*message);
        demand_ = true;
        pump();
        // pump may finish inline and emit readerAdvanced before anyone waits for it. Looking at
        // the state first avoids sleeping through that signal.
        if (message_ || failure_ || ended_)
            continue;
        const auto left = deadline.remainingTime();
        // demand_ stays set after a timeout, so a frame completed later is kept in message_ for
        // the next call.
        if (left <= 0)
            throw TimeoutError();
        auto advanced = qCoro(this, &SyncConnection::readerAdvanced, std::chrono::milliseconds(left));
        co_await advanced;
        if (!self)
            throw SocketError(kConnectionLostText);
    }
}

std::optional<Json> SyncConnection::takeOutcome() {
    // A decoded message goes out before a failure or an end that came after it. Those two are not
    // cleared, so later calls throw again.
    if (message_) {
        auto message = std::move(message_);
        // A moved-from optional still counts as filled, and pump would then refuse to read on.
        message_.reset();
        return message;
    }
    if (failure_)
        std::rethrow_exception(failure_);
    if (ended_)
        throw SocketError(kConnectionLostText);
    return std::nullopt;
}

void SyncConnection::pump() {
    // At most one message is in hand: nothing is read while one is decoding or waiting to be
    // collected.
    if (!readerStarted_ || !demand_ || decoding_ || message_ || failure_ || ended_)
        return;
    if (!socket_) {
        endStream();
        return;
    }
    try {
        while (!frames_.hasPayload()) {
            // With 50 bytes available and 10 wanted, at most 10 are read and the rest stay in the
            // socket.
            const qint64 available = socket_->bytesAvailable();
            if (available <= 0) {
                if (peerClosed_ || socket_->state() == QAbstractSocket::UnconnectedState)
                    endStream(); // a partial frame is dropped
                return;
            }
            // Read no further than the frame being filled.
            QByteArray chunk = socket_->read(std::min(available, frames_.wanted()));
            frames_.feed(chunk.constData(), chunk.size(), frameCap(ready_));
        }
        QByteArray payload = frames_.takePayload();
        const bool ready = ready_;
        if (!decodesInBackground(payload, ready)) {
            deliver(decodePayload(payload, ready, frameCap(ready)));
            return;
        }
        decoding_ = true;
        auto decoding = base::runInBackground(
            [payload = std::move(payload), ready] { return decodePayload(payload, ready, frameCap(ready)); });
        // With this as context, the continuation runs on the connection's thread and is dropped if
        // the connection is destroyed first. result() rethrows a decoding error, which then ends
        // the stream through fail.
        decoding.then(this, [this](QFuture<Json> done) {
            decoding_ = false;
            try {
                deliver(done.result());
            } catch (...) {
                fail(std::current_exception());
            }
        });
    } catch (...) {
        fail(std::current_exception());
    }
}

void SyncConnection::deliver(Json message) {
    if (failure_ || ended_)
        return; // closed while the message was decoding
    message_ = std::move(message);
    demand_ = false;
    emit readerAdvanced();
}

void SyncConnection::fail(std::exception_ptr failure) {
    if (failure_ || ended_)
        return;
    failure_ = std::move(failure);
    demand_ = false;
    if (socket_)
        socket_->disconnect(this); // the reader stops reading the socket
    emit readerAdvanced();
}

void SyncConnection::endStream() {
    if (failure_ || ended_)
        return;
    ended_ = true;
    demand_ = false;
    emit readerAdvanced();
}

QCoro::Task<void> SyncConnection::close() {
    QPointer<SyncConnection> self(this);
    if (!socket_)
        co_return;
    try {
        auto flushing = flush(2);
        co_await flushing;
    } catch (...) {
        qCInfo(lcSync, "closing: the last bytes not sent (%s)",
               qUtf8Printable(describeFailure(std::current_exception())));
    }
    if (!self)
        co_return;
    // Looked up again, since another close may have taken the socket during the flush. Clearing
    // socket_ and the connections first keeps the disconnect from calling back into pump.
    if (QSslSocket* socket = socket_.data()) {
        socket_ = nullptr;
        socket->disconnect(this);
        socket->disconnectFromHost();
        delete socket;
    }
    endStream();
}

} // namespace dx::sync
