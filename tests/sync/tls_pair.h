/*
 * Builds both ends of a real TLS session in one process: the constructor only starts the listener,
 * and phone and computer stay null until connect() has run the handshake.
 */
#pragma once
// A TLS connection pair on 127.0.0.1 for the session tests: the phone's end
// and the computer's end, each a Sync connection, the computer showing the
// tests' LAN identity.
#include "lan_test_support.h"
#include "sync/sync_connection.h"
#include "test_support.h"

#include <QSslKey>
#include <QSslServer>

#include <gtest/gtest.h>

#include <memory>

namespace dx::test {

class TlsPair {
public:
    TlsPair() {
        const sync::LanIdentity& identity = test::testIdentity();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(identity.certificate.toLatin1(), QSsl::Pem));
        config.setPrivateKey(QSslKey(identity.privateKey.toLatin1(), QSsl::Ec, QSsl::Pem));
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server.setSslConfiguration(config);
        // Port 0 lets the system pick a free port, which connect() reads back with serverPort().
        server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    }
    void connect() {
        auto* socket = new QSslSocket;
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.serverPort());
        // A failed handshake ends in UnconnectedState, so it ends this wait too; the assertion
        // below tells the two apart.
        waitUntil([&] { return socket->isEncrypted() || socket->state() == QAbstractSocket::UnconnectedState; });
        phone = std::make_unique<sync::SyncConnection>(socket);
        // The server queues its end separately, and nextPendingConnection() gives null while that
        // queue is empty.
        waitUntil([&] { return server.hasPendingConnections(); });
        computer = std::make_unique<sync::SyncConnection>(qobject_cast<QSslSocket*>(server.nextPendingConnection()));
        ASSERT_TRUE(socket->isEncrypted());
    }
    // Declared first so that it is destroyed last: the socket behind computer is created as its
    // child.
    QSslServer server;
    std::unique_ptr<sync::SyncConnection> phone;
    std::unique_ptr<sync::SyncConnection> computer;
};

} // namespace dx::test
