// The phone's background sync task without a network: the Wi-Fi-like rule,
// the checks that end a run before it connects, and the session loop against
// a computer played by hand on loopback TLS (the phone's own database file
// underneath).
#include "lan_test_support.h"
#include "platform/network_interfaces_fake.h"
#include "platform/secure_store_fake.h"
#include "sync/background_task.h"
#include "sync/sync_exchange.h"
#include "sync/sync_session.h"
#include "sync_data_fixtures.h"
#include "tls_pair.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

using namespace dx;
using namespace dx::sync;

namespace {

const QString kPair = QString(43, u'p');

QString failureOf(QCoro::Task<void>& task) {
    try {
        test::awaitTask(task);
        return QStringLiteral("none");
    } catch (const RefusedError&) {
        return QStringLiteral("refused");
    } catch (const SocketError& e) {
        return QStringLiteral("socket: ") + e.message();
    } catch (const base::UserFacingError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

Json ready() { return Json{{"op", "ready"}, {"v", 2}, {"caps", capabilities()}}; }

QCoro::Task<std::unique_ptr<SyncConnection>> handOver(std::unique_ptr<SyncConnection>* connection) {
    co_return std::move(*connection);
}

std::vector<std::string> texts(const Json& array) {
    std::vector<std::string> out;
    for (const auto& item : array)
        out.push_back(item.get<std::string>());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(WifiLikeNetwork, NamesStartingWithTheListedPrefixesInAnyCaseOnAPrivateAddress) {
    struct Case {
        const char* adapter;
        const char* address;
        bool counts;
    };
    const Case cases[] = {
        {"wlan0", "192.168.1.20", true},   {"WLAN1", "10.0.0.5", true},        {"Wifi", "172.16.3.4", true},
        {"eth0", "192.168.0.2", true},     {"ap0", "192.168.43.1", true},      {"swlan0", "192.168.43.1", true},
        {"SoftAp0", "192.168.43.1", true}, {"rndis0", "192.168.42.129", true}, {"rmnet0", "10.12.0.3", false},
        {"ccmni1", "10.0.0.2", false},     {"lo", "127.0.0.1", false},         {"xwlan0", "192.168.1.20", false},
        {"wlan0", "100.64.0.7", false},    {"wlan0", "8.8.8.8", false},        {"wlan0", "fe80::1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hasWifiLikeNetwork({NetworkChoice{c.adapter, c.address}}), c.counts) << c.adapter << " " << c.address;
    }
    EXPECT_TRUE(hasWifiLikeNetwork({{"rmnet0", "10.12.0.3"}, {"wlan0", "192.168.1.20"}}));
    EXPECT_FALSE(hasWifiLikeNetwork({}));
}

// ---- The task body behind the dispatcher ----

class BackgroundTaskBody : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    // A new phone file, Wi-Fi on, the link record stored, nothing seen yet.
    void fresh() {
        file.emplace();
        test::preparePairedFile(file->path(), kPair, [](test::PairedFile& f) { f.worker(f.site("Nhà A"), "Lan"); });
        interfaces.reads = 0;
        store.calls.clear();
        store.failure.reset();
        connectedTo.clear();
        outcome.clear();
        interfaces.addresses = {{"lo", "127.0.0.1"}, {"WLAN0", "192.168.1.20"}};
        store.entries.insert(kLinkStorageKey, QString::fromStdString(serialise(
                                                  linkToJson(test::testLink("192.168.1.5", "Wi-Fi", false)))));
    }
    // Runs the task once through the dispatcher; gives its answer.
    std::optional<bool> runTask(const QString& name, const QString& databasePath) {
        BackgroundTaskEnvironment environment;
        environment.databasePath = databasePath;
        environment.secureStore = &store;
        environment.networkInterfaces = &interfaces;
        environment.connector = [this](LinkRecord link, std::function<bool()>) {
            connectedTo.append(link.address);
            return failToConnect();
        };
        environment.report = [this](const QString& text) { outcome = text; };
        platform::RunOnceScheduler scheduler(name);
        syncDispatcher(scheduler, environment);
        EXPECT_TRUE(test::waitUntil([&] { return scheduler.finished(); }, 10000));
        return scheduler.answer();
    }
    static QCoro::Task<std::unique_ptr<SyncConnection>> failToConnect() {
        throw SocketError(QStringLiteral("Connection refused"));
        co_return std::unique_ptr<SyncConnection>();
    }
    void sql(const QString& statement) {
        auto c = db::Connection::open(file->path());
        c->execute(statement);
    }

    std::optional<test::TempDatabase> file;
    platform::FakeNetworkInterfaces interfaces;
    platform::FakeSecureStore store;
    QStringList connectedTo;
    QString outcome;
};

TEST_F(BackgroundTaskBody, AnotherTaskNameIsAnsweredDoneWithNothingDone) {
    test::TempDatabase untouched;
    EXPECT_EQ(runTask(QStringLiteral("dorvanex.daily.reminder"), untouched.path()), true);
    EXPECT_EQ(outcome, QStringLiteral("not this program's task"));
    EXPECT_FALSE(QFile::exists(untouched.path()));
    EXPECT_EQ(interfaces.reads, 0);
    EXPECT_TRUE(store.calls.isEmpty());
}

TEST_F(BackgroundTaskBody, EndsBeforeConnectingUnlessEveryCheckPasses) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* outcome;
        int interfaceReads;
        int storeReads;
    };
    const QString otherPair = QString::fromStdString(serialise(linkToJson([] {
        auto l = test::testLink("192.168.1.5", "Wi-Fi", false);
        l.pair = QString(43, u'q');
        return l;
    }())));
    const Case cases[] = {
        {"link paused", [&] { sql("UPDATE dx_link SET enabled=0"); }, "the link is not enabled", 0, 0},
        {"in the foreground",
         [&] {
             sql(QStringLiteral("INSERT INTO dx_buffer VALUES('foreground','{\"pid\":%1}')")
                     .arg(QCoreApplication::applicationPid()));
         },
         "the program is in the foreground", 0, 0},
        {"mobile data only",
         [&] {
             interfaces.addresses = {{"rmnet0", "10.12.0.3"}, {"lo", "127.0.0.1"}};
         },
         "no Wi-Fi-like network", 1, 0},
        {"Wi-Fi without a private address",
         [&] {
             interfaces.addresses = {{"wlan0", "100.64.0.7"}};
         },
         "no Wi-Fi-like network", 1, 0},
        {"no link record", [&] { store.entries.clear(); }, "no link record of this pair", 1, 1},
        {"a link record of another pair", [&] { store.entries.insert(kLinkStorageKey, otherPair); },
         "no link record of this pair", 1, 1},
        {"a foreground record of another process",
         [&] {
             sql(QStringLiteral("INSERT INTO dx_buffer VALUES('foreground','{\"pid\":%1}')")
                     .arg(QCoreApplication::applicationPid() + 1));
         },
         "session failed: Connection refused", 1, 1},
        {"a broken store", [&] { store.failure = platform::SecureStoreError(5, QStringLiteral("khoá bị khoá")); },
         "failed: khoá bị khoá", 1, 1},
    };
    for (const Case& c : cases) {
        fresh();
        c.arrange();
        EXPECT_EQ(runTask(kExchangeTaskName, file->path()), true) << c.name;
        EXPECT_EQ(outcome, QString::fromUtf8(c.outcome)) << c.name;
        EXPECT_EQ(interfaces.reads, c.interfaceReads) << c.name;
        EXPECT_EQ(store.calls.size(), c.storeReads) << c.name;
        const bool connects = QString::fromUtf8(c.outcome).startsWith(QStringLiteral("session"));
        EXPECT_EQ(connectedTo, connects ? QStringList{"192.168.1.5"} : QStringList{}) << c.name;
    }
}

// ---- The session loop against a computer played by hand ----

class BackgroundSessionLoop : public ::testing::Test {
protected:
    void SetUp() override {
        test::preparePairedFile(file.path(), kPair, [&](test::PairedFile& f) {
            const qint64 a = f.site("Nhà A");
            f.worker(a, "Lan");
            const qint64 b = f.site("Nhà B");
            f.worker(b, "Hùng");
            siteA = f.uid('p', a);
            siteB = f.uid('p', b);
        });
        database = std::make_unique<db::Database>(file.path());
    }
    void TearDown() override {
        if (session)
            session->stop();
        if (running)
            failureOf(*running);
    }
    // Starts a session over a fresh loopback pair; the computer's end is tls.computer.
    void start(SessionLimits limits = {}) {
        tls.phone.reset();
        tls.computer.reset();
        tls.connect();
        session = std::make_unique<BackgroundSession>(
            makeHandler(*database, kPair, {}, true), test::testLink("192.168.1.5", "Wi-Fi", false),
            [this] { ++changes; }, [this](LinkRecord, std::function<bool()>) { return handOver(&tls.phone); }, limits);
        running.emplace(session->run());
    }
    Json next(int seconds = 10) {
        auto reading = tls.computer->nextMessage(seconds);
        return test::awaitTask(reading);
    }
    // The phone's opening answered with "ready"; its first exchange request.
    Json openAndTakeRequest() {
        start();
        next(); // "sync"
        tls.computer->send(ready());
        tls.computer->setReady();
        return exchangeBody();
    }
    Json exchangeBody() {
        const Json message = next();
        EXPECT_EQ(message["op"], "exchange");
        return message["body"];
    }
    void reply(Json body) { tls.computer->send(Json{{"op", "reply"}, {"body", std::move(body)}}); }
    // The phone closed the connection: the computer's next read fails.
    bool phoneLeft() {
        try {
            const Json message = next(5);
            ADD_FAILURE() << "the phone sent " << serialise(message);
            return false;
        } catch (const SocketError&) {
            return true;
        }
    }
    Json fullReply(qint64 revision, bool more, Json held = Json::array()) {
        return Json{{"revision", revision},       {"chunkIndex", revision},    {"more", more},
                    {"conflicts", Json::array()}, {"choices", Json::object()}, {"held", std::move(held)}};
    }

    test::TempDatabase file;
    std::unique_ptr<db::Database> database;
    test::TlsPair tls;
    std::unique_ptr<BackgroundSession> session;
    std::optional<QCoro::Task<void>> running;
    int changes = 0;
    QString siteA, siteB;
};

TEST_F(BackgroundSessionLoop, TheOpeningCarriesTheLinkAndOnlyReadyStartsTheSession) {
    start();
    const Json opening = next();
    EXPECT_EQ(serialise(opening), serialise(Json{{"v", 2},
                                                 {"caps", Json::array({"gzip", "pages"})},
                                                 {"op", "sync"},
                                                 {"pair", kPair.toStdString()},
                                                 {"token", std::string(43, 't')}}));
    tls.computer->send(ready());
    tls.computer->setReady();
    EXPECT_EQ(next()["op"], "exchange");
    EXPECT_TRUE(session->connected());
    EXPECT_TRUE(session->exchanging());
    EXPECT_EQ(changes, 1);
    tls.computer->send(Json{{"op", "done"}});
    EXPECT_EQ(failureOf(*running), QStringLiteral("none"));
    EXPECT_FALSE(session->connected());
    EXPECT_FALSE(session->exchanging());
    EXPECT_TRUE(phoneLeft());

    struct Case {
        const char* name;
        std::optional<Json> answer; // none: the computer closes the connection
        QString failure;
    };
    const Case cases[] = {
        {"denied", Json{{"op", "denied"}}, "refused"},
        {"version", Json{{"op", "version"}, {"v", 2}, {"caps", capabilities()}}, kVersionMismatchText},
        {"ready of version 1", Json{{"op", "ready"}, {"v", 1}, {"caps", capabilities()}}, kVersionMismatchText},
        {"ready without pages", Json{{"op", "ready"}, {"v", 2}, {"caps", Json::array({"gzip"})}}, kVersionMismatchText},
        {"joined", Json{{"op", "joined"}, {"v", 2}, {"caps", capabilities()}}, "refused"},
        {"closed", std::nullopt, kHandshakeLostText},
    };
    for (const Case& c : cases) {
        changes = 0;
        start();
        next();
        if (c.answer)
            tls.computer->send(*c.answer);
        else
            tls.computer.reset();
        EXPECT_EQ(failureOf(*running), c.failure) << c.name;
        EXPECT_FALSE(session->connected()) << c.name;
        EXPECT_EQ(changes, 0) << c.name;
        if (tls.computer) {
            EXPECT_TRUE(phoneLeft()) << c.name;
        }
    }
}

TEST_F(BackgroundSessionLoop, AComputerThatFallsSilentEndsTheSessionAfterTheWait) {
    // No answer to the opening.
    SessionLimits limits;
    limits.answerSeconds = 1;
    start(limits);
    next(); // "sync"
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(failureOf(*running), QStringLiteral("sync: timed out"));
    EXPECT_GE(clock.elapsed(), 700);
    EXPECT_TRUE(phoneLeft());

    // No reply in a ready session: the wait is for each message, so "wake"s
    // further apart together than one wait keep it going.
    limits.messageSeconds = 2;
    start(limits);
    next();
    tls.computer->send(ready());
    tls.computer->setReady();
    exchangeBody();
    for (int i = 0; i < 2; ++i) {
        test::settle(1200);
        tls.computer->send(Json{{"op", "wake"}});
    }
    clock.restart();
    EXPECT_EQ(failureOf(*running), QStringLiteral("sync: timed out"));
    EXPECT_GE(clock.elapsed(), 1500);
    EXPECT_FALSE(session->connected());
    EXPECT_TRUE(phoneLeft());
}

TEST_F(BackgroundSessionLoop, WhatEachReplyLeadsTo) {
    struct Case {
        const char* name;
        std::function<Json()> body;
        const char* then; // "exchange", "ends" or a failure text
    };
    const Case cases[] = {
        {"more without agreed", [&] { return fullReply(0, true); }, "exchange"},
        {"more with agreed, nothing applied",
         [&] {
             Json b = fullReply(0, true);
             b["agreed"] = Json::object();
             return b;
         },
         "ends"},
        {"no more", [&] { return fullReply(0, false); }, "ends"},
        {"idle with more",
         [&] {
             return Json{{"revision", 0}, {"idle", true}, {"more", true}};
         },
         "exchange"},
        {"two revisions ahead",
         [&] {
             Json b = fullReply(2, true);
             b["agreed"] = Json::object();
             return b;
         },
         "Dữ liệu đồng bộ không khớp. Hai máy vẫn giữ dữ liệu riêng."},
    };
    for (const Case& c : cases) {
        openAndTakeRequest();
        tls.computer->send(Json{{"op", "wake"}}); // ignored: an exchange is in flight
        reply(c.body());
        const QString then = QString::fromUtf8(c.then);
        if (then == QStringLiteral("exchange")) {
            EXPECT_EQ(exchangeBody()["revision"], 0) << c.name;
            tls.computer->send(Json{{"op", "done"}});
            EXPECT_EQ(failureOf(*running), QStringLiteral("none")) << c.name;
        } else if (then == QStringLiteral("ends")) {
            EXPECT_EQ(failureOf(*running), QStringLiteral("none")) << c.name;
            EXPECT_TRUE(phoneLeft()) << c.name;
        } else {
            EXPECT_EQ(failureOf(*running), then) << c.name;
        }
    }
    // Messages the phone does not expect end the session.
    openAndTakeRequest();
    tls.computer->send(Json{{"op", "invalid"}});
    EXPECT_EQ(failureOf(*running), kSyncDataErrorText);
    openAndTakeRequest();
    tls.computer->send(Json{{"op", "stored"}});
    EXPECT_EQ(failureOf(*running), QStringLiteral("socket: Kết nối bị gián đoạn."));
}

TEST_F(BackgroundSessionLoop, HeldSitesAreSkippedAndFocusSendsOneSiteThenBusyEndsWithoutAck) {
    const Json first = openAndTakeRequest();
    std::vector<std::string> both{siteA.toStdString(), siteB.toStdString()};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(texts(first["sites"]), both);
    EXPECT_TRUE(first["skip"].empty());

    // The computer holds site A: the next request leaves it out and names it under "skip".
    reply(fullReply(0, true, Json::array({siteA.toStdString()})));
    const Json second = exchangeBody();
    EXPECT_EQ(session->heldSites(), (std::set<QString>{siteA}));
    EXPECT_EQ(texts(second["skip"]), std::vector<std::string>{siteA.toStdString()});
    EXPECT_EQ(texts(second["sites"]), std::vector<std::string>{siteB.toStdString()});
    for (const auto& [uid, row] : second["delta"].items())
        EXPECT_EQ(*siteOfRow(uid, row), siteB.toStdString()) << uid;

    // A focus reply asks for one site alone; the held sites stay.
    reply(Json{{"revision", 0}, {"focus", siteB.toStdString()}});
    const Json third = exchangeBody();
    EXPECT_EQ(texts(third["sites"]), std::vector<std::string>{siteB.toStdString()});
    EXPECT_EQ(texts(third["skip"]), std::vector<std::string>{siteA.toStdString()});

    // "busy": the session ends at once, without an "ack", and forgets the held sites.
    tls.computer->send(Json{{"op", "busy"}});
    EXPECT_EQ(failureOf(*running), QStringLiteral("none"));
    EXPECT_TRUE(session->busy());
    EXPECT_TRUE(session->heldSites().empty());
    EXPECT_TRUE(phoneLeft());
}

TEST_F(BackgroundSessionLoop, AReplyThatChangedDataIsAcknowledgedWithEqualNumbers) {
    // The real computer's answer to the phone's request, from a file of its own.
    test::TempDatabase computerFile;
    test::preparePairedFile(computerFile.path(), kPair);
    auto computer = db::Connection::open(computerFile.path());
    const Json request = openAndTakeRequest();
    const Json body = computer->transaction(
        [&] { return sync::exchange(*computer, request, readStatus(*computer), StepContext{kPair}); });
    ASSERT_EQ(body["revision"], 1);
    ASSERT_TRUE(body.contains("agreed"));
    reply(body);
    EXPECT_EQ(next(), (Json{{"op", "ack"}, {"revision", 1}, {"chunkIndex", 1}}));
    tls.computer->send(Json{{"op", "done"}});
    EXPECT_EQ(failureOf(*running), QStringLiteral("none"));
    EXPECT_TRUE(phoneLeft());
    auto phone = db::Connection::open(file.path());
    EXPECT_EQ(phone->scalar("SELECT revision FROM dx_link").toLongLong(), 1);
    EXPECT_EQ(phone->scalar("SELECT count(*) FROM dx_queue").toLongLong(), 0);
}

TEST_F(BackgroundSessionLoop, StopEndsTheSessionWhileItWaitsForAReply) {
    openAndTakeRequest();
    QElapsedTimer clock;
    clock.start();
    session->stop();
    EXPECT_EQ(failureOf(*running), QStringLiteral("none"));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(session->stopped());
    EXPECT_FALSE(session->connected());
    EXPECT_TRUE(phoneLeft());
}
