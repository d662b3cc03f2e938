#pragma once
// The computer's LAN identity for one pairing attempt: a fresh P-256 key and
// a self-signed certificate for it, "Dorvanex LAN", serial 1, valid from a
// day before its making (phones whose clocks run behind still accept it) for
// 3,650 days. The certificate is made from a PKCS #10 request, as a CA would.
#include "sync/link_record.h"

#include <QByteArray>
#include <QFuture>

namespace dx::sync {

// What the making produced, the request and the certificate's DER included.
struct LanIdentityParts {
    LanIdentity identity;
    QByteArray requestDer;
    QByteArray certificateDer;
};

// Makes a key and its certificate with "now" as the time of making.
// Thread-free; takes tens of milliseconds.
LanIdentityParts buildLanIdentity(qint64 nowUnixSeconds);

// A new LAN identity, made in a background worker.
QFuture<LanIdentity> generateLanIdentity();

// The PEM texts kept in the identity: the certificate's base64 in lines of 64
// joined by CR LF, the SEC 1 key's in lines of 64 joined by LF; one LF after
// the header line and before the footer line.
QString certificatePem(const QByteArray& der);
QString ecPrivateKeyPem(const QByteArray& der);

} // namespace dx::sync
