// The phone's background task end to end, run inside the computer's network
// namespace by lan_netns_test: the computer's endpoint serves its own
// database file here on 192.168.77.1; the phone's task program (phone_task)
// runs once per step in the phone's namespace on 192.168.77.2, over a data
// folder this test prepares (database file and secure store with the link).
#include "file_secure_store.h"
#include "lan_test_support.h"
#include "netns_phone.h"
#include "phone_folder.h"
#include "sync/lan_endpoint.h"
#include "sync/sync_session.h"
#include "sync_data_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace dx;
using namespace dx::sync;

namespace {

using test::kComputer;
const QString kPair = QString(43, u'p');
// Marks of one site whose changes travel as 7 parts: the skeleton, 5 pages of
// "delta" and one of "sites".
constexpr int kSevenPartMarks = 2500;

class PhoneTaskRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::inNamespaces())
            GTEST_SKIP() << "runs only inside the namespaces that lan_netns_test makes";
        ASSERT_TRUE(folder.isValid());
        computerPath = QDir(computerFolder.path()).filePath(QStringLiteral("dorvanex.db"));
        phonePath = folder.databasePath();
    }
    void TearDown() override {
        if (endpoint)
            endpoint->close();
        endpoint.reset();
        if (computer)
            computer->close();
    }
    // The computer's side: its file, and its endpoint serving the paired phone.
    void startComputer() {
        computer = std::make_unique<db::Database>(computerPath);
        LanEndpointHooks hooks;
        hooks.statusChanged = [this] { ++statusChanges; };
        endpoint = std::make_unique<LanEndpoint>(NetworkChoice{"vethc", kComputer}, test::testIdentity(),
                                                 test::testLink(kComputer, "vethc"), hooks, sessionRunner(*computer));
        QObject::connect(endpoint.get(), &LanEndpoint::connectionReady, [this] { ++connections; });
        endpoint->start();
        ASSERT_TRUE(endpoint->isListening());
    }
    void storePhoneLink() { folder.storeLink(test::testLink(kComputer, "vethc")); }
    // One run of the task; its outcome.
    QString runTask() {
        return folder.runTask([&] { return !endpoint || (endpoint->pendingCount() == 0 && !endpoint->hasSessions()); });
    }

    test::PhoneFolder folder;
    QTemporaryDir computerFolder;
    QString computerPath, phonePath;
    std::unique_ptr<db::Database> computer;
    std::unique_ptr<LanEndpoint> endpoint;
    int statusChanges = 0;
    int connections = 0;
};

qint64 count(const QString& path, const QString& sql) {
    auto c = db::Connection::open(path);
    return c->scalar(sql).toLongLong();
}

void execute(const QString& path, const QString& sql) {
    auto c = db::Connection::open(path);
    c->execute(sql);
}

using BackgroundSync = PhoneTaskRun;
using NoWifi = PhoneTaskRun;

} // namespace

