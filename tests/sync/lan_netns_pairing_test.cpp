// Pairing end to end, run inside the computer's network namespace by
// lan_netns_test: the sync controller makes its pairing code on 192.168.77.1
// and lan_phone, in the phone's namespace, joins from the code's text. The
// controller's timers and clock are the test's.
#include "controller_test_support.h"
#include "db/backup.h"
#include "netns_phone.h"
#include "phone_folder.h"
#include "platform/network_interfaces_fake.h"
#include "platform/secure_store_fake.h"
#include "sync/sync_controller.h"
#include "sync_data_fixtures.h"
#include "test_support.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace dx;
using namespace dx::sync;

namespace {

using test::kComputer;
using test::Phone;
using test::TimerState;

// Fixture with a real database file and real sockets, while the secure store, the adapter list,
// the timers and the clock are under the test's control. SetUp() fills the database and starts the
// controller; the helpers make a code, check the question a joining phone raises and compare what
// was stored.
class Pairing : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::inNamespaces())
            GTEST_SKIP() << "runs only inside the namespaces that lan_netns_test makes";
        // The list is a fake but the address is real, since the endpoint binds to it and the phone
        // connects to it.
        interfaces->addresses = {{"vethc", kComputer}};
        SyncControllerServices services;
        // The store and the adapter list are shared with the controller, so a test can look at the
        // store's calls and change the addresses after the controller has been made.
        services.secureStore = store;
        services.networkInterfaces = interfaces;
        services.makeTimer = timers.maker();
        // Reads the member at each call, so a test that assigns to now moves the controller's time
        // with it.
        services.clock = [this] { return now; };
        // The callback is dropped and an empty connection returned, so no resume of the real
        // machine can start anything during a test.
        services.watchResume = [](QObject*, std::function<void()>) { return QMetaObject::Connection(); };
        controller = std::make_unique<SyncController>(database, std::move(services));

        // Two sites; only the first is shared.
        shared = site("Nhà phố Quận 7");
        const qint64 kept = site("Kho Bình Dương");
        // Both sites get the same rows under the same names. A pairing that forgot to filter by
        // site would queue 10 records instead of 5.
        for (const qint64 s : {shared, kept}) {
            // This id belongs to the first worker, who gets the attendance mark and the advance.
            // The second worker has neither.
            const qint64 worker =
                insert("INSERT INTO workers(project_id, full_name, daily_rate) VALUES(?, 'Anh Ba', 300000)", {s});
            insert("INSERT INTO workers(project_id, full_name, daily_rate) VALUES(?, 'Chị Tư', 280000)", {s});
            insert("INSERT INTO attendance_logs(project_id, worker_id, work_date, morning, afternoon) "
                   "VALUES(?,?,'2026-12-01',1,1)",
                   {s, worker});
            insert("INSERT INTO adjustments(project_id, worker_id, date, type, amount) "
                   "VALUES(?,?,'2026-12-02','ADVANCE',500000)",
                   {s, worker});
        }
        auto starting = controller->start();
        test::awaitTask(starting);
    }
    // Ends the controller while the database, timers and clock it works with still exist. It runs
    // after a skipped SetUp() as well, where the pointer is null and reset() does nothing.
    void TearDown() override { controller.reset(); }

    // Runs an INSERT; answers the new row's id.
    qint64 insert(const QString& sql, const QVariantList& args = {}) {
        // RETURNING makes the INSERT answer with a row, so no second query is needed for the id.
        // The statement passed in must therefore end without a semicolon or a RETURNING of its
        // own.
        return test::await(database.query(sql + QStringLiteral(" RETURNING id"), args)).front().at(0).toLongLong();
    }
    qint64 site(const QString& name) {
        return insert("INSERT INTO projects(name, created_at) VALUES(?, 1767000000)", {name});
    }
    // Reads the first row without checking that there is one. A count(*) always gives one, but a
    // plain SELECT, such as the one on dx_link below, needs its table to be filled.
    qint64 count(const QString& sql) { return test::await(database.query(sql)).front().at(0).toLongLong(); }
    QString sharedUid() {
        return test::await(database.query("SELECT uid FROM dx_keys WHERE kind='p' AND local_id=?", {shared}))
            .front()
            .at(0)
            .toString();
    }
    // Every record of the shared site as "uid phase", and of the queue likewise.
    QStringList sharedRecords() {
        // Builds the expected queue from the data itself: a site has phase 0, its workers 1,
        // attendance 2 and adjustments 3, so a worker's line is its uid followed by " 1". The one
        // argument is bound to each ?1. Sorting by the finished text gives the same order as
        // queued(), so the two lists can be compared directly.
        return lines("SELECT k.uid || ' ' || CASE k.kind WHEN 'p' THEN 0 WHEN 'w' THEN 1 WHEN 'd' THEN 2 ELSE 3 END "
                     "FROM dx_keys k "
                     "WHERE (k.kind='p' AND k.local_id=?1) OR (k.kind='w' AND k.local_id IN (SELECT id FROM workers "
                     "WHERE project_id=?1)) "
                     "OR (k.kind='d' AND k.local_id IN (SELECT id FROM attendance_logs WHERE project_id=?1)) "
                     "OR (k.kind='a' AND k.local_id IN (SELECT id FROM adjustments WHERE project_id=?1)) ORDER BY 1",
                     {shared});
    }
    QStringList queued() { return lines("SELECT uid || ' ' || phase FROM dx_queue ORDER BY 1"); }
    // Takes only the first column of each row, which is why the callers join several columns into
    // one text in SQL.
    QStringList lines(const QString& sql, const QVariantList& args = {}) {
        QStringList out;
        for (const auto& row : test::await(database.query(sql, args)))
            out << row.at(0).toString();
        return out;
    }

    // A failed ASSERT in a helper leaves only the helper, so a test has to check HasFatalFailure()
    // after the call before it goes on to use the endpoint or the payload.
    void makeCode(bool includeNew = true) {
        auto making = controller->makePairingCode({"vethc", kComputer}, {shared}, includeNew);
        test::awaitTask(making);
        ASSERT_TRUE(controller->endpoint() && controller->endpoint()->isListening())
            << controller->messageText().toStdString();
        ASSERT_FALSE(controller->property("pairingPayload").toString().isEmpty());
    }
    // The text a phone joins with: "DX1", the address, the pin and the token, separated by bars.
    // It is empty when no code is offered.
    QString payload() const { return controller->property("pairingPayload").toString(); }
    // The phone's connection is over on the computer's side.
    bool phoneLeft() const { return !controller->phoneConnected() && controller->endpoint()->pendingCount() == 0; }
    // Filters by site because the other site has a worker of the same name.
    QString sharedWorkerPhone() {
        return test::await(
                   database.query("SELECT phone FROM workers WHERE project_id=? AND full_name='Anh Ba'", {shared}))
            .front()
            .at(0)
            .toString();
    }
    // Waits for the question of a joining phone; its code must be the phone's.
    void expectQuestion(Phone& phone, qint64 phoneSites) {
        // The phone's line is "code " followed by the code, so dropping five characters leaves the
        // code alone. An empty line gives an empty text and fails the size check.
        const QString phoneCode = phone.line("code").mid(5);
        ASSERT_EQ(phoneCode.size(), 6) << phone.output().toStdString();
        // The phone can print its code before the computer has raised the question, so the
        // question is waited for.
        ASSERT_TRUE(test::waitUntil([&] { return !controller->confirmationCodeText().isEmpty(); }, 10000))
            << phone.output().toStdString();
        EXPECT_EQ(controller->property("confirmationCode").toString(), phoneCode);
        EXPECT_EQ(controller->property("phoneSiteCount"), QVariant(int(phoneSites)));
    }
    // Looks in the three places a pairing leaves traces: the controller's memory, the database
    // tables and the secure store. It serves for refused and failed joins as well as after
    // unpairing.
    void expectNothingStored() {
        EXPECT_FALSE(controller->paired());
        EXPECT_FALSE(controller->link());
        EXPECT_EQ(count("SELECT count(*) FROM dx_link"), 0);
        EXPECT_EQ(count("SELECT count(*) FROM dx_scope"), 0);
        EXPECT_EQ(count("SELECT count(*) FROM dx_queue"), 0);
        EXPECT_TRUE(store->entries.isEmpty());
    }

    // The order of the members matters. The database needs the file's path when it is built, and
    // destruction runs backwards, so the controller goes before what it uses and the file goes
    // after the database.
    test::TempDatabase file;
    db::Database database{file.path()};
    std::shared_ptr<platform::FakeSecureStore> store = std::make_shared<platform::FakeSecureStore>();
    std::shared_ptr<platform::FakeNetworkInterfaces> interfaces = std::make_shared<platform::FakeNetworkInterfaces>();
    // Timers made through this never run by themselves; a test looks one up by its interval and
    // fires it.
    test::ManualTimers timers;
    // Starts at the real time and then stands still until a test changes it.
    QDateTime now = QDateTime::currentDateTime();
    std::unique_ptr<SyncController> controller;
    // The id of the site offered to the phone.
    qint64 shared = 0;
};

} // namespace

