// The sync session over real TLS on loopback: the computer's side served on
// one end, the phone played on the other with its own data steps, each
// machine with its own database file; paged transfers broken off and
// resumed; the guarded transaction's refusals and its all-or-nothing step.
#include "lan_test_support.h"
#include "sync/lan_identity.h"
#include "sync/phone_steps.h"
#include "sync/sync_session.h"
#include "sync_data_fixtures.h"
#include "sync_pair_harness.h"
#include "test_support.h"
#include "tls_pair.h"
#include "wire_test_support.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace dx;
using namespace dx::sync;

namespace {

// Plays both ends of the sync protocol in one process and checks messages, exceptions and database
// contents. The tests climb in three layers: guardedTransaction on one file, then sendBody and
// receive with a parts store over a TLS pair, then serve() with a whole session of opening,
// exchange and acknowledgement. A test starts one end as a task, plays the other end by hand, and
// then awaits the task, whose result or exception tells how that end finished. Connections are
// dropped and made anew while the database files stay, which is how resuming is shown.
const QString kPair = QString(43, u'p');
// Together with kPair this is what the endpoint's link accepts: ServeTest gets "ready" with both,
// and "denied" when the token is another one.
const QString kToken = QString(43, u't');

// Opens a connection of its own, so callers close their Database first and the dump shows what has
// reached the file.
QString dump(const QString& path) {
    auto c = db::Connection::open(path);
    return test::dumpFile(*c);
}

// Reads a single message as it came, which lets a test see and answer "start", "part" and "stored"
// itself.
Json next(SyncConnection& c, int seconds = 10) {
    auto reading = c.nextMessage(seconds);
    return test::awaitTask(reading);
}
// Goes through receive(), which answers the start and the parts of a paged transfer on its own and
// gives back the message with its body whole.
Json receiveOn(SyncConnection& c, int seconds = 10) {
    auto reading = receive(c, seconds);
    return test::awaitTask(reading);
}

// A request body with that many rows in "delta".
Json requestWith(int rows, qint64 revision = 4) {
    // Numbering from 100000 keeps the keys equally long, so their text order is also their number
    // order: "a100000", "a100001" and so on.
    Json delta = Json::object();
    for (int i = 0; i < rows; ++i)
        delta['a' + std::to_string(100000 + i)] =
            Json{{"project_id", "p1"}, {"work_date", "2025-03-01"}, {"morning", i % 2}};
    return Json{{"revision", revision},     {"chunkIndex", revision + 1}, {"delta", delta},
                {"sites", Json::array()},   {"remaining", Json::array()}, {"skip", Json::array()},
                {"choices", Json::object()}};
}

} // namespace

// ---- Guarded transaction ----

class GuardedTransactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The worker's name "Lan" is the marker of these tests: actions overwrite it, and finding
        // it again shows that the write was rolled back.
        test::preparePairedFile(file.path(), kPair, [](test::PairedFile& f) { f.worker(f.site("Nhà A"), "Lan"); });
        database = std::make_unique<db::Database>(file.path());
    }
    // An exception thrown by the guard or by the action comes out of awaitTask, so tests can
    // expect it around this call.
    template <class F>
    auto guarded(const ExchangeHandler& handler, F action) {
        auto task = guardedTransaction(handler, std::move(action));
        return test::awaitTask(task);
    }
    // Only BusyError counts as a refusal. Any other exception passes through and fails the test,
    // so an unrelated error is not mistaken for a refusal.
    bool busy(const ExchangeHandler& handler) {
        try {
            guarded(handler, [](db::Connection& c, const SyncStatus&) {
                c.execute("UPDATE workers SET full_name='Đổi'");
                return 1;
            });
            return false;
        } catch (const BusyError&) {
            return true;
        }
    }
    test::TempDatabase file;
    std::unique_ptr<db::Database> database;
};

TEST_F(GuardedTransactionTest, RunsTheActionWithTheStatusAndCommits) {
    // The stop test given here is never true, and the action's return value becomes the result of
    // the guarded call.
    const auto handler = makeHandler(
        *database, kPair, [] { return false; }, false);
    const qint64 revision = guarded(handler, [](db::Connection& c, const SyncStatus& status) {
        c.execute("UPDATE workers SET full_name='Hoa'");
        return status.revision;
    });
    EXPECT_EQ(revision, 0);
    EXPECT_EQ(test::await(database->query("SELECT full_name FROM workers")).front().at(0).toString(), "Hoa");
}

