#pragma once
// The sync session on one Sync connection: the computer's side (serve a
// phone that asks to sync or to join), and on either side the messages that
// carry bodies, whole or as paged transfers stored part by part in the parts
// store so that an interrupted transfer resumes.
//
// Threads: sessions run as asynchronous flows on the thread of their
// connection (the UI thread on the computer); encoding, digests and the
// rebuilding of paged bodies run in background workers, data steps on the
// database worker. After every wait the connection may be gone; the flows
// then fail with SocketError.
#include "sync/guarded_transaction.h"
#include "sync/lan_endpoint.h"
#include "sync/parts_store.h"
#include "sync/sync_connection.h"
#include "sync/sync_exchange.h"

#include <QCoro/QCoroTask>

namespace dx::sync {

inline constexpr int kOpeningWaitSeconds = 6;
inline constexpr int kSessionWaitSeconds = 120;
inline constexpr int kStoredWaitSeconds = 120;
inline constexpr int kBodyFlushSeconds = 90;
inline constexpr int kAnswerWaitSeconds = 10;

// The waits of a session, in seconds; the defaults are the protocol's and
// every caller but a test keeps them.
struct SessionLimits {
    // The phone's opening message, after the TLS handshake.
    int openingSeconds = kOpeningWaitSeconds;
    // Each message of a ready session, each part of a paged transfer included.
    int messageSeconds = kSessionWaitSeconds;
    // Each "stored" while sending parts.
    int storedSeconds = kStoredWaitSeconds;
    // The written bytes of a body or a part leaving.
    int flushSeconds = kBodyFlushSeconds;
    // The phone's wait for the answer to its opening message.
    int answerSeconds = kAnswerWaitSeconds;
};
inline constexpr qint64 kMostParts = 10000;
inline constexpr qint64 kMostTransferText = 134217728;
inline constexpr qint64 kMostJoinProjects = 1000000;

inline const QString kVersionMismatchText =
    QStringLiteral("Hãy cập nhật Dorvanex trên Android và Windows lên cùng phiên bản để đồng bộ.");

// The next message, at most timeoutSeconds; a paged transfer is received
// (resuming after its stored parts) and handed over as {"op": kind, "body": body}.
QCoro::Task<Json> receive(SyncConnection& connection, int timeoutSeconds);

// Sends {"op": kind, "body": body} whole, or as a paged transfer when the
// body is above the split limits.
QCoro::Task<void> sendBody(SyncConnection& connection, QString kind, Json body, SessionLimits limits = {});

// The computer's side of a session on a connection whose TLS handshake is
// done; the sync store is the given database.
QCoro::Task<void> serve(QPointer<db::Database> database, LanEndpoint& endpoint, SyncConnection& connection,
                        SessionLimits limits = {});
// The endpoint's session runner over that database.
SessionRunner sessionRunner(db::Database& database, SessionLimits limits = {});

// Sends {"op": "wake"} on every connection of the endpoint's sessions (held
// back on one that is sending a body); a connection whose send fails has its
// socket destroyed, which ends its session.
void wakeAll(LanEndpoint& endpoint);

} // namespace dx::sync
