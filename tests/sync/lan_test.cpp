// The LAN pieces that need no private network: the certificate check, the
// discovery datagrams and the responder's rules, the private-network list,
// the choice of network, and the link start's outcomes short of listening.
#include "lan_test_support.h"
#include "sync/discovery.h"
#include "sync/lan_endpoint.h"
#include "sync/phone_connect.h"
#include "sync/private_networks.h"
#include "sync/start_for_sync.h"
#include "test_support.h"
#include "wire_test_support.h"

#include <QPromise>

#include <gtest/gtest.h>

using namespace dx;
using namespace dx::sync;

namespace {

// QSslCertificate gives a null certificate, not an error, when the PEM text cannot be read, so a
// caller has to check isNull() before it uses the dates.
QSslCertificate testCertificate() { return QSslCertificate(test::testIdentity().certificate.toUtf8(), QSsl::Pem); }

} // namespace

// The pin is taken from the same test identity as the certificate, so the cases differ from a
// passing check just by the pin's text or by the time passed in.
TEST(CertificateCheck, NeedsTheFingerprintAndStrictlyInsideValidity) {
    const QSslCertificate certificate = testCertificate();
    ASSERT_FALSE(certificate.isNull());
    const QString pin = certificateFingerprint(test::testIdentity().certificate);
    const QDateTime from = certificate.effectiveDate();
    const QDateTime until = certificate.expiryDate();
    struct Case {
        const char* name;
        QString fingerprint;
        QDateTime now;
        bool passes;
    };
    // Both ends of the validity are exclusive: the exact expiry second fails and one second
    // earlier passes, and the start mirrors this. The pin comparison is case-sensitive, so a pin
    // must be kept in the lower-case form certificateFingerprint gives.
    const Case cases[] = {
        {"now, right pin", pin, QDateTime::currentDateTimeUtc(), true},
        {"another pin", QString(64, u'0'), QDateTime::currentDateTimeUtc(), false},
        {"upper-case pin", pin.toUpper(), QDateTime::currentDateTimeUtc(), false},
        {"end of validity exactly now", pin, until, false},
        {"a second before the end", pin, until.addSecs(-1), true},
        {"start of validity exactly now", pin, from, false},
        {"a second after the start", pin, from.addSecs(1), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(certificatePasses(certificate, c.fingerprint, c.now), c.passes) << c.name;
    // A null certificate has to fail even with a well-formed pin and the current time.
    EXPECT_FALSE(certificatePasses(QSslCertificate(), pin, QDateTime::currentDateTimeUtc()));
}

// The refusal covers loopback, the 100.64 shared range, a public address, an IPv4 text with a
// leading zero (077) and IPv6. The call and the wait are both inside the lambda, so the error
// counts whether it is thrown at once or through the task.
TEST(PhoneConnect, RefusesAnAddressOutsideThePrivateRanges) {
    for (const char* address : {"127.0.0.1", "100.64.0.7", "8.8.8.8", "192.168.077.1", "fe80::1"}) {
        test::expectSyncDataError([&] {
            auto connecting = connectToComputer(QString::fromLatin1(address), QString(64, u'a'));
            test::awaitTask(connecting);
        });
    }
}

TEST(Discovery, ProbeIsDx1AndThirtyTwoDigitsOfTheTimesDigest) {
    const QByteArray probe = probeText(1767150000123456);
    EXPECT_EQ(probe.size(), kProbeLength);
    // The four bytes of the prefix and 32 digits make 36 bytes. One microsecond more in the time
    // gives another digest, so probes made at different times differ.
    EXPECT_EQ(probe, "DX1:" + jsonDigest(Json::array({1767150000123456})).left(32).toLatin1());
    EXPECT_TRUE(isProbe(probe));
    EXPECT_NE(probeText(1767150000123457), probe);

    const QString pin(64, u'c');
    const QByteArray answer = discoveryAnswer(probe, pin);
    EXPECT_EQ(answer.size(), kAnswerLength);
    // The answer is a digest over the probe and the pin together. A phone can therefore recognise
    // its own computer by computing the same digest, as the probes mode of lan_phone does, and an
    // answer under another pin does not match.
    EXPECT_EQ(answer, jsonDigest(Json::array({probe.toStdString(), pin.toStdString()})).toLatin1());
    EXPECT_NE(discoveryAnswer(probe, QString(64, u'd')), answer);
}

TEST(Discovery, OnlyExactLowerCaseProbesCount) {
    const QByteArray probe = probeText(42);
    QByteArray highByte = probe;
    // Position 10 lies among the digits, after the four prefix bytes, so the length and prefix
    // stay right and the byte's value alone must cause the refusal.
    highByte[10] = char(0xE1);
    struct Case {
        const char* name;
        QByteArray datagram;
        bool probe;
    };
    const Case cases[] = {
        {"valid", probe, true},
        {"upper-case digits", probe.left(4) + probe.mid(4).toUpper(), false},
        {"trailing newline (37 bytes)", probe + '\n', false},
        {"35 bytes", probe.left(35), false},
        {"other prefix", "DX2:" + probe.mid(4), false},
        {"byte above 127", highByte, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isProbe(c.datagram), c.probe) << c.name;
}

TEST(Discovery, ResponderAnswersAtMostOneProbePer100Milliseconds) {
    const QString pin(64, u'e');
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1767150000000);
    DiscoveryResponder responder(pin, [start] { return start; });
    const QString phone = QStringLiteral("192.168.1.20");
    const QByteArray first = probeText(1), second = probeText(2), third = probeText(3);

    const auto answer = responder.answerFor(first, phone, start);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, discoveryAnswer(first, pin));
    EXPECT_FALSE(responder.answerFor(second, phone, start.addMSecs(50)));
    // The gate counts from the last answer, not from the last probe. The answer at 0 ms blocks the
    // probe at 50 ms, and 120 ms is past the 100 ms limit. Had the refused probe moved the gate,
    // just 70 ms would have passed here and this one would fail too.
    EXPECT_TRUE(responder.answerFor(third, phone, start.addMSecs(120)));

    // Ignored datagrams do not move the gate: a bad probe 200 ms later, then a
    // good one 10 ms after it, is answered.
    EXPECT_FALSE(responder.answerFor(first.left(4) + first.mid(4).toUpper(), phone, start.addMSecs(320)));
    // At 330 ms the last answer is 210 ms old, though the malformed datagram came 10 ms ago. The
    // senders below ask at 1000 ms, 670 ms after this answer, so the gate is open and the refusal
    // comes from their address. The IPv6-mapped form of a private address is refused as well.
    EXPECT_TRUE(responder.answerFor(first, phone, start.addMSecs(330)));
    // Senders outside the private ranges get nothing.
    for (const char* sender : {"100.64.0.7", "127.0.0.1", "8.8.8.8", "::ffff:192.168.1.20"})
        EXPECT_FALSE(responder.answerFor(second, QString::fromLatin1(sender), start.addMSecs(1000))) << sender;
}

TEST(PrivateNetworks, KeepsPrivateIPv4AddressesInTheSystemsOrder) {
    const QList<platform::InterfaceAddress> listed{
        {"lo", "127.0.0.1"},      {"Wi-Fi", "192.168.1.5"}, {"Wi-Fi", "fe80::1c2:3ff:fe44:5566"},
        {"Ethernet", "10.0.0.5"}, {"VPN", "100.64.0.7"},    {"Ethernet 2", "169.254.1.1"},
        {"Docker", "172.17.0.1"}, {"Public", "8.8.8.8"},
    };
    const QList<NetworkChoice> expected{{"Wi-Fi", "192.168.1.5"}, {"Ethernet", "10.0.0.5"}, {"Docker", "172.17.0.1"}};
    const QList<NetworkChoice> found = privateNetworks(listed);
    // The sizes must match before the loop, which indexes both lists by the length of found.
    ASSERT_EQ(found.size(), expected.size());
    for (qsizetype i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].adapter, expected[i].adapter);
        EXPECT_EQ(found[i].address, expected[i].address);
    }
}