TEST_F(GuardedTransactionTest, RefusesAsBusyAndLeavesTheFileAsItWas) {
    bool stop = false;
    const QString before = [&] {
        database->close();
        return dump(file.path());
    }();
    database = std::make_unique<db::Database>(file.path());
    // The handler is kept as a function and built when its case runs. The first case sets stop
    // inside it, so the flag goes up in its own turn.
    struct Case {
        const char* name;
        std::function<ExchangeHandler()> handler;
        QString linkUpdate;
    };
    // Each case gives the guard one reason to refuse. The foreground record must carry the pid of
    // this very process to count, and the handler must be made with true as its last argument. An
    // empty stop function means that nothing asks to stop.
    const Case cases[] = {
        {"stop test says stop",
         [&] {
             stop = true;
             return makeHandler(
                 *database, kPair, [&] { return stop; }, false);
         },
         {}},
        {"another pair", [&] { return makeHandler(*database, QString(43, u'q'), {}, false); }, {}},
        {"link paused", [&] { return makeHandler(*database, kPair, {}, false); }, "UPDATE dx_link SET enabled=0"},
        {"phone program in the foreground", [&] { return makeHandler(*database, kPair, {}, true); },
         QStringLiteral("INSERT INTO dx_buffer VALUES('foreground','{\"pid\":%1}')")
             .arg(QCoreApplication::applicationPid())},
    };
    for (const Case& c : cases) {
        if (!c.linkUpdate.isEmpty())
            test::await(database->execute(c.linkUpdate));
        EXPECT_TRUE(busy(c.handler())) << c.name;
        // Takes back whatever the case changed, so the next one is refused for its own reason and
        // not for one left over.
        stop = false;
        test::await(database->execute("UPDATE dx_link SET enabled=1"));
        test::await(database->execute("DELETE FROM dx_buffer WHERE name='foreground'"));
    }
    // A foreground record of another process does not hold the step.
    test::await(database->execute(QStringLiteral("INSERT INTO dx_buffer VALUES('foreground','{\"pid\":%1}')")
                                      .arg(QCoreApplication::applicationPid() + 1)));
    EXPECT_FALSE(busy(makeHandler(*database, kPair, {}, true)));
}

TEST_F(GuardedTransactionTest, AStopDuringTheStepRollsItBack) {
    bool stop = false;
    const auto handler = makeHandler(
        *database, kPair, [&] { return stop; }, false);
    // The stop test still says false when the step begins and true once the action has run. The
    // guard thus has to ask again after the action and before the commit; asking only at the start
    // would let the update through.
    EXPECT_THROW(guarded(handler,
                         [&](db::Connection& c, const SyncStatus&) {
                             c.execute("UPDATE workers SET full_name='Đổi'");
                             stop = true; // the controller got blocked meanwhile
                             return 0;
                         }),
                 BusyError);
    EXPECT_EQ(test::await(database->query("SELECT full_name FROM workers")).front().at(0).toString(), "Lan");
}

TEST_F(GuardedTransactionTest, AStepFailingAtAnyStatementLeavesTheFileUnchanged) {
    database->close();
    const QString before = dump(file.path());
    // A phone's request with new rows, exchanged: fail at each statement in turn.
    test::TempDatabase phoneFile;
    Json request;
    {
        test::PairedFile phone(phoneFile.path());
        phone.c->execute("UPDATE dx_link SET pair=?", {kPair});
        const qint64 site = phone.site("Nhà B");
        phone.markDays(site, phone.worker(site, "Lan"), 5);
        request = phone.c->transaction([&] { return buildRequest(*phone.c, readStatus(*phone.c), {}, {}); });
    }
    // One site, one worker and five marks make the seven rows.
    ASSERT_GE(request["delta"].size(), 7u);
    // Each round fails one statement later than the last. As a failed round must leave the file
    // unchanged, all rounds start from the same state; the loop ends at the first number that is
    // higher than the statements the step runs.
    for (int failAt = 1;; ++failAt) {
        database = std::make_unique<db::Database>(file.path());
        int seen = 0;
        test::await(database->run([&](db::Connection& c) {
            // Called after a statement has run, so its write is already in the open transaction
            // when the exception comes, and only a rollback can take it out again.
            c.setAfterStatement([&](const QString&) {
                if (++seen == failAt)
                    throw std::runtime_error("injected");
            });
        }));
        const auto handler = makeHandler(*database, kPair, {}, false);
        bool failed = false;
        // Only the injected error lets the loop go on. With any other exception failed stays
        // false, and the comparison below then reports an unchanged file as an error.
        try {
            guarded(handler, [request](db::Connection& c, const SyncStatus& status) {
                return exchange(c, request, status, StepContext{kPair});
            });
        } catch (const std::runtime_error& e) {
            failed = std::string(e.what()) == "injected";
        } catch (...) {
        }
        // The hook refers to the counter of this round by reference, so it is removed before the
        // round ends. It also must not fail statements that are not part of the step.
        test::await(database->run([](db::Connection& c) { c.setAfterStatement({}); }));
        database->close();
        if (!failed) {
            // Shows that the rounds 1, 2 and 3 did fail, so the loop did not pass by never
            // reaching a statement.
            EXPECT_GT(failAt, 3);
            EXPECT_NE(dump(file.path()), before); // the step ran to its end
            break;
        }
        ASSERT_EQ(dump(file.path()), before) << "failing at statement " << failAt;
    }
}

