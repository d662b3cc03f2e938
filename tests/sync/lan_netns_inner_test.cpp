// The LAN end to end, run inside the computer's network namespace by
// lan_netns_test (which makes the namespaces and passes their names): the
// endpoint runs here on 192.168.77.1, the phone's side runs as lan_phone in
// the phone's namespace on 192.168.77.2 (also holding 100.64.0.7).
#include "lan_test_support.h"
#include "netns_phone.h"
#include "sync/discovery.h"
#include "sync/lan_endpoint.h"
#include "sync/start_for_sync.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QUdpSocket>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>

using namespace dx;
using namespace dx::sync;

namespace {

using test::kComputer;
using test::Phone;

// Answers every message with {"op": "echo", "got": op} until the phone leaves.
QCoro::Task<void> echoSession(LanEndpoint& endpoint, SyncConnection& connection) {
    // Becomes null when the connection is destroyed, which can happen during any co_await below.
    // The reference itself must not be touched after that, so the loop tests this pointer first.
    QPointer<SyncConnection> alive(&connection);
    endpoint.addSession(&connection);
    while (alive) {
        auto next = connection.nextMessage(10);
        const Json message = co_await next;
        // The wait may have ended because the connection went away, so this check has to come
        // before send().
        if (!alive)
            co_return;
        // A message without "op" is answered too, with an empty "got".
        connection.send(Json{{"op", "echo"}, {"got", message.value("op", std::string())}});
    }
}

// Fixture behind the suites named below it. It holds the pin a phone needs to accept the computer
// and counts the endpoint's status calls. Each test makes its own endpoint as a local, so the
// endpoint is gone before the counter that its hook writes to.
class InNamespace : public ::testing::Test {
protected:
    // A skip here also keeps the test body from running, so no test tries to bind an address that
    // exists only inside the namespace.
    void SetUp() override {
        if (!test::inNamespaces())
            GTEST_SKIP() << "runs only inside the namespaces that lan_netns_test makes";
        // Taken from the same identity that startEndpoint() serves with, so a phone given this pin
        // accepts the endpoint and one given any other pin refuses it.
        pin = certificateFingerprint(test::testIdentity().certificate);
    }

    // Without a link the endpoint offers a pairing ticket instead. The result of start() is not
    // checked here, so a test that depends on the port asks isListening() itself. A test passes
    // its own clock when it has to move time.
    std::unique_ptr<LanEndpoint> startEndpoint(std::optional<LinkRecord> link = std::nullopt,
                                               LanEndpoint::Clock clock = &QDateTime::currentDateTime) {
        LanEndpointHooks hooks;
        hooks.statusChanged = [this] { ++statusChanges; };
        auto endpoint = std::make_unique<LanEndpoint>(NetworkChoice{"vethc", kComputer}, test::testIdentity(), link,
                                                      hooks, echoSession, clock);
        endpoint->start();
        return endpoint;
    }

    QString pin;
    // Calls of the statusChanged hook, added up over the endpoints one test starts.
    int statusChanges = 0;
};

using Endpoint = InNamespace;
using Discovery = InNamespace;
using StartForSync = InNamespace;
using PhoneConnect = InNamespace;

} // namespace

TEST_F(Endpoint, APrivatePhoneGetsAReadyConnectionHandedToTheSession) {
    auto endpoint = startEndpoint(test::testLink(kComputer, "vethc"));
    ASSERT_TRUE(endpoint->isListening());
    int handed = 0;
    QObject::connect(endpoint.get(), &LanEndpoint::connectionReady, [&](SyncConnection* c) {
        ++handed;
        EXPECT_TRUE(c->socket()->isEncrypted());
        EXPECT_GE(c->socket()->sessionProtocol(), QSsl::TlsV1_2);
    });
    test::Phone phone({"connect", kComputer, pin});
    EXPECT_EQ(phone.line("reply"), QStringLiteral("reply echo")) << phone.output().toStdString();
    // The phone's process has to end before the checks below, since they are about what the
    // endpoint does once the phone is gone.
    ASSERT_TRUE(phone.finish());
    EXPECT_EQ(handed, 1);
    // The phone left: the session ended and the endpoint forgot it.
    EXPECT_TRUE(test::waitUntil([&] { return endpoint->pendingCount() == 0 && !endpoint->hasSessions(); }));
    // The one call belongs to the phone leaving. Opening a session makes none:
    // CloseEndsAReadySession has a ready session too and still counts 0.
    EXPECT_EQ(statusChanges, 1);
}