TEST_F(Pairing, TheUsersYesStoresThePairingAndUnpairingClearsIt) {
    // Sites added later are left out this time, which shows as the 0 in the dx_link row below. The
    // second pairing in this test uses the default and stores 1.
    makeCode(false);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(controller->property("pairingAddress"), QVariant(kComputer));
    EXPECT_EQ(controller->property("computerAddress"), QVariant(kComputer)); // the endpoint's, no link yet
    EXPECT_TRUE(payload().startsWith(QStringLiteral("DX1|") + kComputer + u'|'));

    // Kept because the controller clears its payload once the pairing is done, and the pin in it
    // is compared later.
    const QString offered = payload();
    // The last argument is the number of sites the phone announces. It has to turn up in the
    // question as the phone's site count.
    Phone phone({"join", offered, "1"});
    expectQuestion(phone, 1);
    ASSERT_FALSE(HasFatalFailure());
    const QStringList pairLine = phone.line("pair").split(u' ');
    // Three parts: the word itself, the pair and the token the phone chose. The last two are
    // compared with what the computer stores.
    ASSERT_EQ(pairLine.size(), 3);
    controller->answerConfirmation(true);
    EXPECT_EQ(phone.line("reply"), QStringLiteral("reply joined")) << phone.output().toStdString();
    // Waits until the controller is idle too, since the checks below read the store and the tables
    // after the pairing has finished writing them.
    ASSERT_TRUE(test::waitUntil([&] { return controller->paired() && !controller->busy(); }));

    EXPECT_TRUE(controller->confirmationCodeText().isEmpty());
    EXPECT_FALSE(controller->message());
    EXPECT_TRUE(QFileInfo::exists(db::prePairingFile(database)));
    // Reads the record back from the secure store, so the comparison below covers what was written
    // and not just what the controller remembers.
    auto loading = loadLink(*store);
    const std::optional<LinkRecord> stored = test::awaitTask(loading);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->pair, pairLine[1]);
    EXPECT_EQ(stored->token, pairLine[2]);
    EXPECT_EQ(stored->address, kComputer);
    EXPECT_EQ(stored->adapter, QStringLiteral("vethc"));
    // Fields are counted from 0, so section 2 is the pin, after the "DX1" mark and the address.
    EXPECT_EQ(stored->pin, offered.section(u'|', 2, 2));
    EXPECT_EQ(controller->link(), stored);
    EXPECT_EQ(lines("SELECT pair || ' ' || include_new || ' ' || enabled FROM dx_link"),
              QStringList{pairLine[1] + QStringLiteral(" 0 1")});
    EXPECT_EQ(lines("SELECT uid FROM dx_scope"), QStringList{sharedUid()});
    // Kept for the end of the test, where pairing again has to queue exactly these records.
    const QStringList seeded = sharedRecords();
    EXPECT_EQ(seeded.size(), 5); // the site, two workers, a mark, an advance
    EXPECT_EQ(queued(), seeded);
    EXPECT_EQ(controller->property("sharedSites"), QVariant(1));
    EXPECT_EQ(controller->property("pendingChanges"), QVariant(5));
    // The endpoint that took the join now serves the link, without a ticket.
    ASSERT_TRUE(controller->endpoint());
    EXPECT_TRUE(controller->endpoint()->isListening());
    EXPECT_EQ(controller->endpoint()->link(), stored);
    EXPECT_TRUE(controller->property("pairingPayload").toString().isEmpty());
    // The timers change over with the pairing: the retry timer of a link now runs, and the one
    // that would have ended the code is stopped.
    EXPECT_NE(timers.running(kLinkRetryMs), nullptr);
    EXPECT_EQ(timers.running(kPairingMs), nullptr);
    ASSERT_TRUE(phone.finish());

    // The phone then syncs with the computer until both agree. Its data folder
    // holds what the join made: its Link record (the pair and token it sent,
    // the computer's address and pin from the code) in its secure store, and
    // its file paired under that pair, with the one site it announced.
    test::PhoneFolder phoneData;
    ASSERT_TRUE(phoneData.isValid());
    phoneData.storeLink(*stored);
    const QString phonePath = phoneData.databasePath();
    // Gives the phone a site of its own with a worker and three marked days, so the first run has
    // something to carry in both directions.
    test::preparePairedFile(phonePath, stored->pair, [](test::PairedFile& f) {
        const qint64 site = f.site("Nhà chị Năm");
        f.markDays(site, f.worker(site, "Chị Năm"), 3);
    });
    const auto onPhone = [&](const QString& sql) {
        // Opens the phone's file anew for each query, so it shows what the phone's process has
        // committed by then.
        auto c = db::Connection::open(phonePath);
        return c->query(sql);
    };
    int heardWhileConnected = 0;
    const auto watching = QObject::connect(controller.get(), &SyncController::changed, [&] {
        if (controller->phoneConnected())
            ++heardWhileConnected;
    });
    // phoneLeft() alone is already true before the phone connects and would end the wait too
    // early. A valid last success shows that a run really took place.
    EXPECT_EQ(phoneData.runTask([&] { return phoneLeft() && controller->lastSuccess().isValid(); }),
              QStringLiteral("session ended"));
    // Ends the counting here, so the later sessions do not add to it.
    QObject::disconnect(watching);
    EXPECT_GT(heardWhileConnected, 0); // the screens heard of the phone while it synced
    EXPECT_EQ(test::sharedRows(file.path()), test::sharedRows(phonePath));
    EXPECT_EQ(count("SELECT count(*) FROM workers WHERE full_name='Chị Năm'"), 1);
    // The computer has two workers of this name, one in each site. One on the phone means that the
    // site left out of the pairing was not sent.
    EXPECT_EQ(onPhone("SELECT count(*) FROM workers WHERE full_name='Anh Ba'").front().at(0).toInt(), 1);
    EXPECT_EQ(onPhone("SELECT count(*) FROM dx_queue").front().at(0).toInt(), 0);
    EXPECT_TRUE(controller->lastSuccess().isValid());
    EXPECT_EQ(controller->pendingChanges(), 0);
    // The site the computer offered and the one the phone brought along.
    EXPECT_EQ(controller->sharedSites(), 2);
    EXPECT_FALSE(controller->outstandingWork());
    EXPECT_EQ(controller->statusText(), QStringLiteral("Chờ điện thoại"));

    // With the phone connected again and nothing left, the two are in step;
    // a sync attempt then wakes the phone.
    Phone session({"session", kComputer, stored->pin, stored->pair, stored->token});
    EXPECT_EQ(session.line("reply"), QStringLiteral("reply ready")) << session.output().toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return controller->phoneConnected() && controller->inSync(); }));
    EXPECT_EQ(controller->statusText(), QStringLiteral("Đã đồng bộ"));
    controller->attemptSync();
    EXPECT_EQ(session.line("message"), QStringLiteral("message wake")) << session.output().toStdString();
    ASSERT_TRUE(session.finish());
    EXPECT_TRUE(test::waitUntil([&] { return phoneLeft(); }));
    // Nothing has changed in the data. Being in step also takes a connected phone, so it ends when
    // the phone leaves.
    EXPECT_FALSE(controller->inSync());

    // Both machines give the same worker another phone number before the next
    // run: a conflict to review, the worker's site held on both.
    test::await(
        database.execute("UPDATE workers SET phone='0901111111' WHERE project_id=? AND full_name='Anh Ba'", {shared}));
    // No filter by site is needed here, as the phone's file has only one worker of this name.
    db::Connection::open(phonePath)->execute("UPDATE workers SET phone='0902222222' WHERE full_name='Anh Ba'");
    // The conflict list is empty at the start, so the wait can end only after the run has found
    // the conflict.
    EXPECT_EQ(phoneData.runTask([&] { return phoneLeft() && !controller->conflicts().isEmpty(); }),
              QStringLiteral("session ended"));
    ASSERT_EQ(controller->conflicts().size(), 1);
    const QVariantMap conflict = controller->conflicts().front().toMap();
    EXPECT_EQ(conflict.value("title"), QStringLiteral("Nhà phố Quận 7 · Anh Ba"));
    // The workers were inserted without a phone number, so the last value both sides shared is
    // shown as blank.
    EXPECT_EQ(conflict.value("detail"), QStringLiteral("Điện thoại · Trước đó Để trống"));
    EXPECT_EQ(conflict.value("phoneValue"), QStringLiteral("0902222222"));
    EXPECT_EQ(conflict.value("pcValue"), QStringLiteral("0901111111"));
    EXPECT_EQ(conflict.value("bothAllowed"), false);
    EXPECT_EQ(controller->statusText(), QStringLiteral("1 mục cần đối chiếu"));
    // Until one version is chosen each side keeps its own number; neither overwrites the other.
    EXPECT_EQ(sharedWorkerPhone(), QStringLiteral("0901111111"));
    EXPECT_EQ(onPhone("SELECT phone FROM workers WHERE full_name='Anh Ba'").front().at(0).toString(),
              QStringLiteral("0902222222"));
    EXPECT_EQ(onPhone("SELECT count(*) FROM dx_buffer WHERE name='conflicts'").front().at(0).toInt(), 1);

    // The computer's version is chosen; the next run settles it on both.
    const QString id = conflict.value("id").toString();
    auto choosing = controller->chooseResolution(id, QStringLiteral("pc"));
    test::awaitTask(choosing);
    // Choosing only records the answer under the conflict's id. The data changes in the next run.
    EXPECT_EQ(controller->choices(), (QVariantMap{{id, QStringLiteral("pc")}}));
    // The condition is the reverse of the one before: the list still holds the conflict when the
    // run starts, so an empty list means that the run has settled it.
    EXPECT_EQ(phoneData.runTask([&] { return phoneLeft() && controller->conflicts().isEmpty(); }),
              QStringLiteral("session ended"));
    EXPECT_TRUE(controller->conflicts().isEmpty());
    EXPECT_TRUE(controller->choices().isEmpty());
    EXPECT_EQ(sharedWorkerPhone(), QStringLiteral("0901111111"));
    EXPECT_EQ(onPhone("SELECT phone FROM workers WHERE full_name='Anh Ba'").front().at(0).toString(),
              QStringLiteral("0901111111"));
    // The phone keeps no trace of the conflict either; its row was in this table after the run
    // before.
    EXPECT_EQ(onPhone("SELECT count(*) FROM dx_buffer").front().at(0).toInt(), 0);
    EXPECT_EQ(test::sharedRows(file.path()), test::sharedRows(phonePath));
    EXPECT_EQ(controller->pendingChanges(), 0);
    EXPECT_EQ(count("SELECT awaiting_ack FROM dx_link"), 0);

    // A snapshot of which record has which uid. Unpairing empties the sync tables but has to leave
    // this one as it is, because a later pairing relies on the same uids.
    const QStringList keys = lines("SELECT kind || local_id || uid FROM dx_keys ORDER BY 1");
    auto unpairing = controller->unpair();
    test::awaitTask(unpairing);
    for (const char* table :
         {"dx_link", "dx_scope", "dx_queue", "dx_buffer", "dx_base", "dx_receipt_chunks", "dx_incoming"})
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)), 0) << table;
    EXPECT_EQ(lines("SELECT kind || local_id || uid FROM dx_keys ORDER BY 1"), keys);
    expectNothingStored();
    EXPECT_EQ(controller->endpoint(), nullptr);

    // Pairing again queues every shared record again, under the same uids.
    makeCode();
    ASSERT_FALSE(HasFatalFailure());
    Phone again({"join", payload(), "0"});
    expectQuestion(again, 0);
    ASSERT_FALSE(HasFatalFailure());
    controller->answerConfirmation(true);
    EXPECT_EQ(again.line("reply"), QStringLiteral("reply joined")) << again.output().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return controller->paired() && !controller->busy(); }));
    // The site that came from the phone is in the database by now but was not chosen for this
    // code, so the queue holds the same five records as the first time. The changed phone number
    // does not matter, as only uid and phase are compared.
    EXPECT_EQ(queued(), seeded);
    EXPECT_EQ(lines("SELECT include_new FROM dx_link"), QStringList{"1"});
}