// This reads the real machine's interfaces. Loopback must still be in the list here, since
// dropping it is the work of privateNetworks.
TEST(PrivateNetworks, TheSystemsListHasNamesAndAddresses) {
    platform::SystemNetworkInterfaces system;
    const auto listed = test::await(system.list());
    // Every machine has its loopback interface.
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const auto& entry) {
        return entry.address == QStringLiteral("127.0.0.1") && !entry.adapter.isEmpty();
    }));
}

TEST(ChooseNetwork, PrefersAdapterAndAddressThenTheAdapterAlone) {
    const QList<NetworkChoice> networks{{"Ethernet", "10.0.0.5"}, {"Wi-Fi", "192.168.1.7"}, {"Wi-Fi", "192.168.1.5"}};
    struct Case {
        const char* name;
        QString adapter, address;
        std::optional<QString> chosen;
    };
    const Case cases[] = {
        {"both match", "Wi-Fi", "192.168.1.5", QStringLiteral("192.168.1.5")},
        {"address moved", "Wi-Fi", "192.168.1.9", QStringLiteral("192.168.1.7")},
        {"address on another adapter", "Wi-Fi 2", "10.0.0.5", std::nullopt},
        {"adapter gone", "USB", "192.168.1.5", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto chosen = chooseNetwork(networks, test::testLink(c.address, c.adapter));
        EXPECT_EQ(chosen ? std::optional<QString>(chosen->address) : std::nullopt, c.chosen) << c.name;
    }
}

TEST(LanEndpoint, RefusesToListenOutsideThePrivateRanges) {
    for (const char* address : {"127.0.0.1", "0.0.0.0", "100.64.0.7", "192.168.1.05", "::1"}) {
        // Construction lies outside the error check, so the refusal must come from start(). After
        // it the endpoint neither listens nor offers a ticket.
        LanEndpoint endpoint({"lo", QString::fromLatin1(address)}, test::testIdentity(), std::nullopt, {}, {});
        test::expectSyncDataError([&] { endpoint.start(); });
        EXPECT_FALSE(endpoint.isListening()) << address;
        EXPECT_FALSE(endpoint.ticket()) << address;
    }
}

class StartForSyncOffline : public ::testing::Test {
protected:
    void run() {
        auto starting = startForSync(host);
        test::awaitTask(starting);
    }
    test::FakeLinkStartHost host;
};

TEST_F(StartForSyncOffline, DoesNothingWithoutALinkWhilePausedHeldOrStarting) {
    // The counters and the message are reset before each run, so a read, a notification or a
    // changed text can come from that run alone.
    const auto untouched = [&](const char* why) {
        host.message = QStringLiteral("trước");
        host.notifications = host.interfaces.reads = 0;
        run();
        EXPECT_EQ(host.interfaces.reads, 0) << why;
        EXPECT_EQ(host.notifications, 0) << why;
        EXPECT_EQ(host.message, QStringLiteral("trước")) << why;
    };
    untouched("no link");
    host.record = test::testLink("192.168.1.5", "Wi-Fi");
    host.enabled = false;
    untouched("paused");
    host.enabled = true;
    host.blockedFlag = true;
    untouched("held");
    // The former obstacle is lifted before the next is set, so one condition at a time holds the
    // start back.
    host.blockedFlag = false;
    host.connectingFlag = true;
    untouched("already starting");
}

TEST_F(StartForSyncOffline, WithoutTheAdapterTheEndpointClosesAndTheUserIsAsked) {
    host.record = test::testLink("192.168.1.5", "Wi-Fi");
    // Wi-Fi is present but has just an IPv6 address, so it offers no usable network, and the
    // Ethernet address must not be taken in its place.
    host.interfaces.addresses = {{"Ethernet", "10.0.0.5"}, {"Wi-Fi", "fe80::1"}};
    host.running = std::make_unique<LanEndpoint>(NetworkChoice{"Wi-Fi", "192.168.1.5"}, test::testIdentity(),
                                                 host.record, LanEndpointHooks{}, SessionRunner{});
    run();
    EXPECT_FALSE(host.running);
    EXPECT_EQ(host.message, kNoPrivateNetworkText);
    EXPECT_FALSE(host.connectingFlag);
    EXPECT_EQ(host.notifications, 1);
}

TEST_F(StartForSyncOffline, ARecordWithoutIdentityFailsWithTheGeneralText) {
    host.record = test::testLink("192.168.1.5", "Wi-Fi", false);
    // The network matches the record, so the start gets past the choice of network and fails for
    // want of the identity.
    host.interfaces.addresses = {{"Wi-Fi", "192.168.1.5"}};
    run();
    EXPECT_EQ(host.endpointsMade, 0);
    EXPECT_EQ(host.message, kNotLinkedText);
    // The text shown to the user has U+2011, the non-breaking hyphen, while adapter names such as
    // the one above use the plain hyphen.
    EXPECT_TRUE(kNotLinkedText.contains(QStringLiteral("Wi\u2011Fi")));
    EXPECT_FALSE(host.connectingFlag);
    EXPECT_EQ(host.notifications, 1);
}

TEST_F(StartForSyncOffline, WhatChangedWhileTheListWasReadStopsTheStepAndKeepsTheMessage) {
    // The system's list arrives only when the test says so.
    struct HeldInterfaces : platform::NetworkInterfaces {
        std::optional<QPromise<QList<platform::InterfaceAddress>>> promise;
        QFuture<QList<platform::InterfaceAddress>> list() override {
            // A second call would replace the promise that the first start is waiting on.
            promise.emplace();
            promise->start();
            return promise->future();
        }
        // Valid only after list() has been called, since the promise does not exist before. The
        // address matches the original record, so without a new look at the host's state an
        // endpoint would be made.
        void answer() {
            promise->addResult(QList<platform::InterfaceAddress>{{"Wi-Fi", "192.168.1.5"}});
            promise->finish();
        }
    };
    struct Change {
        const char* name;
        std::function<void(test::FakeLinkStartHost&)> apply;
    };
    const Change changes[] = {
        {"record replaced", [](auto& h) { h.record = test::testLink("192.168.1.6", "Wi-Fi"); }},
        {"paused", [](auto& h) { h.enabled = false; }},
        {"disposed", [](auto& h) { h.disposedFlag = true; }},
    };
    for (const Change& change : changes) {
        test::FakeLinkStartHost host;
        HeldInterfaces held;
        host.listing = &held;
        host.record = test::testLink("192.168.1.5", "Wi-Fi");
        host.message = QStringLiteral("trước");
        auto starting = startForSync(host);
        // The call runs as far as its wait for the list, so the flag is already set when it
        // returns.
        EXPECT_TRUE(host.connectingFlag) << change.name;
        // A second start meanwhile does nothing.
        auto second = startForSync(host);
        test::awaitTask(second);
        EXPECT_EQ(host.notifications, 0) << change.name;

        change.apply(host);
        held.answer();
        test::awaitTask(starting);
        EXPECT_EQ(host.endpointsMade, 0) << change.name;
        EXPECT_EQ(host.message, QStringLiteral("trước")) << change.name;
        // A stopped start still clears its flag and notifies once, even for a disposed host; a
        // flag left set would block later starts.
        EXPECT_FALSE(host.connectingFlag) << change.name;
        EXPECT_EQ(host.notifications, 1) << change.name;
    }
}