TEST_F(Endpoint, ThePhoneRefusesAComputerWithAnotherCertificate) {
    auto endpoint = startEndpoint(test::testLink(kComputer, "vethc"));
    // A newly built identity has its own key and certificate, so its fingerprint differs from the
    // pin of the certificate this endpoint presents.
    const QString otherPin =
        certificateFingerprint(buildLanIdentity(QDateTime::currentSecsSinceEpoch()).identity.certificate);
    test::Phone phone({"connect", kComputer, otherPin});
    EXPECT_EQ(phone.line("failed"), QStringLiteral("failed Không đúng máy đã ghép.")) << phone.output().toStdString();
}

TEST_F(Endpoint, ASeventhConnectionIsDroppedAtOnceAndHandshakesEndAfterSixSeconds) {
    auto endpoint = startEndpoint(test::testLink(kComputer, "vethc"));
    // Opens seven plain TCP connections and sends nothing on them. Six fill the pending slots and
    // the seventh finds none free, hence six ones and a final zero in the first line.
    test::Phone phone({"hold", "7"});
    EXPECT_EQ(phone.line("open"), QStringLiteral("open 1 1 1 1 1 1 0")) << phone.output().toStdString();
    EXPECT_EQ(endpoint->pendingCount(), 6);
    // None of them started TLS: each is dropped when the handshake limit passes.
    EXPECT_EQ(phone.line("later"), QStringLiteral("later 0 0 0 0 0 0 0")) << phone.output().toStdString();
    EXPECT_EQ(endpoint->pendingCount(), 0);
    // With the slots free again, a phone gets through.
    test::Phone next({"connect", kComputer, pin});
    EXPECT_EQ(next.line("reply"), QStringLiteral("reply echo")) << next.output().toStdString();
}

TEST_F(Endpoint, AConnectionFromOutsideThePrivateRangesIsDroppedBeforeTls) {
    auto endpoint = startEndpoint(test::testLink(kComputer, "vethc"));
    // The third argument is the address the phone connects from. It lies in the range set aside
    // for carrier NAT, which is not one of the private ranges although it is not public either.
    test::Phone outside({"hold", "1", "100.64.0.7"});
    EXPECT_EQ(outside.line("open"), QStringLiteral("open 0")) << outside.output().toStdString();
    EXPECT_EQ(endpoint->pendingCount(), 0);
    // The same command without a source address uses the phone's ordinary private one. It stays
    // pending, so the drop above was due to the address and not to the missing TLS.
    test::Phone inside({"hold", "1"});
    EXPECT_EQ(inside.line("open"), QStringLiteral("open 1")) << inside.output().toStdString();
    EXPECT_EQ(endpoint->pendingCount(), 1);
}

TEST_F(Endpoint, ThePairingTicketHoldsFor180Seconds) {
    // The endpoint reads this variable through its clock at each check, so assigning to it moves
    // time at once and the test never waits.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1767150000);
    const QDateTime started = now;
    auto endpoint = startEndpoint(std::nullopt, [&now] { return now; });
    ASSERT_TRUE(endpoint->ticket());
    // A copy, because the endpoint drops its own ticket at the join further down while the token
    // is still needed for the last check.
    const PairingTicket ticket = *endpoint->ticket();
    EXPECT_EQ(ticket.address, kComputer);
    EXPECT_EQ(ticket.pin, pin);
    EXPECT_EQ(ticket.token.size(), 43);
    EXPECT_EQ(ticket.expiry, started.addSecs(180));

    now = started.addSecs(179);
    EXPECT_TRUE(endpoint->ticketAccepts(ticket.token));
    // Tried while the ticket still has a second to run, so only the wrong token can be the reason
    // for the refusal.
    EXPECT_FALSE(endpoint->ticketAccepts(newRandomToken()));
    // The end is exclusive: 179 seconds after the start the token is accepted, and at exactly 180,
    // when the clock equals the expiry, it is not.
    now = started.addSecs(180);
    EXPECT_FALSE(endpoint->ticketAccepts(ticket.token));
    now = started.addSecs(181);
    EXPECT_FALSE(endpoint->ticketAccepts(ticket.token));

    // A successful join keeps the record and drops the ticket.
    now = started.addSecs(10);
    endpoint->takeLink(test::testLink(kComputer, "vethc"));
    // Only 10 of the 180 seconds have passed on the clock, so the ticket is gone because of the
    // join and not because of its age.
    EXPECT_FALSE(endpoint->ticket());
    EXPECT_FALSE(endpoint->ticketAccepts(ticket.token));
}

