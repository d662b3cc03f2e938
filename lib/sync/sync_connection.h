#pragma once
// One Sync connection per TLS connection, on either machine: sends messages
// as Sync frames and hands out the decoded messages one at a time.
//
// Lives on the thread of its socket (the UI thread on the computer). Owns the
// socket; close() destroys it. Messages are pulled: the reader takes bytes off
// the socket only while a caller waits in nextMessage, so each frame is read
// with the ready flag of the moment it completes. Large or compressed frames
// decode in a worker and bodies encode in one; everything else runs inline.
#include "sync/sync_frame.h"

#include <QObject>
#include <QPointer>
#include <QSslSocket>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace dx::sync {

// Where the parts of a paged transfer are kept; the session defines it.
class PartsStore;

// The socket's stream ended, failed or was closed while a message was awaited.
class SocketError : public std::runtime_error {
public:
    explicit SocketError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// No message (or no flush) within the caller's timeout. The connection stays open.
class TimeoutError : public std::runtime_error {
public:
    TimeoutError() : std::runtime_error("sync: timed out") {}
};

inline const QString kConnectionLostText = QStringLiteral("Mất kết nối");

// A few words for a failure of a sync step, for logs: the message of a socket
// or user-facing failure, "timeout", or the failure's own description.
QString describeFailure(std::exception_ptr failure);

class SyncConnection : public QObject {
    Q_OBJECT
public:
    // Takes ownership of an established (encrypted) socket.
    explicit SyncConnection(QSslSocket* socket, QObject* parent = nullptr);
    ~SyncConnection() override;

    bool ready() const { return ready_; }
    // Switches both directions to flagged frames and the 32 MiB cap; never undone.
    void setReady() { ready_ = true; }

    const std::shared_ptr<PartsStore>& partsStore() const { return partsStore_; }
    void attachPartsStore(std::shared_ptr<PartsStore> store) { partsStore_ = std::move(store); }

    // While a body is being sent, a "wake" is held back instead of written
    // between its pieces. Ending a body (normal end) writes the held-back wake once.
    bool sendingBody() const { return sendingBody_; }
    bool pendingWake() const { return pendingWake_; }
    void beginBody() { sendingBody_ = true; }
    void endBody(bool completed);

    // Encodes inline and writes. A "wake" while a body is being sent is held back.
    // Fails with the sync data error past the cap, SocketError once closed.
    void send(const Json& message);
    // Encodes in a background worker, then writes (bodies go on a ready connection).
    QCoro::Task<void> sendBody(Json message);
    // Writes the length header and the payload as two writes; does not wait.
    void writeFrame(const QByteArray& payload);
    // Waits until the socket has handed all written bytes on, at most the
    // timeout; TimeoutError past it, SocketError when the socket is gone.
    QCoro::Task<void> flush(int timeoutSeconds);

    // The next decoded message. TimeoutError when none arrives in time,
    // SocketError "Mất kết nối" when the stream ends first; a malformed frame
    // fails with the sync data error and ends the stream for good.
    QCoro::Task<Json> nextMessage(int timeoutSeconds);

    // Flushes for at most 2 s (ignoring failures), destroys the socket and
    // cancels the reader. Waiting callers get SocketError.
    QCoro::Task<void> close();
    bool closed() const { return socket_ == nullptr; }

    QSslSocket* socket() const { return socket_; }

signals:
    // The reader produced a message, ended or failed.
    void readerAdvanced();

private:
    void pump();
    void deliver(Json message);
    void fail(std::exception_ptr failure);
    void endStream();
    std::optional<Json> takeOutcome();

    QPointer<QSslSocket> socket_;
    bool ready_ = false;
    bool sendingBody_ = false;
    bool pendingWake_ = false;
    std::shared_ptr<PartsStore> partsStore_;

    // Message reader state.
    FrameReader frames_;
    bool readerStarted_ = false;
    bool demand_ = false;
    bool decoding_ = false;
    std::optional<Json> message_;
    std::exception_ptr failure_; // ends the stream for good
    bool ended_ = false;
    bool peerClosed_ = false; // the peer ended its stream; what was read before still counts
};

} // namespace dx::sync