// ---- Parts store and paged transfers ----

class PagedTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        test::preparePairedFile(file.path(), kPair);
        database = std::make_unique<db::Database>(file.path());
    }
    // Both ends are made ready and the computer gets its parts store before any body is sent. The
    // store object is new each time, but its rows live in the file; a transfer can therefore go on
    // over a later connection. Call it again only after resetting both ends.
    void connect() {
        tls.connect();
        tls.phone->setReady();
        tls.computer->setReady();
        tls.computer->attachPartsStore(std::make_shared<PartsStore>(*database, kPair));
    }
    // Counts part 0, the skeleton, like any other part.
    qint64 storedParts() {
        return test::await(database->query("SELECT count(*) FROM dx_incoming")).front().at(0).toLongLong();
    }

    test::TempDatabase file;
    std::unique_ptr<db::Database> database;
    test::TlsPair tls;
};

TEST_F(PagedTransfer, SplitsAtTheLimitsAndEmptyMembersGiveNoPage) {
    // 500 rows still travel whole. With 501 there is a skeleton page, a page of 500 and a page of
    // 1; the empty "sites", "remaining" and other members stay in the skeleton.
    EXPECT_EQ(splitBody(requestWith(500)).size(), 1u);
    const auto pages = splitBody(requestWith(501));
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[1]["delta"].size(), 500u);
    EXPECT_EQ(pages[2]["delta"].size(), 1u);

    // The sender's side played by hand: "start" says "count" 3, page 0 goes
    // again as part 0, and each "stored" names the part just sent.
    connect();
    const Json body = requestWith(501);
    // The task is already running when sendBody returns, so sendingBody() is true before anything
    // is awaited.
    auto sending = sendBody(*tls.phone, QStringLiteral("exchange"), body);
    EXPECT_TRUE(tls.phone->sendingBody());
    const Json start = next(*tls.computer);
    EXPECT_EQ(start["op"], "start");
    EXPECT_EQ(start["count"], 3);
    EXPECT_EQ(start["kind"], "exchange");
    EXPECT_EQ(start["body"], pages[0]);
    const Json transfer = start["transfer"];
    const auto stored = [&](int index) {
        tls.computer->send(Json{{"op", "stored"}, {"transfer", transfer}, {"revision", 4}, {"chunkIndex", index}});
    };
    // As the answer to a start, -1 says that no part is stored yet, so the sender begins with part
    // 0.
    stored(-1);
    for (int k = 0; k < 3; ++k) {
        const Json part = next(*tls.computer);
        EXPECT_EQ(part, (Json{{"op", "part"}, {"transfer", transfer}, {"chunkIndex", k}, {"body", pages[k]}}));
        stored(k);
    }
    test::awaitTask(sending);
    EXPECT_FALSE(tls.phone->sendingBody());

    // A later "stored" that names another index than the part just sent fails the sender.
    auto skipping = sendBody(*tls.phone, QStringLiteral("exchange"), body);
    next(*tls.computer);
    // As the answer to a start, 0 is in order: part 0 is stored already and the sender goes on
    // with part 1. The same index is wrong once part 1 has been sent.
    stored(0);
    next(*tls.computer); // part 1
    stored(0);
    test::expectSyncDataError([&] { test::awaitTask(skipping); });
    EXPECT_FALSE(tls.phone->sendingBody());
}