TEST_F(Endpoint, CloseStopsListeningAndEndsSessions) {
    auto endpoint = startEndpoint(test::testLink(kComputer, "vethc"));
    // Leaves one connection pending without TLS, so that close() has something to drop.
    test::Phone holding({"hold", "1"});
    ASSERT_EQ(holding.line("open"), QStringLiteral("open 1"));
    endpoint->close();
    EXPECT_FALSE(endpoint->isListening());
    EXPECT_FALSE(endpoint->discoveryRunning());
    EXPECT_EQ(endpoint->pendingCount(), 0);
    test::Phone late({"connect", kComputer, pin});
    // Only the prefix is compared, as the rest is whatever reason the phone's network code gives.
    EXPECT_TRUE(late.line("failed").startsWith(QStringLiteral("failed "))) << late.output().toStdString();
    // A closed endpoint is never restarted; the port is free for the next one.
    endpoint->start();
    EXPECT_FALSE(endpoint->isListening());
    // The closed endpoint object still exists at this point. The new one can listen only if
    // close() itself released the port, without waiting for the destructor.
    auto next = startEndpoint(test::testLink(kComputer, "vethc"));
    EXPECT_TRUE(next->isListening());
}

TEST_F(Endpoint, CloseEndsAReadySession) {
    auto endpoint = startEndpoint(test::testLink(kComputer, "vethc"));
    // With "linger" the phone stays connected after its reply, so the session is still open when
    // the endpoint closes.
    test::Phone phone({"linger", kComputer, pin});
    ASSERT_EQ(phone.line("reply"), QStringLiteral("reply echo")) << phone.output().toStdString();
    ASSERT_TRUE(endpoint->hasSessions());
    endpoint->close();
    // Checked with no wait in between: the sessions have to be gone by the time close() returns.
    EXPECT_FALSE(endpoint->hasSessions());
    EXPECT_EQ(endpoint->pendingCount(), 0);
    // The phone's wait ends with the lost connection, not its own timeout.
    EXPECT_EQ(phone.line("ended"), QStringLiteral("ended Mất kết nối")) << phone.output().toStdString();
    // Closing tells no one: the owner closed it.
    EXPECT_EQ(statusChanges, 0);
}

TEST_F(Discovery, ProbesCloserThan100MillisecondsGetOneAnswer) {
    auto endpoint = startEndpoint(test::testLink(kComputer, "vethc"));
    ASSERT_TRUE(endpoint->discoveryRunning());
    // Each entry is the sending time in milliseconds and the kind of probe. The one at 50 comes
    // too soon after the one at 0. The one at 400 is 350 after the last valid probe, so its form
    // and not its timing leaves it unanswered. The one at 700 is 250 after its predecessor and is
    // answered again.
    test::Phone phone({"probes", pin, "0:valid", "50:valid", "400:upper", "450:long", "700:valid"});
    EXPECT_EQ(phone.line("answered"), QStringLiteral("answered 1 0 0 0 1")) << phone.output().toStdString();
}

TEST_F(Discovery, ThePhoneFindsTheComputerByBroadcastAndReconnects) {
    auto endpoint = startEndpoint(test::testLink(kComputer, "vethc"));
    test::Phone finding({"discover", pin});
    EXPECT_EQ(finding.line("found"), QStringLiteral("found ") + kComputer) << finding.output().toStdString();
    test::Phone stranger({"discover", QString(64, u'0')});
    EXPECT_EQ(stranger.line("none"), QStringLiteral("none")) << stranger.output().toStdString();
    // The stored address is stale (no host there): the phone finds the computer and connects.
    test::Phone moved({"fallback", "192.168.77.3", pin});
    // Gets a longer limit because three things happen in turn: the try at the stale address fails,
    // the probing finds the computer, and a second connection is made.
    EXPECT_EQ(moved.line("reply", 20000), QStringLiteral("reply echo")) << moved.output().toStdString();
}

