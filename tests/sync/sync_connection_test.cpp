// The Sync connection over real TLS on loopback, with a certificate made by
// the LAN identity code and the server pinned by its fingerprint.
#include "sync/lan_identity.h"
#include "sync/sync_connection.h"
#include "test_support.h"

#include <QDateTime>
#include <QSslKey>
#include <QSslServer>

#include <QCoro/QCoroTask>

#include "wire_test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace dx;
using namespace dx::sync;
using dx::test::expectSyncDataError;
using dx::test::run;

namespace {

Json bigBody(int rows) {
    Json list = Json::array();
    for (int i = 0; i < rows; ++i)
        list.push_back(
            Json{{"uid", 'w' + std::to_string(i)}, {"name", "Nguyễn Văn " + std::to_string(i)}, {"rate", 350000}});
    return Json{{"op", "reply"}, {"body", {{"revision", 3}, {"workers", list}}}};
}

class SyncConnectionTls : public ::testing::Test {
protected:
    void SetUp() override {
        const LanIdentityParts parts = buildLanIdentity(QDateTime::currentSecsSinceEpoch());
        pin = certificateFingerprint(parts.identity.certificate);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(parts.identity.certificate.toLatin1(), QSsl::Pem));
        config.setPrivateKey(QSslKey(parts.identity.privateKey.toLatin1(), QSsl::Ec, QSsl::Pem));
        ASSERT_FALSE(config.localCertificate().isNull());
        ASSERT_FALSE(config.privateKey().isNull());
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server.setSslConfiguration(config);
        ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    }

    // Connects a client that accepts the server only when its certificate
    // carries the expected fingerprint.
    bool connectPinned(const QString& expectedPin) {
        auto* socket = new QSslSocket;
        socket->setPeerVerifyMode(QSslSocket::QueryPeer);
        bool pinned = false;
        QObject::connect(socket, &QSslSocket::encrypted, socket, [&, socket] {
            pinned = certificateFingerprint(QString::fromLatin1(socket->peerCertificate().toPem())) == expectedPin;
            if (!pinned)
                socket->abort();
        });
        socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.serverPort());
        test::waitUntil([&] { return socket->isEncrypted() || socket->state() == QAbstractSocket::UnconnectedState; });
        if (!pinned) {
            delete socket;
            return false;
        }
        client = std::make_unique<SyncConnection>(socket);
        if (!test::waitUntil([&] { return server.hasPendingConnections(); }))
            return false;
        computer = std::make_unique<SyncConnection>(qobject_cast<QSslSocket*>(server.nextPendingConnection()));
        return true;
    }

    QSslServer server;
    QString pin;
    std::unique_ptr<SyncConnection> client;   // the phone
    std::unique_ptr<SyncConnection> computer; // the LAN endpoint's side
};

} // namespace

TEST_F(SyncConnectionTls, ASessionOpensPlainThenTurnsToFlaggedFrames) {
    ASSERT_TRUE(connectPinned(pin));
    client->send(Json{{"op", "sync"}, {"v", 2}, {"caps", capabilities()}});
    const Json hello = run(computer->nextMessage(5));
    EXPECT_EQ(hello.at("op"), "sync");
    EXPECT_TRUE(helloAcceptable(hello));

    // "ready" goes plain, the computer switches right after sending it, and a
    // flagged "wake" follows in the same burst: the phone reads each with its
    // own flag of the moment the frame completes.
    computer->send(Json{{"op", "ready"}, {"v", 2}, {"caps", capabilities()}});
    computer->setReady();
    computer->send(Json{{"op", "wake"}});
    EXPECT_EQ(run(client->nextMessage(5)).at("op"), "ready");
    client->setReady();
    EXPECT_EQ(run(client->nextMessage(5)), (Json{{"op", "wake"}}));

    // A large body (encoded and decoded in workers, gzip) and a small
    // message after it arrive in order and intact.
    const Json body = bigBody(20000);
    ASSERT_GT(serialise(body).size(), 1000000u);
    run(client->sendBody(body));
    client->send(Json{{"op", "ack"}});
    EXPECT_EQ(run(computer->nextMessage(10)), body);
    EXPECT_EQ(run(computer->nextMessage(5)), (Json{{"op", "ack"}}));

    // An uncompressed frame many times the socket's read buffer.
    const Json wide{{"op", "reply"}, {"pad", std::string(3000000, 'x')}};
    client->writeFrame('\x00' + QByteArray::fromStdString(serialise(wide)));
    EXPECT_EQ(run(computer->nextMessage(10)), wide);
}