TEST_F(PagedTransfer, SevenPartsBrokenOffAfterThreeResumeAfterThem) {
    const Json body = requestWith(3000); // skeleton + 6 pages of 500
    const auto pages = splitBody(body);
    ASSERT_EQ(pages.size(), 7u);
    // The transfer id is the digest of the kind, the revision and the digest of each page. It is
    // built here as the sender builds it, since the third attempt can only pick up the stored
    // parts if both ids are equal.
    Json list = Json::array({"exchange", 4});
    for (const auto& p : pages)
        list.push_back(jsonDigest(p).toStdString());
    const std::string transfer = jsonDigest(list).toStdString();
    const Json start{{"op", "start"}, {"kind", "exchange"}, {"body", pages[0]}, {"count", 7}, {"transfer", transfer}};

    // First attempt: parts 0 to 2 stored, then the phone's connection drops.
    connect();
    auto receiving = receive(*tls.computer, 10);
    tls.phone->send(start);
    EXPECT_EQ(next(*tls.phone)["chunkIndex"], -1);
    for (int k = 0; k < 3; ++k) {
        tls.phone->send(Json{{"op", "part"}, {"transfer", transfer}, {"chunkIndex", k}, {"body", pages[k]}});
        const Json stored = next(*tls.phone);
        EXPECT_EQ(stored, (Json{{"op", "stored"}, {"transfer", transfer}, {"revision", 4}, {"chunkIndex", k}}));
    }
    // The receiver's task fails with the connection, but the three parts that were answered as
    // stored remain in the file.
    tls.phone.reset();
    EXPECT_THROW(test::awaitTask(receiving), SocketError);
    EXPECT_EQ(storedParts(), 3);

    // Second attempt: the same start is answered with the last stored index.
    tls.computer.reset();
    connect();
    auto resuming = receive(*tls.computer, 10);
    tls.phone->send(start);
    // The answer names the highest stored index, not a count: with parts 0, 1 and 2 stored it is
    // 2.
    EXPECT_EQ(next(*tls.phone)["chunkIndex"], 2);
    // A part out of order breaks the transfer off; the stored parts stay.
    tls.phone->send(Json{{"op", "part"}, {"transfer", transfer}, {"chunkIndex", 4}, {"body", pages[4]}});
    test::expectSyncDataError([&] { test::awaitTask(resuming); });
    EXPECT_EQ(storedParts(), 3);

    // Third attempt, the real sender: it goes on with part 3 and the body arrives whole.
    tls.phone.reset();
    tls.computer.reset();
    connect();
    auto sending = sendBody(*tls.phone, QStringLiteral("exchange"), body);
    EXPECT_EQ(receiveOn(*tls.computer), (Json{{"op", "exchange"}, {"body", body}}));
    test::awaitTask(sending);
    // The parts of a finished transfer are not removed at its end; they stay until another
    // transfer starts, as the next step shows.
    EXPECT_EQ(storedParts(), 7);

    // Another transfer's start drops the stored parts first.
    tls.phone.reset();
    tls.computer.reset();
    connect();
    auto other = receive(*tls.computer, 10);
    Json otherStart = start;
    // The length is right for a transfer id, so the start is accepted and differs from the stored
    // transfer only by its id.
    otherStart["transfer"] = std::string(64, 'a');
    tls.phone->send(otherStart);
    EXPECT_EQ(next(*tls.phone)["chunkIndex"], -1);
    EXPECT_EQ(storedParts(), 0);
    tls.phone.reset();
    EXPECT_THROW(test::awaitTask(other), SocketError);
}

TEST_F(PagedTransfer, MalformedStartsAndPartsEndTheTransfer) {
    const Json skeleton = splitBody(requestWith(600))[0];
    const std::string transfer(64, 'b');
    // Cases without a part must be refused on the start itself. The other two send a proper start,
    // are answered with "stored", and must fail on the part that follows.
    struct Case {
        const char* name;
        Json start;
        std::optional<Json> part;
    };
    const Json good{{"op", "start"}, {"kind", "exchange"}, {"body", skeleton}, {"count", 2}, {"transfer", transfer}};
    // Changes one member of a copy of the good start, so that each case has a single thing wrong
    // with it.
    auto with = [&](const char* key, Json value) {
        Json s = good;
        s[key] = std::move(value);
        return s;
    };
    // One entry above the 500 that splitBody puts on a page.
    Json wide = Json::object();
    for (int i = 0; i < 501; ++i)
        wide['a' + std::to_string(i)] = 1;
    const Case cases[] = {
        {"count 0", with("count", 0), {}},
        {"count 10001", with("count", 10001), {}},
        {"transfer of 63", with("transfer", std::string(63, 'b')), {}},
        {"kind other", with("kind", "ack"), {}},
        {"no revision", with("body", Json::object()), {}},
        {"part of 501 entries", good,
         Json{{"op", "part"}, {"transfer", transfer}, {"chunkIndex", 0}, {"body", {{"delta", wide}}}}},
        {"part of another transfer", good,
         Json{{"op", "part"}, {"transfer", std::string(64, 'c')}, {"chunkIndex", 0}, {"body", skeleton}}},
    };
    for (const Case& c : cases) {
        connect();
        auto receiving = receive(*tls.computer, 10);
        tls.phone->send(c.start);
        if (c.part) {
            next(*tls.phone); // stored -1
            tls.phone->send(*c.part);
        }
        test::expectSyncDataError([&] { test::awaitTask(receiving); });
        // An error ends the transfer for good on its connection, so each case gets a new pair of
        // ends.
        tls.phone.reset();
        tls.computer.reset();
    }
}