TEST_F(BackgroundSync, TwoFilesConvergeAndLaterEditsOnBothSidesMeet) {
    test::preparePairedFile(computerPath, kPair, [](test::PairedFile& f) {
        const qint64 site = f.site("Nhà A");
        f.markDays(site, f.worker(site, "Hùng"), 300);
    });
    test::preparePairedFile(phonePath, kPair, [](test::PairedFile& f) {
        const qint64 site = f.site("Nhà B");
        const qint64 worker = f.worker(site, "Lan");
        f.markDays(site, worker, 200);
        f.money(site, worker, "2024-01-05", "ADVANCE", 500000);
    });
    storePhoneLink();
    startComputer();

    EXPECT_EQ(runTask(), QStringLiteral("session ended"));
    EXPECT_EQ(connections, 1);
    EXPECT_EQ(count(phonePath, "SELECT count(*) FROM attendance_logs"), 500);
    EXPECT_EQ(count(computerPath, "SELECT count(*) FROM attendance_logs"), 500);
    EXPECT_EQ(count(computerPath, "SELECT count(*) FROM adjustments WHERE amount=500000"), 1);
    EXPECT_EQ(test::sharedRows(computerPath), test::sharedRows(phonePath));
    EXPECT_EQ(count(computerPath, "SELECT awaiting_ack FROM dx_link"), 0);
    EXPECT_EQ(count(phonePath, "SELECT count(*) FROM dx_queue"), 0);

    // Edits on both sides, then the next run.
    test::await(computer->execute("UPDATE workers SET full_name='Hùng Mới' WHERE full_name='Hùng'"));
    test::await(computer->execute("UPDATE attendance_logs SET evening=1 WHERE work_date='2024-01-02'"));
    execute(phonePath, "UPDATE workers SET phone='0901234567' WHERE full_name='Lan'");
    execute(phonePath, "DELETE FROM attendance_logs WHERE work_date='2024-01-03'");
    EXPECT_EQ(runTask(), QStringLiteral("session ended"));
    EXPECT_EQ(test::sharedRows(computerPath), test::sharedRows(phonePath));
    EXPECT_EQ(count(phonePath, "SELECT count(*) FROM workers WHERE full_name='Hùng Mới'"), 1);
    EXPECT_EQ(count(computerPath, "SELECT count(*) FROM workers WHERE phone='0901234567'"), 1);
    EXPECT_EQ(count(phonePath, "SELECT count(*) FROM attendance_logs WHERE evening=1"), 2);
    EXPECT_EQ(count(computerPath, "SELECT count(*) FROM attendance_logs WHERE work_date='2024-01-03'"), 0);
    EXPECT_EQ(count(computerPath, "SELECT count(*) FROM attendance_logs"), 498);

    // Nothing left: a third run changes nothing.
    const std::string before = test::sharedRows(phonePath);
    EXPECT_EQ(runTask(), QStringLiteral("session ended"));
    EXPECT_EQ(test::sharedRows(phonePath), before);
    EXPECT_EQ(test::sharedRows(computerPath), before);
}

TEST_F(BackgroundSync, AnExchangeOfSevenPartsBrokenOffAfterPartTwoResumesOnTheNextRun) {
    test::preparePairedFile(computerPath, kPair, [](test::PairedFile& f) {
        const qint64 site = f.site("Nhà kho");
        f.markDays(site, f.worker(site, "Hùng"), kSevenPartMarks);
    });
    test::preparePairedFile(phonePath, kPair);
    storePhoneLink();
    startComputer();
    EXPECT_EQ(runTask(), QStringLiteral("session ended"));
    ASSERT_EQ(count(phonePath, "SELECT count(*) FROM attendance_logs"), kSevenPartMarks);

    // Both sides change the site: the computer asks for the phone's changes of
    // it alone, which travel as 7 parts. The computer's file logs every part
    // it stores, and refuses to store part 3 once.
    execute(phonePath, "UPDATE attendance_logs SET evening=1");
    test::await(computer->execute("UPDATE workers SET phone='0912345678'"));
    execute(computerPath, "CREATE TABLE part_log(part INTEGER)");
    execute(computerPath, "CREATE TRIGGER log_parts AFTER INSERT ON dx_incoming BEGIN "
                          "INSERT INTO part_log VALUES(NEW.part); END");
    execute(computerPath, "CREATE TRIGGER break_off BEFORE INSERT ON dx_incoming WHEN NEW.part=3 BEGIN "
                          "SELECT RAISE(ABORT, 'broken off'); END");
    const auto partsLogged = [&] {
        auto c = db::Connection::open(computerPath);
        return c->scalar("SELECT group_concat(part) FROM (SELECT part FROM part_log ORDER BY rowid)")
            .toString()
            .toStdString();
    };

    const QString broken = runTask();
    EXPECT_TRUE(broken.startsWith(QStringLiteral("session failed"))) << broken.toStdString();
    EXPECT_EQ(partsLogged(), "0,1,2");
    EXPECT_EQ(count(computerPath, "SELECT count(*) FROM dx_incoming"), 3);
    EXPECT_EQ(count(computerPath, "SELECT count(*) FROM attendance_logs WHERE evening=1"), 0);
    execute(computerPath, "DROP TRIGGER break_off");

    // The next run's transfer goes on after the stored parts: 3 to 6, not 0 to 2 again.
    EXPECT_EQ(runTask(), QStringLiteral("session ended"));
    EXPECT_EQ(partsLogged(), "0,1,2,3,4,5,6");
    EXPECT_EQ(count(computerPath, "SELECT count(*) FROM dx_incoming"), 0);
    EXPECT_EQ(count(computerPath, "SELECT count(*) FROM attendance_logs WHERE evening=1"), kSevenPartMarks);
    EXPECT_EQ(count(phonePath, "SELECT count(*) FROM workers WHERE phone='0912345678'"), 1);
    EXPECT_EQ(test::sharedRows(computerPath), test::sharedRows(phonePath));
}

