#pragma once
// The phone's side of opening the link: a TLS connection to the computer's
// endpoint that is accepted only when the computer shows the certificate
// whose fingerprint the phone holds, and the fallback to discovery when the
// stored address no longer answers. Runs on the calling thread's event loop.
#include "sync/link_record.h"
#include "sync/sync_connection.h"

#include <QDateTime>
#include <QSslCertificate>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace dx::sync {

inline constexpr int kClientHandshakeMs = 5000;
// Opening the TCP connection is bounded as well; a computer that does not
// answer in time counts as gone (the fallback then looks for it).
inline constexpr int kClientConnectMs = 5000;

inline const QString kWrongComputerText = QStringLiteral("Không đúng máy đã ghép.");

// The TLS handshake failed, or the peer is not the paired computer
// (kWrongComputerText). A socket error for the fallback.
class HandshakeError : public SocketError {
public:
    using SocketError::SocketError;
};

// The certificate's DER has the fingerprint, and now lies strictly inside
// its validity.
bool certificatePasses(const QSslCertificate& certificate, const QString& fingerprint, const QDateTime& now);

// A Sync connection to address:47258 whose peer proved to be the paired
// computer. Fails with the sync data error for a non-private address,
// SocketError when the connection cannot be opened, TimeoutError when the
// handshake takes more than 5 s, HandshakeError when it fails or the
// certificate does not pass.
QCoro::Task<std::unique_ptr<SyncConnection>> connectToComputer(QString address, QString fingerprint);

// Connects to the record's address with its pin; after a socket or TLS
// failure (not a timeout), unless asked to stop, discovers the computer and
// connects to the address found when it differs. Otherwise the first
// failure passes on.
QCoro::Task<std::unique_ptr<SyncConnection>> connectWithFallback(LinkRecord link, std::function<bool()> stopRequested);

} // namespace dx::sync