TEST_F(PagedTransfer, StoringAPartAfterTheLinkWasPausedChangesNothing) {
    auto store = std::make_shared<PartsStore>(*database, kPair);
    // The first call shows that the store works while the link is enabled. The second uses the
    // same transfer and the next index, so the paused link is the only thing that changed.
    auto storing = store->store(0, QString(64, u'a'), "{}");
    test::awaitTask(storing);
    test::await(database->execute("UPDATE dx_link SET enabled=0"));
    test::expectSyncDataError([&] {
        auto again = store->store(1, QString(64, u'a'), "{}");
        test::awaitTask(again);
    });
    EXPECT_EQ(storedParts(), 1);
}

TEST_F(PagedTransfer, ABodyWhoseBytesDoNotLeaveInTimeFailsTheSender) {
    // About 16 MB of text that gzip cannot shrink much, to a peer that reads
    // nothing: more than the network's buffers hold.
    std::mt19937_64 random(7);
    // Each character carries 4 random bits in 8, so compression can at best halve the text, to
    // about 8 MB. The fixed seed gives the same text on each run.
    std::string noise(16 * 1024 * 1024, '0');
    for (char& c : noise)
        c = "0123456789abcdef"[random() & 15];
    Json body = requestWith(0);
    body["delta"]["n"] = std::move(noise);
    connect();
    SessionLimits limits;
    // One second for the flush against 30 seconds for the test's own wait: the sender's limit runs
    // out first.
    limits.flushSeconds = 1;
    auto sending = sendBody(*tls.phone, QStringLiteral("exchange"), std::move(body), limits);
    EXPECT_THROW(test::awaitTask(sending, 30000), TimeoutError);
    EXPECT_FALSE(tls.phone->sendingBody());
}

// ---- The computer's side of a session ----

namespace {

// The op is a parameter so that an unknown one can be sent with a pair and token that are
// otherwise right.
Json opening(const char* op, int version, const QString& pair, const QString& token) {
    return Json{{"op", op},
                {"v", version},
                {"caps", capabilities()},
                {"pair", pair.toStdString()},
                {"token", token.toStdString()}};
}

// Does for a bare connection what SyncPair::sharedRows does for a PairedFile. Rows are gathered by
// uid because local ids may differ between the two files.
RowMap sharedRowsOf(db::Connection& c) {
    RowMap all;
    for (const auto& site : c.query("SELECT uid FROM dx_scope ORDER BY uid"))
        for (const auto& k : db::kKinds)
            siteRows(c, k.letter, site.at(0).toString()).forEach([&](const std::string& uid, const Json& row) {
                all.set(uid, row);
            });
    return all;
}

} // namespace

class ServeTest : public ::testing::Test {
protected:
    // The files start with nothing in common: 700 marks on the computer and 300 on the phone. The
    // 700 alone are above the 500 rows of a page, which makes a paged reply necessary.
    void SetUp() override {
        test::preparePairedFile(computerFile.path(), kPair, [](test::PairedFile& f) {
            const qint64 site = f.site("Nhà A");
            f.markDays(site, f.worker(site, "Hùng"), 700);
        });
        test::preparePairedFile(phoneFile.path(), kPair, [](test::PairedFile& f) {
            const qint64 site = f.site("Nhà B");
            f.markDays(site, f.worker(site, "Lan"), 300);
        });
        computer = std::make_unique<db::Database>(computerFile.path());
        phoneDb = std::make_unique<db::Database>(phoneFile.path());
        // The hooks count into the fixture and read its blocked flag when called, so a test can
        // block or free the controller in the middle of a session.
        LanEndpointHooks hooks;
        hooks.versionMismatch = [this] { ++mismatches; };
        hooks.statusChanged = [this] { ++changes; };
        hooks.isBlocked = [this] { return blocked; };
        endpoint = std::make_unique<LanEndpoint>(NetworkChoice{"Wi-Fi", "192.168.1.5"}, test::testIdentity(),
                                                 test::testLink("192.168.1.5", "Wi-Fi"), hooks, SessionRunner{});
    }
    // Replaces the connection and then the serving task. The task of the session before must have
    // ended by then, because it works on the connection that is reset here.
    void startServing(SessionLimits limits = {}) {
        tls.phone.reset();
        tls.computer.reset();
        tls.connect();
        serving.emplace(serve(computer.get(), *endpoint, *tls.computer, limits));
    }
    // Opens a ready session whose waits are those limits.
    void startSession(SessionLimits limits) {
        startServing(limits);
        // A failed ASSERT only leaves this helper, not the test that called it. Callers therefore
        // check HasFatalFailure() before they go on.
        ASSERT_EQ(ask(opening("sync", 2, kPair, kToken))["op"], "ready");
        tls.phone->setReady();
        // The phone needs a store as well, since a reply can come to it as a paged transfer.
        tls.phone->attachPartsStore(std::make_shared<PartsStore>(*phoneDb, kPair));
    }
    // Waits for the session's end; how long it took from now.
    qint64 msUntilTheSessionEnds() {
        QElapsedTimer clock;
        clock.start();
        EXPECT_THROW(test::awaitTask(*serving, 30000), TimeoutError);
        return clock.elapsed();
    }
    qint64 computerCount(const QString& sql) { return test::await(computer->query(sql)).front().at(0).toLongLong(); }
    // The answer to one opening message, and the session's end.
    Json answerTo(const Json& message) {
        // After a refused opening serve() ends without an exception, so the task is simply awaited
        // here.
        startServing();
        tls.phone->send(message);
        const Json answer = next(*tls.phone);
        test::awaitTask(*serving);
        return answer;
    }
    Json ask(const Json& message) {
        tls.phone->send(message);
        return next(*tls.phone);
    }
    // Runs the step in one transaction of the phone's database, so a step that throws leaves no
    // half-written data.
    template <class F>
    auto onPhone(F step) {
        return test::await(phoneDb->transaction(std::move(step)));
    }