TEST_F(Pairing, ANoTheAnswerLimitOrAnExpiredTicketStoresNothing) {
    makeCode();
    ASSERT_FALSE(HasFatalFailure());
    const QDateTime started = now;
    // The three cases use one controller and one code, so each refused join also has to leave room
    // for the next. The expired case comes last because moving the clock ends the ticket for good.
    for (const char* how : {"no", "limit", "expired"}) {
        SCOPED_TRACE(how);
        const QString answer = QString::fromLatin1(how);
        // One second past the ticket's 180. The timer that withdraws the code is not fired, so the
        // code is still offered and the refusal comes from the clock alone. No question is raised
        // in this case, and the phone is denied directly.
        if (answer == QStringLiteral("expired"))
            now = started.addSecs(181);
        Phone phone({"join", payload(), "1"});
        if (answer == QStringLiteral("no")) {
            expectQuestion(phone, 1);
            controller->answerConfirmation(false);
            controller->answerConfirmation(true); // answered once: the second counts for nothing
        } else if (answer == QStringLiteral("limit")) {
            expectQuestion(phone, 1);
            TimerState* limit = timers.running(kConfirmationMs);
            ASSERT_NE(limit, nullptr);
            // It has to run once per question: a repeating one could go off again during a later
            // question.
            EXPECT_FALSE(limit->periodic);
            // Stands for the user not answering in time.
            timers.fire(kConfirmationMs);
        }
        EXPECT_EQ(phone.line("reply"), QStringLiteral("reply denied")) << phone.output().toStdString();
        ASSERT_TRUE(phone.finish());
        // Gives a write that was wrongly started the time to finish, so that the checks below
        // would see it.
        test::settle(50);
        expectNothingStored();
        // The backup from before a pairing is made only when there is a pairing to store, so a
        // refused join leaves no file.
        EXPECT_FALSE(QFileInfo::exists(db::prePairingFile(database)));
        EXPECT_TRUE(controller->confirmationCodeText().isEmpty());
        EXPECT_EQ(controller->phoneSiteCount(), 0);
        EXPECT_EQ(timers.running(kConfirmationMs), nullptr);
        // The code stays offered while its ticket lasts.
        EXPECT_FALSE(payload().isEmpty());
    }
}