namespace {

// Set when the silent computer below has taken the phone's exchange.
bool exchangeTaken = false;

// A computer that opens the session and takes the phone's first exchange,
// then never answers (until the phone leaves, at most 60 s).
QCoro::Task<void> silentAfterReady(LanEndpoint& endpoint, SyncConnection& connection) {
    endpoint.addSession(&connection);
    auto opening = connection.nextMessage(10);
    co_await opening;
    connection.send(Json{{"op", "ready"}, {"v", kProtocolVersion}, {"caps", capabilities()}});
    connection.setReady();
    auto exchange = connection.nextMessage(10);
    const Json message = co_await exchange;
    exchangeTaken = message.value("op", std::string()) == "exchange";
    auto waiting = connection.nextMessage(60);
    co_await waiting;
}

} // namespace

TEST_F(BackgroundSync, TheSchedulersStopEndsASessionThatWaitsForAReply) {
    test::preparePairedFile(computerPath, kPair);
    test::preparePairedFile(phonePath, kPair, [](test::PairedFile& f) { f.worker(f.site("Nhà B"), "Lan"); });
    storePhoneLink();
    computer = std::make_unique<db::Database>(computerPath);
    endpoint = std::make_unique<LanEndpoint>(NetworkChoice{"vethc", kComputer}, test::testIdentity(),
                                             test::testLink(kComputer, "vethc"), LanEndpointHooks{}, silentAfterReady);
    endpoint->start();
    ASSERT_TRUE(endpoint->isListening());

    exchangeTaken = false;
    test::Phone phone({folder.path()}, "DX_PHONE_TASK");
    ASSERT_TRUE(test::waitUntil([&] { return exchangeTaken; }, 20000)) << phone.output().toStdString();
    QElapsedTimer clock;
    clock.start();
    phone.terminate();
    ASSERT_TRUE(phone.finish(10000)) << phone.output().toStdString();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(phone.output().contains(QStringLiteral("answer true"))) << phone.output().toStdString();
    EXPECT_EQ(phone.line(QStringLiteral("outcome "), 1000), QStringLiteral("outcome session ended"));
    // The computer's wait ends with the phone's connection.
    EXPECT_TRUE(test::waitUntil([&] { return !endpoint->hasSessions() && endpoint->pendingCount() == 0; }, 5000));
    EXPECT_EQ(count(phonePath, "SELECT count(*) FROM dx_queue"), 2);
}

TEST_F(NoWifi, OnAMobileDataInterfaceTheTaskDoesNothing) {
    test::preparePairedFile(computerPath, kPair, [](test::PairedFile& f) { f.worker(f.site("Nhà A"), "Hùng"); });
    test::preparePairedFile(phonePath, kPair, [](test::PairedFile& f) { f.worker(f.site("Nhà B"), "Lan"); });
    storePhoneLink();
    startComputer();
    const std::string phoneBefore = test::sharedRows(phonePath);
    const std::string computerBefore = test::sharedRows(computerPath);

    EXPECT_EQ(runTask(), QStringLiteral("no Wi-Fi-like network"));
    EXPECT_EQ(connections, 0);
    EXPECT_EQ(statusChanges, 0);
    EXPECT_EQ(test::sharedRows(phonePath), phoneBefore);
    EXPECT_EQ(test::sharedRows(computerPath), computerBefore);
    EXPECT_EQ(count(phonePath, "SELECT count(*) FROM dx_queue"), 2);
    EXPECT_EQ(count(phonePath, "SELECT last_ok IS NULL FROM dx_link"), 1);
}