    // Members are destroyed from last to first: the serving task goes before the connection, the
    // endpoint and the databases it works with, and the files go last.
    test::TempDatabase computerFile, phoneFile;
    std::unique_ptr<db::Database> computer, phoneDb;
    std::unique_ptr<LanEndpoint> endpoint;
    test::TlsPair tls;
    std::optional<QCoro::Task<void>> serving;
    int mismatches = 0, changes = 0;
    bool blocked = false;
};

TEST_F(ServeTest, RefusedOpeningsGetVersionOrDenied) {
    // The version number is right, but without the pages capability the phone is answered the same
    // way as one with an old version.
    Json noPages = opening("sync", 2, kPair, kToken);
    noPages["caps"] = Json::array({"gzip"});
    Json join{{"op", "join"},
              {"v", 2},
              {"caps", capabilities()},
              {"ticket", std::string(43, 'k')},
              {"pair", std::string(43, 'n')},
              {"token", std::string(43, 'm')},
              {"projects", 1}};
    struct Case {
        const char* name;
        Json message;
        const char* answer;
        int mismatches;
    };
    // A mismatch is counted only for the known pair. A stranger with version 1 gets the same
    // "version" answer but leaves the counter at 0.
    const Case cases[] = {
        {"v 1 from the paired phone", opening("sync", 1, kPair, kToken), "version", 1},
        {"v 1 from a stranger", opening("sync", 1, QString(43, u'x'), kToken), "version", 0},
        {"no pages capability", noPages, "version", 1},
        {"right pair, wrong token", opening("sync", 2, kPair, QString(43, u'w')), "denied", 0},
        {"join while paired", join, "denied", 0},
        {"unknown op", opening("hello", 2, kPair, kToken), "denied", 0},
    };
    for (const Case& c : cases) {
        mismatches = 0;
        const Json answer = answerTo(c.message);
        EXPECT_EQ(answer["op"], c.answer) << c.name;
        if (answer["op"] == "version")
            EXPECT_EQ(answer, (Json{{"op", "version"}, {"v", 2}, {"caps", capabilities()}})) << c.name;
        else
            EXPECT_EQ(answer, (Json{{"op", "denied"}})) << c.name;
        EXPECT_EQ(mismatches, c.mismatches) << c.name;
        EXPECT_FALSE(endpoint->hasSessions()) << c.name;
    }
}