TEST_F(Pairing, ASecondCodeReplacesTheFirst) {
    makeCode();
    ASSERT_FALSE(HasFatalFailure());
    const QString first = payload();
    // Copied now, because the next makeCode() replaces the endpoint that holds the ticket.
    const QString firstToken = controller->endpoint()->ticket()->token;
    // The old endpoint may be deleted when it is replaced. This pointer turns null in that case,
    // so the check below can take either outcome, deleted or closed.
    QPointer<LanEndpoint> firstEndpoint = controller->endpoint();
    makeCode();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_NE(payload(), first);
    EXPECT_TRUE(!firstEndpoint || firstEndpoint->closed());
    // The old token has to be refused by the new endpoint while the new token is accepted, so the
    // refusal is not just a missing ticket.
    EXPECT_FALSE(controller->endpoint()->ticketAccepts(firstToken));
    EXPECT_TRUE(controller->endpoint()->ticketAccepts(controller->endpoint()->ticket()->token));
    // A phone with the old code meets a computer with another certificate.
    Phone phone({"join", first, "1"});
    EXPECT_EQ(phone.line("failed"), QStringLiteral("failed Không đúng máy đã ghép.")) << phone.output().toStdString();
    expectNothingStored();
}

TEST_F(Pairing, TheCodeExpiresAfter180Seconds) {
    makeCode();
    ASSERT_FALSE(HasFatalFailure());
    TimerState* expiry = timers.running(kPairingMs);
    ASSERT_NE(expiry, nullptr);
    EXPECT_EQ(kPairingMs, 180000);
    EXPECT_FALSE(expiry->periodic);
    // The clock has not moved, so it is the timer that ends the offer here and not the ticket's
    // own expiry.
    ASSERT_TRUE(timers.fire(kPairingMs));
    EXPECT_EQ(controller->endpoint(), nullptr);
    EXPECT_EQ(controller->message(), kPairingExpiredText);
    EXPECT_TRUE(payload().isEmpty());
    EXPECT_TRUE(controller->property("pairingAddress").toString().isEmpty());
    // Nothing listens any more.
    Phone phone({"join", QStringLiteral("DX1|%1|%2|%3").arg(kComputer, QString(64, u'0'), QString(43, u't')), "1"});
    EXPECT_TRUE(phone.line("failed").startsWith(QStringLiteral("failed "))) << phone.output().toStdString();
}