TEST_F(Discovery, TheProberIgnoresAnswersFromAnotherPortOrOfAnotherLength) {
    // A stand-in computer: answers each probe from another port with the
    // right digest, and from 47259 with one byte too many; then, once told, rightly.
    QUdpSocket responder, otherPort;
    // Bound to any address because on Linux a socket bound to one unicast address does not receive
    // broadcasts. No endpoint runs in this test, which leaves the port free.
    ASSERT_TRUE(responder.bind(QHostAddress::AnyIPv4, kDiscoveryPort));
    // Port 0 lets the system choose a free port. It cannot be the discovery port, which the line
    // above already holds.
    ASSERT_TRUE(otherPort.bind(QHostAddress::AnyIPv4, 0));
    bool answerRightly = false;
    QObject::connect(&responder, &QUdpSocket::readyRead, [&] {
        // Qt does not signal readyRead again while datagrams are left unread, so each call has to
        // drain the socket.
        while (responder.hasPendingDatagrams()) {
            const QNetworkDatagram probe = responder.receiveDatagram();
            // Computed from the probe's own bytes and the true pin, so the digest is right in both
            // wrong answers and only the sending port or the length can give them away.
            const QByteArray answer = discoveryAnswer(probe.data(), pin);
            const auto port = quint16(probe.senderPort());
            if (answerRightly) {
                responder.writeDatagram(answer, probe.senderAddress(), port);
            } else {
                otherPort.writeDatagram(answer, probe.senderAddress(), port);
                responder.writeDatagram(answer + 'x', probe.senderAddress(), port);
            }
        }
    });
    test::Phone ignoring({"discover", pin});
    EXPECT_EQ(ignoring.line("none"), QStringLiteral("none")) << ignoring.output().toStdString();
    // Nothing else changes between the two phones. That the second finds the computer shows the
    // first one's answers did arrive and were ignored.
    answerRightly = true;
    test::Phone finding({"discover", pin});
    EXPECT_EQ(finding.line("found"), QStringLiteral("found ") + kComputer) << finding.output().toStdString();
}

TEST_F(PhoneConnect, AHandshakeThatNeverEndsIsATimeoutWithoutFallback) {
    // A stand-in that takes the TCP connection and never answers the TLS hello.
    QTcpServer silent;
    // The system completes the TCP connection for a listening socket by itself, so the phone gets
    // connected and then waits for a TLS answer that no code here sends.
    ASSERT_TRUE(silent.listen(QHostAddress(kComputer), kSyncPort));
    QElapsedTimer clock;
    clock.start();
    test::Phone direct({"connect", kComputer, pin});
    EXPECT_EQ(direct.line("failed"), QStringLiteral("failed timeout")) << direct.output().toStdString();
    // A refused or dropped connection would fail almost at once, so this lower bound shows that
    // the phone waited out its own limit.
    EXPECT_GE(clock.elapsed(), 4900);
    // A timeout is not a network failure: the fallback passes it on without probing.
    int probes = 0;
    QUdpSocket responder;
    ASSERT_TRUE(responder.bind(QHostAddress::AnyIPv4, kDiscoveryPort));
    QObject::connect(&responder, &QUdpSocket::readyRead, [&] {
        while (responder.hasPendingDatagrams())
            responder.receiveDatagram(), ++probes;
    });
    // The address is the right one this time, so the first try ends in the same silent server and
    // the same timeout.
    test::Phone fallback({"fallback", kComputer, pin});
    EXPECT_EQ(fallback.line("failed"), QStringLiteral("failed timeout")) << fallback.output().toStdString();
    EXPECT_EQ(probes, 0);
}