TEST_F(ServeTest, ASessionSyncsBothFilesToTheSameRowsAndGoesOnAfterRefusals) {
    startServing();
    EXPECT_EQ(ask(opening("sync", 2, kPair, kToken)), (Json{{"op", "ready"}, {"v", 2}, {"caps", capabilities()}}));
    tls.phone->setReady();
    tls.phone->attachPartsStore(std::make_shared<PartsStore>(*phoneDb, kPair));
    // The phone can read "ready" before the endpoint lists the session, so the test waits for it;
    // wakeAll would otherwise have nobody to tell.
    ASSERT_TRUE(test::waitUntil([&] { return endpoint->hasSessions(); }));
    EXPECT_GE(changes, 1);
    // The computer's data changed: every ready session hears "wake".
    wakeAll(*endpoint);
    EXPECT_EQ(next(*tls.phone), (Json{{"op", "wake"}}));

    // The phone's session: exchange, apply, acknowledge, while the reply asks for more.
    std::optional<QString> focus;
    std::set<QString> held;
    int exchanges = 0;
    size_t largestReply = 0;
    for (bool more = true; more; ++exchanges) {
        // Bounds the loop, so two sides that never come to an end fail the test and do not hang
        // it.
        ASSERT_LT(exchanges, 30);
        const Json request = onPhone([&](db::Connection& c) { return buildRequest(c, readStatus(c), focus, held); });
        auto sending = sendBody(*tls.phone, QStringLiteral("exchange"), request);
        test::awaitTask(sending);
        const Json reply = receiveOn(*tls.phone);
        ASSERT_EQ(reply["op"], "reply");
        const Json& body = reply["body"];
        largestReply = std::max(largestReply, body.value("agreed", Json::object()).size() +
                                                  body.value("received", Json::object()).size());
        // A focus reply has nothing to apply. The continue still counts the exchange and leaves
        // more true, so the next request goes out with this focus.
        if (body.contains("focus")) {
            focus = toQString(body["focus"]);
            continue;
        }
        focus.reset();
        const auto applied =
            onPhone([&](db::Connection& c) { return applyReply(c, readStatus(c), body, StepContext{kPair}); });
        held.clear();
        for (const auto& site : body.value("held", Json::array()))
            held.insert(toQString(site));
        // The acknowledgement goes out only after the phone's transaction has returned, and names
        // the revision it applied. Sent earlier, it could confirm rows that the phone then fails
        // to store.
        if (applied) {
            EXPECT_EQ(ask(Json{{"op", "ack"}, {"revision", *applied}, {"chunkIndex", body["chunkIndex"]}}),
                      (Json{{"op", "done"}}));
        }
        // A reply with "agreed" that was not applied ends the loop even if it asks for more, since
        // the phone has made no progress with it.
        more = body.value("more", false) && (applied || !body.contains("agreed"));
    }
    EXPECT_GE(exchanges, 1);
    EXPECT_GT(largestReply, 500u); // at least one reply travelled as a paged transfer

    // Refused messages are answered and the session goes on.
    EXPECT_EQ(ask(Json{{"op", "wake"}}), (Json{{"op", "wake"}}));
    EXPECT_EQ(ask(Json{{"op", "ack"}, {"revision", 3}, {"chunkIndex", 4}}), (Json{{"op", "invalid"}}));
    EXPECT_EQ(ask(Json{{"op", "exchange"}, {"body", "text"}}), (Json{{"op", "invalid"}}));
    EXPECT_EQ(ask(Json{{"op", "what"}}), (Json{{"op", "invalid"}}));
    EXPECT_EQ(ask(Json{{"op", "wake"}}), (Json{{"op", "wake"}}));
    EXPECT_TRUE(endpoint->hasSessions());

    // The phone leaves: the session ends.
    tls.phone.reset();
    EXPECT_THROW(test::awaitTask(*serving), SocketError);

    computer->close();
    phoneDb->close();
    auto c = db::Connection::open(computerFile.path());
    auto p = db::Connection::open(phoneFile.path());
    // Compares content by uid, so the rows must be equal on both sides whatever ids they have
    // locally.
    EXPECT_EQ(serialise(sharedRowsOf(*c).toJson()), serialise(sharedRowsOf(*p).toJson()));
    // The 700 marks of the computer and the 300 of the phone; a higher number would mean that rows
    // were taken in twice.
    EXPECT_EQ(p->scalar("SELECT count(*) FROM attendance_logs").toLongLong(), 1000);
    EXPECT_EQ(c->scalar("SELECT count(*) FROM attendance_logs").toLongLong(), 1000);
    EXPECT_EQ(c->scalar("SELECT count(*) FROM workers WHERE full_name='Lan'").toLongLong(), 1);
    EXPECT_EQ(c->scalar("SELECT awaiting_ack FROM dx_link").toLongLong(), 0);
    EXPECT_FALSE(c->scalar("SELECT last_ok FROM dx_link").isNull());
}

TEST_F(ServeTest, AnExchangeWhileTheControllerIsBlockedIsBusy) {
    startServing();
    ask(opening("sync", 2, kPair, kToken));
    tls.phone->setReady();
    blocked = true;
    EXPECT_EQ(ask(Json{{"op", "exchange"}, {"body", requestWith(0, 0)}}), (Json{{"op", "busy"}}));
    // The refused exchange has not moved the revision, so the same request with revision 0 is
    // still right when it is sent again below.
    EXPECT_EQ(test::await(computer->query("SELECT revision FROM dx_link")).front().at(0).toLongLong(), 0);
    blocked = false;
    const Json reply = ask(Json{{"op", "exchange"}, {"body", requestWith(0, 0)}});
    EXPECT_EQ(reply["op"], "reply");
    tls.phone.reset();
    EXPECT_ANY_THROW(test::awaitTask(*serving));
}