TEST_F(SyncConnectionTls, WhatThePeerSendsWhileNobodyReadsWaitsOutsideOurBuffers) {
    ASSERT_TRUE(connectPinned(pin));
    const QByteArray junk(32 * 1024 * 1024, ' ');
    client->socket()->write(junk);
    test::settle(500);
    // Our buffer plus at most one decrypted record beyond it.
    EXPECT_LE(computer->socket()->bytesAvailable(), 512 * 1024);
    EXPECT_GT(client->socket()->bytesToWrite() + client->socket()->encryptedBytesToWrite(), 0);
}

TEST_F(SyncConnectionTls, AFrameInManySmallPiecesArrivesWhole) {
    ASSERT_TRUE(connectPinned(pin));
    const Json message{{"op", "sync"}, {"v", 2}, {"caps", capabilities()}};
    const QByteArray payload = encodeMessage(message, false, kPlainFrameCap);
    const QByteArray frame = frameHeader(payload.size(), kPlainFrameCap) + payload + frameHeader(2, kPlainFrameCap);
    // The computer waits while the frame comes one TLS record at a time:
    // the header in pieces of 1, 2 and 1 bytes, the payload in pieces of 5,
    // the next frame's header with the payload's end.
    auto pending = computer->nextMessage(10);
    qsizetype at = 0;
    for (const qsizetype piece : {1, 2, 1})
        client->socket()->write(frame.mid(at, piece)), at += piece;
    while (at < frame.size()) {
        client->socket()->write(frame.mid(at, 5));
        client->socket()->flush();
        test::settle(2);
        at += 5;
    }
    EXPECT_EQ(run(std::move(pending)), message);
    client->socket()->write("{}");
    EXPECT_EQ(run(computer->nextMessage(5)), Json::object());
}

TEST_F(SyncConnectionTls, AWrongPinIsRefused) { EXPECT_FALSE(connectPinned(QString(64, QLatin1Char('0')))); }

TEST_F(SyncConnectionTls, NoMessageInTimeIsATimeoutAndTheConnectionStaysUsable) {
    ASSERT_TRUE(connectPinned(pin));
    EXPECT_THROW(run(computer->nextMessage(1)), TimeoutError);
    client->send(Json{{"op", "sync"}});
    EXPECT_EQ(run(computer->nextMessage(5)).at("op"), "sync");
}

TEST_F(SyncConnectionTls, CloseFlushesWhatWasWrittenAndThePeerSeesTheEnd) {
    ASSERT_TRUE(connectPinned(pin));
    computer->send(Json{{"op", "rejected"}});
    run(computer->close());
    EXPECT_TRUE(computer->closed());
    EXPECT_EQ(run(client->nextMessage(5)).at("op"), "rejected");
    try {
        run(client->nextMessage(5));
        FAIL() << "no end of stream";
    } catch (const SocketError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Mất kết nối"));
    }
    // Sending on the closed side fails the same way; closing again is harmless.
    EXPECT_THROW(computer->send(Json{{"op", "wake"}}), SocketError);
    EXPECT_THROW(run(computer->nextMessage(1)), SocketError);
    run(computer->close());
}

TEST_F(SyncConnectionTls, AWakeDuringABodyIsWrittenOnceAfterIt) {
    ASSERT_TRUE(connectPinned(pin));
    computer->setReady();
    client->setReady();
    computer->beginBody();
    computer->send(Json{{"op", "wake"}});
    computer->send(Json{{"op", "wake"}});
    EXPECT_TRUE(computer->pendingWake());
    run(computer->sendBody(bigBody(10)));
    run(computer->sendBody(Json{{"op", "part"}, {"chunkIndex", 1}}));
    computer->endBody(true);
    EXPECT_FALSE(computer->pendingWake());
    EXPECT_FALSE(computer->sendingBody());
    computer->send(Json{{"op", "done"}});

    EXPECT_EQ(run(client->nextMessage(5)), bigBody(10));
    EXPECT_EQ(run(client->nextMessage(5)).at("op"), "part");
    EXPECT_EQ(run(client->nextMessage(5)).at("op"), "wake");
    EXPECT_EQ(run(client->nextMessage(5)).at("op"), "done");

    // A body that fails keeps its wake for later.
    computer->beginBody();
    computer->send(Json{{"op", "wake"}});
    computer->endBody(false);
    EXPECT_TRUE(computer->pendingWake());
}

TEST_F(SyncConnectionTls, AnOversizedFrameBeforeReadyEndsTheStream) {
    ASSERT_TRUE(connectPinned(pin));
    // The peer announces 4097 bytes before the session is ready.
    client->socket()->write(QByteArray("\x00\x00\x10\x01", 4));
    client->socket()->write(QByteArray(4097, ' '));
    // The failure ends the stream for good.
    for (int attempt = 0; attempt < 2; ++attempt)
        expectSyncDataError([&] { run(computer->nextMessage(5)); });
}