TEST_F(StartForSync, TheAdaptersNewAddressIsServedAndStored) {
    test::FakeLinkStartHost host;
    // The stored address is not the one the adapter has now. The adapter's name is what still
    // matches.
    host.record = test::testLink("192.168.77.9", "vethc");
    // The loopback entry comes first, so taking the first address listed instead of the named
    // adapter's would fail the test.
    host.interfaces.addresses = {{"lo", "127.0.0.1"}, {"vethc", kComputer}};
    // An old error is put in place to see that a successful start clears it.
    host.message = kCannotOpenText;
    auto starting = startForSync(host);
    test::awaitTask(starting);
    ASSERT_TRUE(host.running);
    EXPECT_TRUE(host.running->isListening());
    EXPECT_EQ(host.running->network().address, kComputer);
    ASSERT_EQ(host.stored.size(), 1);
    // Only the address is replaced; the rest of the record has to come through unchanged.
    EXPECT_EQ(host.stored[0], withAddress(test::testLink("192.168.77.9", "vethc"), kComputer));
    EXPECT_EQ(host.record->address, kComputer);
    EXPECT_EQ(host.message, std::nullopt);
    EXPECT_FALSE(host.connectingFlag);
    EXPECT_EQ(host.notifications, 1);

    // Again while it listens there: nothing changes, the message stays.
    LanEndpoint* first = host.running.get();
    host.message = QStringLiteral("giữ nguyên");
    auto again = startForSync(host);
    test::awaitTask(again);
    EXPECT_EQ(host.running.get(), first);
    EXPECT_EQ(host.endpointsMade, 1);
    EXPECT_EQ(host.stored.size(), 1);
    EXPECT_EQ(host.message, QStringLiteral("giữ nguyên"));
    // Goes from 1 to 2: a run that changes nothing still notifies once.
    EXPECT_EQ(host.notifications, 2);
}

TEST_F(StartForSync, WhenTheAdaptersAddressMovesTheEndpointMovesWithIt) {
    test::FakeLinkStartHost host;
    // Needed because a phone really connects later in this test and expects an echo.
    host.serve = echoSession;
    host.record = test::testLink(kComputer, "vethc");
    host.interfaces.addresses = {{"vethc", kComputer}};
    auto starting = startForSync(host);
    test::awaitTask(starting);
    ASSERT_TRUE(host.running && host.running->isListening());
    // The record already has the adapter's address, so there is nothing to write back.
    EXPECT_TRUE(host.stored.isEmpty());

    const QString moved = QStringLiteral("192.168.77.4");
    // The fake only reports the new address. The endpoint really binds to it, so the computer's
    // namespace has to hold this address as well.
    host.interfaces.addresses = {{"vethc", moved}};
    auto again = startForSync(host);
    test::awaitTask(again);
    ASSERT_TRUE(host.running);
    // A listening endpoint is not moved to another address; a second one is made in its place.
    EXPECT_EQ(host.endpointsMade, 2);
    EXPECT_EQ(host.running->network().address, moved);
    ASSERT_EQ(host.stored.size(), 1);
    EXPECT_EQ(host.stored[0].address, moved);
    EXPECT_EQ(host.message, std::nullopt);

    // The phone reaches the computer on its new address, and no longer on the old one.
    test::Phone there({"connect", moved, pin});
    EXPECT_EQ(there.line("reply"), QStringLiteral("reply echo")) << there.output().toStdString();
    test::Phone old({"connect", kComputer, pin});
    // The computer still holds the old address, so its system answers with a refusal. Any listener
    // left behind there would have accepted the phone.
    EXPECT_EQ(old.line("failed"), QStringLiteral("failed Connection refused")) << old.output().toStdString();
}

TEST_F(StartForSync, APortTakenByAnotherCopyIsReported) {
    QTcpServer other;
    // A plain server takes the exact address and port that the endpoint will ask for, so its
    // listen fails.
    ASSERT_TRUE(other.listen(QHostAddress(kComputer), kSyncPort));
    test::FakeLinkStartHost host;
    host.record = test::testLink(kComputer, "vethc");
    host.interfaces.addresses = {{"vethc", kComputer}};
    auto starting = startForSync(host);
    test::awaitTask(starting);
    EXPECT_EQ(host.message, kCannotOpenText);
    EXPECT_TRUE(host.stored.isEmpty());
    // The flag has to be cleared on the failing path too, or the start would look as if it were
    // still going on.
    EXPECT_FALSE(host.connectingFlag);
}