namespace {

class JoinTicket : public PhoneTaskRun {
protected:
    // An endpoint in pairing mode over the computer's file, whose clock the test sets.
    void startPairing() {
        computer = std::make_unique<db::Database>(computerPath);
        LanEndpointHooks hooks;
        hooks.confirmJoin = [this](LinkRecord record, qint64 projects) -> QCoro::Task<bool> {
            asked.append(record);
            announced = projects;
            co_return true;
        };
        hooks.paired = [this](LinkRecord record) -> QCoro::Task<void> {
            stored.append(record);
            co_return;
        };
        endpoint = std::make_unique<LanEndpoint>(NetworkChoice{"vethc", kComputer}, test::testIdentity(), std::nullopt,
                                                 hooks, sessionRunner(*computer), [this] { return now; });
        endpoint->start();
        ASSERT_TRUE(endpoint->isListening());
        ASSERT_TRUE(endpoint->ticket());
    }
    // The phone joins from the ticket's payload; joinedPair/joinedToken are
    // what it sent.
    QString join(const char* projects = "1") {
        test::Phone phone({"join", pairingPayload(*endpoint->ticket()), QString::fromLatin1(projects)});
        const QStringList sent = phone.line(QStringLiteral("pair ")).split(u' ');
        joinedPair = sent.value(1);
        joinedToken = sent.value(2);
        const QString reply = phone.line(QStringLiteral("reply"));
        phoneOutput = phone.output();
        return reply;
    }

    QDateTime now = QDateTime::fromSecsSinceEpoch(1767150000);
    QList<LinkRecord> asked, stored;
    QString joinedPair, joinedToken, phoneOutput;
    qint64 announced = -1;
};

} // namespace

TEST_F(JoinTicket, AJoinWithinTheTicketsTimeIsStoredAndALaterOneDenied) {
    test::preparePairedFile(computerPath, kPair);
    const QDateTime started = now;
    startPairing();
    now = started.addSecs(181);
    EXPECT_EQ(join(), QStringLiteral("reply denied"));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_FALSE(endpoint->link());

    now = started.addSecs(179);
    EXPECT_EQ(join(), QStringLiteral("reply joined"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(stored[0].pair, joinedPair);
    EXPECT_EQ(stored[0].token, joinedToken);
    EXPECT_EQ(stored[0].address, kComputer);
    EXPECT_EQ(stored[0].pin, certificateFingerprint(test::testIdentity().certificate));
    ASSERT_TRUE(endpoint->link());
    EXPECT_EQ(endpoint->link()->pair, joinedPair);
    EXPECT_FALSE(endpoint->ticket());
}

TEST_F(JoinTicket, AJoinAnnouncingSitesOutsideZeroToAMillionIsClosedWithoutAnAnswer) {
    test::preparePairedFile(computerPath, kPair);
    startPairing();
    for (const char* projects : {"1000001", "-1"}) {
        EXPECT_EQ(join(projects), QString()) << projects;
        EXPECT_TRUE(phoneOutput.contains(QStringLiteral("failed Mất kết nối"))) << phoneOutput.toStdString();
        EXPECT_TRUE(asked.isEmpty()) << projects;
        EXPECT_TRUE(stored.isEmpty()) << projects;
        EXPECT_FALSE(endpoint->link()) << projects;
        EXPECT_FALSE(endpoint->joining()) << projects;
    }
    EXPECT_EQ(join("1000000"), QStringLiteral("reply joined"));
    EXPECT_EQ(announced, 1000000);
    EXPECT_EQ(stored.size(), 1);
}