TEST_F(ServeTest, AClosedEndpointDeniesEvenItsPairedPhone) {
    // The pair and token are those that open a session elsewhere in this fixture, so the closed
    // endpoint is the only cause of the refusal.
    endpoint->close();
    EXPECT_EQ(answerTo(opening("sync", 2, kPair, kToken)), (Json{{"op", "denied"}}));
    EXPECT_FALSE(endpoint->hasSessions());
}

TEST_F(ServeTest, AReadySessionEndsWhenNoMessageComesWithinItsWait) {
    SessionLimits limits;
    limits.messageSeconds = 2;
    startSession(limits);
    ASSERT_FALSE(HasFatalFailure());
    // The wait is for each message: two pauses longer together than one wait
    // keep the session going.
    for (int i = 0; i < 2; ++i) {
        // Each pause of 1200 ms is within the wait of 2000 ms, but both together make 2400 ms. A
        // wait counted from the start of the session would run out here.
        test::settle(1200);
        EXPECT_EQ(ask(Json{{"op", "wake"}}), (Json{{"op", "wake"}}));
    }
    // The clock starts a little after the last answer, when part of the 2000 ms may be gone
    // already; the lower bound of 1500 ms leaves room for that.
    EXPECT_GE(msUntilTheSessionEnds(), 1500);
}

TEST_F(ServeTest, APagedExchangeWhoseNextPartIsLateEndsTheSessionAndKeepsTheStoredParts) {
    SessionLimits limits;
    // The same limit that ends an idle session also holds for the wait between the parts of a
    // transfer.
    limits.messageSeconds = 1;
    startSession(limits);
    ASSERT_FALSE(HasFatalFailure());
    // 501 rows give three pages, so after part 0 the computer still expects two more.
    const auto pages = splitBody(requestWith(501, 0));
    Json list = Json::array({"exchange", 0});
    for (const auto& p : pages)
        list.push_back(jsonDigest(p).toStdString());
    const std::string transfer = jsonDigest(list).toStdString();
    EXPECT_EQ(ask(Json{{"op", "start"},
                       {"kind", "exchange"},
                       {"body", pages[0]},
                       {"count", 3},
                       {"transfer", transfer}})["chunkIndex"],
              -1);
    EXPECT_EQ(ask(Json{{"op", "part"}, {"transfer", transfer}, {"chunkIndex", 0}, {"body", pages[0]}})["chunkIndex"],
              0);
    // Part 1 never comes.
    EXPECT_GE(msUntilTheSessionEnds(), 700);
    EXPECT_EQ(computerCount("SELECT count(*) FROM dx_incoming"), 1);
    // Revision 0 shows that the exchange was not run: a body that is only partly there is kept,
    // not used.
    EXPECT_EQ(computerCount("SELECT revision FROM dx_link"), 0);
}

TEST_F(ServeTest, AReplyWhosePartsAreNotAcknowledgedInTimeEndsTheSessionAndCanBeAskedAgain) {
    SessionLimits limits;
    // This limit is for the sender of a paged body: how long it waits for the other end to answer
    // "stored".
    limits.storedSeconds = 1;
    startSession(limits);
    ASSERT_FALSE(HasFatalFailure());
    // The phone's whole site and the computer's own rows make a reply above the split limits.
    const Json request = onPhone([](db::Connection& c) { return buildRequest(c, readStatus(c), {}, {}); });
    auto sending = sendBody(*tls.phone, QStringLiteral("exchange"), request);
    test::awaitTask(sending);
    const Json start = next(*tls.phone);
    ASSERT_EQ(start["op"], "start");
    EXPECT_EQ(start["kind"], "reply");
    // The phone never answers "stored".
    EXPECT_GE(msUntilTheSessionEnds(), 700);
    // The step itself stands: the next session gets the same reply again.
    EXPECT_EQ(computerCount("SELECT revision FROM dx_link"), 1);
    EXPECT_EQ(computerCount("SELECT awaiting_ack FROM dx_link"), 1);
    // Default limits this time, and receiveOn below answers the parts, so the reply can arrive
    // whole.
    startSession({});
    ASSERT_FALSE(HasFatalFailure());
    auto again = sendBody(*tls.phone, QStringLiteral("exchange"), request);
    test::awaitTask(again);
    const Json repeated = receiveOn(*tls.phone);
    ASSERT_EQ(repeated["op"], "reply");
    EXPECT_EQ(repeated["body"]["revision"], 1);
    EXPECT_EQ(repeated["body"]["more"], true);
    // The repeated request gets the reply of revision 1 and the counter does not go to 2: a lost
    // reply is sent again without making a new step.
    EXPECT_EQ(computerCount("SELECT revision FROM dx_link"), 1);
    tls.phone.reset();
    EXPECT_ANY_THROW(test::awaitTask(*serving));
}