TEST_F(Pairing, CancellingEndsTheCodeAndAnOpenQuestion) {
    makeCode();
    ASSERT_FALSE(HasFatalFailure());
    Phone phone({"join", payload(), "2"});
    expectQuestion(phone, 2);
    ASSERT_FALSE(HasFatalFailure());
    controller->cancelPairing();
    EXPECT_EQ(controller->endpoint(), nullptr);
    EXPECT_EQ(timers.running(kPairingMs), nullptr);
    EXPECT_EQ(timers.running(kConfirmationMs), nullptr);
    // The endpoint is gone when cancelPairing() returns, but the open question may take a turn of
    // the event loop to end, so it is waited for.
    EXPECT_TRUE(test::waitUntil([&] { return controller->confirmationCodeText().isEmpty(); }));
    // The connection is cut while the phone waits for its answer, so it reports a failure and not
    // the "reply denied" that a No would bring.
    EXPECT_TRUE(phone.line("failed").startsWith(QStringLiteral("failed "))) << phone.output().toStdString();
    controller->answerConfirmation(true); // too late: nothing is asked any more
    test::settle(100);
    expectNothingStored();
    EXPECT_FALSE(controller->busy());
}

TEST_F(Pairing, APairingThatCannotBeWrittenLeavesTheTablesAndTheStoreWithoutIt) {
    // The queue refuses rows: the link and scope rows before it must go back too.
    test::await(database.execute(
        "CREATE TRIGGER full_disk BEFORE INSERT ON dx_queue BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    // The code is still made as usual, since the trigger only stops rows going into dx_queue and
    // those are written after the user's Yes.
    makeCode();
    ASSERT_FALSE(HasFatalFailure());
    Phone phone({"join", payload(), "1"});
    expectQuestion(phone, 1);
    ASSERT_FALSE(HasFatalFailure());
    controller->answerConfirmation(true);
    // Waits for the message because paired() stays false here and could not show that the attempt
    // is over.
    ASSERT_TRUE(test::waitUntil([&] { return controller->message().has_value(); }, 10000));
    EXPECT_EQ(controller->message(), kPairingStoreFailedText);
    EXPECT_FALSE(phone.line("failed").isEmpty()) << phone.output().toStdString();
    EXPECT_FALSE(controller->busy());
    // The code is withdrawn with the failure, so a phone cannot join again until a new code is
    // made.
    EXPECT_EQ(controller->endpoint(), nullptr);
    expectNothingStored();
    // The record was written to the secure store, then deleted again.
    QStringList operations;
    for (const auto& call : store->calls)
        if (call.operation != QStringLiteral("read"))
            operations << call.operation;
    // One write followed by one removal: a removal that came first would leave the token of a
    // pairing that does not exist.
    EXPECT_EQ(operations, (QStringList{"write", "remove"}));
}

TEST_F(Pairing, DisposingRefusesAnOpenQuestionAndStopsEveryTimer) {
    makeCode();
    ASSERT_FALSE(HasFatalFailure());
    Phone phone({"join", payload(), "1"});
    expectQuestion(phone, 1);
    ASSERT_FALSE(HasFatalFailure());
    controller->dispose();
    // The list holds the timers the controller has asked for so far, so one left active would show
    // up whatever it is for.
    for (const auto& t : timers.all)
        EXPECT_FALSE(t->active);
    EXPECT_EQ(controller->endpoint(), nullptr);
    controller->answerConfirmation(true); // nobody asks any more
    EXPECT_TRUE(phone.line("failed").startsWith(QStringLiteral("failed "))) << phone.output().toStdString();
    // Lets the refused join run to its end, so a late write would still be noticed.
    test::settle(100);
    expectNothingStored();
}

TEST_F(Pairing, ACodeAwaitedWithTheNetworkWrittenInPlaceTakesTheJoin) {
    // Another coroutine awaits the code with the network in braces inside its
    // co_await; the join then reads the adapter the endpoint keeps.
    interfaces->addresses = {{"eth0", kComputer}};
    // Captures nothing and takes its values as parameters. Parameters taken by value are copied
    // into the coroutine's own frame, whereas captures would live in the lambda object, which is
    // gone at the end of this statement while the coroutine may still be waiting.
    auto making = [](SyncController* controller, QString address, qint64 site) -> QCoro::Task<> {
        const QSet<qint64> sites{site};
        // The network in braces is a temporary that lasts only as long as this co_await
        // expression. What the endpoint needs from it later has to be its own copy.
        co_await controller->makePairingCode({"eth0", address}, sites, true);
    }(controller.get(), QString::fromLatin1("192.168.77.1"), shared);
    test::awaitTask(making);
    ASSERT_TRUE(controller->endpoint() && controller->endpoint()->isListening())
        << controller->messageText().toStdString();

    Phone phone({"join", payload(), "1"});
    expectQuestion(phone, 1);
    ASSERT_FALSE(HasFatalFailure());
    controller->answerConfirmation(true);
    EXPECT_EQ(phone.line("reply"), QStringLiteral("reply joined")) << phone.output().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return controller->paired() && !controller->busy(); }));
    ASSERT_TRUE(controller->link());
    // The name has come from the braces through the endpoint into the record, long after the
    // temporary ended. Text kept by reference would no longer be valid at this point.
    EXPECT_EQ(controller->link()->adapter, QStringLiteral("eth0"));
    EXPECT_EQ(controller->link()->address, kComputer);
    ASSERT_TRUE(phone.finish());
}
