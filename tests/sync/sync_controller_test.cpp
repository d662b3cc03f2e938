/*
 * Drives the sync controller through its public calls and checks the status, messages, timers and
 * signals that come out. The Holds tests use a controller with default services on a temporary
 * database. The Controller tests hand it a fake secure store, fake network adapters, timers fired
 * by hand and status reads that a test can finish when it likes. Most of them write rows or a link
 * record first, then call start() or refreshStatus(), because the controller learns of a pairing
 * by reading it. A last table checks the state transitions without any controller.
 */
#include "base/errors.h"
#include "controller_test_support.h"
#include "lan_test_support.h"
#include "log_capture.h"
#include "platform/secure_store_fake.h"
#include "sync/sync_controller.h"
#include "test_support.h"

#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace dx;

namespace {
// The controller works on the database by reference, so it is declared last and destroyed first.
class Holds : public ::testing::Test {
protected:
    // Writes the pairing straight into the table and has the controller read it, without start().
    // A paused pairing (enabled = 0) still counts as paired, so the wait below ends for both
    // values.
    void pairAndRefresh(bool enabled = true) {
        test::await(database.execute("INSERT INTO dx_link(singleton,pair,include_new,enabled) VALUES(1,'pair-1',1,?)",
                                     {enabled ? 1 : 0}));
        controller.refreshStatus();
        ASSERT_TRUE(test::waitUntil([&] { return controller.paired(); }));
    }
    test::TempDatabase file;
    db::Database database{file.path()};
    sync::SyncController controller{database};
};
} // namespace

// Holds are kept per holder: with screen and dialog both holding, releasing the dialog leaves the
// screen's hold and must cause no attempt.
TEST_F(Holds, ReleasingTheLastHoldWhilePairedGivesExactlyOneAttempt) {
    pairAndRefresh();
    QSignalSpy attempts(&controller, &sync::SyncController::syncAttempted);
    QObject screen, dialog;
    controller.setHold(&screen, true);
    controller.setHold(&dialog, true);
    EXPECT_TRUE(controller.blocked());
    controller.setHold(&dialog, false);
    // An attempt comes through the event loop after the release, so the loop has to run for a
    // while before a count of 0 means anything.
    test::settle(50);
    EXPECT_EQ(attempts.count(), 0);
    controller.setHold(&screen, false);
    controller.setHold(&screen, false); // released twice: still one attempt
    EXPECT_FALSE(controller.blocked());
    EXPECT_TRUE(test::waitUntil([&] { return attempts.count() == 1; }));
    // The wait above returns at the first attempt. This extra time lets a second one show itself.
    test::settle(50);
    EXPECT_EQ(attempts.count(), 1);
}

// Goes through the same hold and release twice, first with no pairing and then with a paused one.
// The spy counts across both halves.
TEST_F(Holds, ReleasingWhileNotPairedOrPausedGivesNone) {
    QSignalSpy attempts(&controller, &sync::SyncController::syncAttempted);
    QObject screen;
    controller.setHold(&screen, true);
    controller.setHold(&screen, false);
    test::settle(50);
    EXPECT_EQ(attempts.count(), 0);

    pairAndRefresh(false);
    controller.setHold(&screen, true);
    controller.setHold(&screen, false);
    test::settle(50);
    EXPECT_EQ(attempts.count(), 0);
}

TEST_F(Holds, NavigatorObserverHoldsForPopupsOnly) {
    pairAndRefresh();
    QSignalSpy attempts(&controller, &sync::SyncController::syncAttempted);
    auto* observer = controller.navigatorObserver();
    // Asking again must give the same observer, since the holds it places for open popups have to
    // be released through it later.
    EXPECT_EQ(observer, controller.navigatorObserver());
    QObject page, dialog, sheet;
    observer->pushed(&page, false);
    EXPECT_FALSE(controller.blocked());
    observer->pushed(&dialog, true);
    EXPECT_TRUE(controller.blocked());
    // The sheet takes over the dialog's hold. The dialog is never popped, so if its own hold
    // stayed behind, popping the sheet would leave the controller blocked.
    observer->replaced(&dialog, &sheet, true);
    EXPECT_TRUE(controller.blocked());
    observer->popped(&sheet);
    EXPECT_FALSE(controller.blocked());
    EXPECT_TRUE(test::waitUntil([&] { return attempts.count() >= 1; }));
}

TEST_F(Holds, ADestroyedHolderReleasesItsHold) {
    // Created with new because its deletion is the event under test. Nobody calls setHold(menu,
    // false), and a hold that outlived its holder would block syncing with no way to release it.
    auto* menu = new QObject;
    controller.setHold(menu, true);
    EXPECT_TRUE(controller.blocked());
    delete menu;
    EXPECT_FALSE(controller.blocked());
}

// After dispose() blocked() is true whatever the holds say, so a hold set and released afterwards
// must not turn it back to false.
TEST_F(Holds, DisposedControllerIsBlockedAndIgnoresHolds) {
    controller.dispose();
    EXPECT_TRUE(controller.blocked());
    QObject screen;
    controller.setHold(&screen, true);
    controller.setHold(&screen, false);
    EXPECT_TRUE(controller.blocked());
}

namespace {

using test::TimerState;

// Has to equal the pair inside the record that test::testLink makes. A stored link whose pair
// differs from the dx_link row is refused at start, and the tests that serve a link would then
// have none.
const QString kPair = QString(43, u'p');

// The application coming back to the foreground, when the test says so.
class Lifecycle : public QObject {
    Q_OBJECT
signals:
    // Q_OBJECT in a .cpp file needs the generated .moc included in this same file, which happens
    // further down, after the class.
    void resumed();
};

// The controller is the last member, so it goes first at teardown, while the database, the timers
// and the lifecycle object that its callbacks use are still alive.
class Controller : public ::testing::Test {
protected:
    Controller() {
        sync::SyncControllerServices services;
        services.secureStore = store;
        services.networkInterfaces = interfaces;
        services.makeTimer = timers.maker();
        // Replaces the status read so that tests can count reads and, with manualReads set, decide
        // when and how each one ends. Otherwise it reads the real tables on the database's own
        // connection.
        services.readStatus = [this]() -> QFuture<sync::SyncStatus> {
            ++reads;
            if (!manualReads)
                return database.run([](db::Connection& c) { return sync::readStatus(c); });
            // A QPromise cannot be copied, and destroying one unfinished cancels its future, so a
            // shared pointer in pendingReads keeps it alive. The index there is the order of the
            // calls: the second refresh waits on pendingReads[1].
            auto promise = std::make_shared<QPromise<sync::SyncStatus>>();
            promise->start();
            pendingReads.push_back(promise);
            return promise->future();
        };
        services.watchResume = [this](QObject* context, std::function<void()> resumed) {
            // Passing the context ties the connection to that object's life, and the returned
            // handle lets the controller cut it earlier.
            return QObject::connect(&lifecycle, &Lifecycle::resumed, context, std::move(resumed));
        };
        controller = std::make_unique<sync::SyncController>(database, std::move(services));
    }

    // Changes the table alone. The controller knows of it after its next status read, so call this
    // before start() or follow it with refreshStatus().
    void pair(bool enabled = true) {
        test::await(database.execute("INSERT INTO dx_link(singleton,pair,include_new,enabled) VALUES(1,?,1,?)",
                                     {kPair, enabled ? 1 : 0}));
    }
    void storeLink(sync::LinkRecord record) {
        auto saving = sync::saveLink(*store, std::move(record));
        test::awaitTask(saving);
    }
    void start() {
        auto starting = controller->start();
        test::awaitTask(starting);
    }
    // Paired and enabled with a stored link on an adapter that the fake
    // lists; the address is not this machine's, so the endpoint cannot listen.
    void servePairedLink() {
        // The row, the stored link and the adapter list must all be there before start(), which
        // reads them. The adapter's address matches the link's, so the attempt gets as far as
        // listening and fails there.
        pair();
        storeLink(test::testLink("10.77.0.1", "eth-test"));
        interfaces->addresses = {{"eth-test", "10.77.0.1"}};
        start();
        // A failed ASSERT in a helper ends just the helper, which is why the tests that call this
        // one check HasFatalFailure() right afterwards.
        ASSERT_TRUE(test::waitUntil([&] { return !controller->connecting(); }));
    }
    TimerState* running(int ms) { return timers.running(ms); }
    void fire(int ms) { ASSERT_TRUE(timers.fire(ms)) << "no timer of " << ms << " ms runs"; }

    test::TempDatabase file;
    db::Database database{file.path()};
    Lifecycle lifecycle;
    std::shared_ptr<platform::FakeSecureStore> store = std::make_shared<platform::FakeSecureStore>();
    std::shared_ptr<platform::FakeNetworkInterfaces> interfaces = std::make_shared<platform::FakeNetworkInterfaces>();
    test::ManualTimers timers;
    int reads = 0;
    // May be switched during a test: the reads that follow then wait for the test to finish them
    // through pendingReads.
    bool manualReads = false;
    std::vector<std::shared_ptr<QPromise<sync::SyncStatus>>> pendingReads;
    std::unique_ptr<sync::SyncController> controller;
};

// The smallest status that counts as paired and enabled. Pending changes, conflicts and the
// awaited acknowledgement keep their defaults, so a test sets just what it is about.
sync::SyncStatus pairedStatus(const QString& pair) {
    sync::SyncStatus status;
    status.pair = pair;
    status.enabled = true;
    return status;
}

} // namespace

// Two reads overlap and are answered in reverse order. If the older answer were taken when it
// arrives last, the controller would go back to "earlier" and signal a second change.
TEST_F(Controller, AStatusReadThatFinishesAfterALaterOneChangesNothing) {
    manualReads = true;
    QSignalSpy changes(controller.get(), &sync::SyncController::changed);
    auto first = controller->refreshStatus();
    auto second = controller->refreshStatus();
    ASSERT_EQ(pendingReads.size(), 2u);
    pendingReads[1]->addResult(pairedStatus("later"));
    pendingReads[1]->finish();
    test::awaitTask(second);
    pendingReads[0]->addResult(pairedStatus("earlier"));
    pendingReads[0]->finish();
    test::awaitTask(first);
    EXPECT_EQ(controller->status().pair, QString("later"));
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(Controller, AFailedStatusReadKeepsTheOldStatusAndSaysSo) {
    manualReads = true;
    auto first = controller->refreshStatus();
    pendingReads[0]->addResult(pairedStatus("kept"));
    pendingReads[0]->finish();
    test::awaitTask(first);
    auto second = controller->refreshStatus();
    // The failure travels in the future. refreshStatus() must swallow it and report through
    // message(), so awaiting the task below does not throw.
    pendingReads[1]->setException(std::make_exception_ptr(std::runtime_error("disk")));
    pendingReads[1]->finish();
    test::awaitTask(second);
    EXPECT_EQ(controller->status().pair, QString("kept"));
    EXPECT_EQ(controller->message(), sync::kStatusReadFailedText);
}

TEST_F(Controller, StartsTheStoredLinkWithItsRetryCycle) {
    servePairedLink();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(controller->started());
    ASSERT_TRUE(controller->link());
    EXPECT_EQ(controller->link()->pair, kPair);
    // The count of adapter reads stands for the count of link attempts: one from start(), and a
    // second after the retry timer is fired by hand.
    EXPECT_EQ(interfaces->reads, 1);
    TimerState* retry = running(sync::kLinkRetryMs);
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->periodic);
    EXPECT_EQ(controller->message(), sync::kCannotOpenText);
    EXPECT_EQ(controller->statusText(), "Chưa kết nối");
    fire(sync::kLinkRetryMs);
    EXPECT_TRUE(test::waitUntil([&] { return interfaces->reads == 2; }));
}

// Each row breaks one condition and leaves the others good, so the logged line shows which check
// refused the record. For the user all three end in the same text.
TEST_F(Controller, AStoredRecordThatCannotServeThisPairingIsRefused) {
    struct Case {
        const char* name;
        std::optional<sync::LinkRecord> record;
        // What the log says of the step that failed.
        const char* logged;
    };
    sync::LinkRecord otherPair = test::testLink("10.77.0.1", "eth-test");
    otherPair.pair = QString(43, u'q');
    const std::vector<Case> cases = {
        {"no record", std::nullopt, "no record is stored"},
        {"another pair", otherPair, "its pair differs from the database's"},
        {"no identity", test::testLink("10.77.0.1", "eth-test", false), "it has no LAN identity"},
    };
    pair();
    interfaces->addresses = {{"eth-test", "10.77.0.1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is shared by the rows, so a record left from the row before would hide the "no
        // record" kind of failure.
        store->entries.clear();
        if (c.record)
            storeLink(*c.record);
        test::LogCapture log;
        // A controller of its own for each row, in place of the fixture's, because a controller
        // can be started once. The empty services are left to the controller's defaults.
        sync::SyncController controller(database, {store, interfaces, {}, {}, {}, {}, {}});
        auto starting = controller.start();
        test::awaitTask(starting);
        EXPECT_TRUE(controller.paired());
        EXPECT_FALSE(controller.link());
        EXPECT_EQ(controller.endpoint(), nullptr);
        EXPECT_EQ(controller.message(), sync::kUnusableLinkText);
        // The record is refused before the adapters are looked at, so a bad link costs no network
        // work and starts no retries.
        EXPECT_EQ(interfaces->reads, 0);
        EXPECT_EQ(log.linesWith({"dorvanex.sync", c.logged}).size(), 1) << log.all().toStdString();
        EXPECT_FALSE(log.all().contains(otherPair.token)) << "the log never holds the token";
    }
}

TEST_F(Controller, ABurstOfChangesGivesOneReadAndAtMostOneAttempt) {
    pair();
    storeLink(test::testLink("10.77.0.1", "eth-test"));
    start();
    QSignalSpy attempts(controller.get(), &sync::SyncController::syncAttempted);
    const int readsBefore = reads;
    // Four announcements restart the same one-shot timer: starts reaches 4, no read happens yet,
    // and firing it once gives a single read. Without the delay a bulk edit would cause a read for
    // each write.
    for (int i = 0; i < 4; ++i)
        database.announce({QStringLiteral("workers")});
    EXPECT_EQ(reads, readsBefore);
    TimerState* change = running(sync::kChangeDelayMs);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->starts, 4);
    EXPECT_FALSE(change->periodic);
    fire(sync::kChangeDelayMs);
    test::settle(50);
    EXPECT_EQ(reads, readsBefore + 1);
    EXPECT_LE(attempts.count(), 1);
    EXPECT_EQ(running(sync::kChangeDelayMs), nullptr);
}

// With no pairing a change does not even start the delay timer, so the check is for a missing
// timer as well as for an unchanged read count.
TEST_F(Controller, ChangesWhileNotPairedDoNothing) {
    start();
    const int readsBefore = reads;
    database.announce({QStringLiteral("workers")});
    EXPECT_EQ(running(sync::kChangeDelayMs), nullptr);
    test::settle(50);
    EXPECT_EQ(reads, readsBefore);
}

TEST_F(Controller, PausedStartsNoLink) {
    pair(false);
    storeLink(test::testLink("10.77.0.1", "eth-test"));
    interfaces->addresses = {{"eth-test", "10.77.0.1"}};
    start();
    QSignalSpy attempts(controller.get(), &sync::SyncController::syncAttempted);
    // A pause does not hide the link: the record is loaded, so the address can be shown and the
    // link can resume, but no attempt is made with it.
    EXPECT_TRUE(controller->link());
    EXPECT_EQ(running(sync::kLinkRetryMs), nullptr);
    database.announce({QStringLiteral("workers")});
    // The change timer does run while paused. Both ways to an attempt, this timer and a direct
    // attemptSync(), must stop at the pause.
    fire(sync::kChangeDelayMs);
    controller->attemptSync();
    test::settle(50);
    EXPECT_EQ(attempts.count(), 0);
    EXPECT_EQ(interfaces->reads, 0);
    EXPECT_EQ(controller->endpoint(), nullptr);
    EXPECT_EQ(controller->statusText(), "Đã tạm dừng");
}

TEST_F(Controller, PausingStopsTheLinkAndResumingRestartsIt) {
    servePairedLink();
    ASSERT_FALSE(HasFatalFailure());
    // The endpoint object exists although it could not listen, so the null check after the pause
    // really shows that it was taken away.
    ASSERT_NE(controller->endpoint(), nullptr);
    auto pausing = controller->setEnabled(false);
    test::awaitTask(pausing);
    EXPECT_FALSE(controller->status().enabled);
    EXPECT_FALSE(controller->busy());
    EXPECT_EQ(controller->endpoint(), nullptr);
    EXPECT_EQ(running(sync::kLinkRetryMs), nullptr);
    // The "cannot open" message of the failed attempt goes with the link. Left in place, it would
    // describe an endpoint that no longer exists.
    EXPECT_FALSE(controller->message());
    const int readsBefore = interfaces->reads;
    auto resuming = controller->setEnabled(true);
    test::awaitTask(resuming);
    EXPECT_TRUE(controller->status().enabled);
    EXPECT_NE(running(sync::kLinkRetryMs), nullptr);
    // Resuming tries the link at once and does not wait for the retry timer: the adapters have
    // been read one more time when the task ends.
    EXPECT_EQ(interfaces->reads, readsBefore + 1);
}

TEST_F(Controller, APauseThatCannotBeStoredKeepsTheLinkGoing) {
    servePairedLink();
    ASSERT_FALSE(HasFatalFailure());
    // The trigger aborts updates of dx_link, so storing the pause fails. The error must reach the
    // caller, busy must end, and the link with its retry timer must go on as if nothing had been
    // asked.
    test::await(
        database.execute("CREATE TRIGGER refuse BEFORE UPDATE ON dx_link BEGIN SELECT RAISE(ABORT, 'no'); END"));
    auto pausing = controller->setEnabled(false);
    EXPECT_ANY_THROW(test::awaitTask(pausing));
    EXPECT_FALSE(controller->busy());
    EXPECT_TRUE(controller->status().enabled);
    EXPECT_NE(running(sync::kLinkRetryMs), nullptr);
}

TEST_F(Controller, ChangingTheAddressStoresTheMovedLink) {
    pair();
    storeLink(test::testLink("10.77.0.1", "eth-test"));
    start();
    // A loopback address, a public one and one with three parts: all are refused with the same
    // text.
    for (const QString bad : {"127.0.0.1", "8.8.8.8", "10.0.0"}) {
        auto moving = controller->changeAddress(bad);
        try {
            test::awaitTask(moving);
            ADD_FAILURE() << bad.toStdString();
        } catch (const base::FormatError& e) {
            EXPECT_EQ(e.message(), sync::kBadAddressText);
        }
    }
    auto moving = controller->changeAddress("192.168.5.9", QStringLiteral("wlan-test"));
    test::awaitTask(moving);
    // Reads the record back from the store. Comparing it with link() shows that the saved copy and
    // the one in memory moved together; otherwise the old address would return at the next start.
    auto loading = sync::loadLink(*store);
    const auto stored = test::awaitTask(loading);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->address, "192.168.5.9");
    EXPECT_EQ(stored->adapter, "wlan-test");
    EXPECT_EQ(controller->link(), stored);
}

TEST_F(Controller, TheEndpointsHooksReachTheController) {
    servePairedLink();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(controller->endpoint(), nullptr);
    // No phone connects here, so the test calls the endpoint's hooks itself, as the endpoint
    // would.
    const sync::LanEndpointHooks hooks = controller->endpoint()->hooks();
    EXPECT_FALSE(hooks.isBlocked());
    QObject dialog;
    controller->setHold(&dialog, true);
    // The hook asks the controller at the moment of the call. A value copied when the endpoint was
    // made would still say false here.
    EXPECT_TRUE(hooks.isBlocked());
    controller->setHold(&dialog, false);

    hooks.versionMismatch();
    EXPECT_EQ(controller->message(), sync::kVersionMismatchText);
    hooks.message("Điện thoại từ chối.");
    EXPECT_EQ(controller->message(), QString("Điện thoại từ chối."));
    const int readsBefore = reads;
    // A changed status makes the last message out of date, so it is cleared and a fresh read
    // starts at once, without the change delay.
    hooks.statusChanged();
    EXPECT_FALSE(controller->message());
    EXPECT_EQ(reads, readsBefore + 1);
}

// The rows follow the order of precedence, and the upper ones also set the conditions below them.
// "not paired" has a message and a hold as well, and still gives its own text.
TEST_F(Controller, StatusTextTakesTheFirstRowThatApplies) {
    manualReads = true;
    sync::SyncStatus paused = pairedStatus(kPair);
    paused.enabled = false;
    sync::SyncStatus conflicts = pairedStatus(kPair);
    // Three default items are enough, as the text shows their number and nothing of their content.
    conflicts.conflicts.resize(3);
    struct Case {
        const char* name;
        sync::SyncStatus status;
        bool message;
        bool held;
        QString text;
    };
    const std::vector<Case> cases = {
        {"not paired", sync::SyncStatus{}, true, true, "Đồng bộ hai chiều"},
        {"paused", paused, true, true, "Đã tạm dừng"},
        {"conflicts over a message", conflicts, true, true, "3 mục cần đối chiếu"},
        {"message", pairedStatus(kPair), true, true, "Chưa kết nối"},
        {"held", pairedStatus(kPair), false, true, "Chờ lưu thay đổi"},
        {"no phone", pairedStatus(kPair), false, false, "Chờ điện thoại"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first read gives the status; a second one fails and leaves its message.
        int calls = 0;
        sync::SyncControllerServices services{store, interfaces, {}, {}, {}, {}, {}};
        // Both outcomes are finished before the future is returned, so the controller receives a
        // ready answer. The lambda refers to calls and c, which outlive the controller declared
        // after them.
        services.readStatus = [&] {
            QPromise<sync::SyncStatus> promise;
            promise.start();
            if (calls++ == 0)
                promise.addResult(c.status);
            else
                promise.setException(std::make_exception_ptr(std::runtime_error("disk")));
            promise.finish();
            return promise.future();
        };
        sync::SyncController controller(database, services);
        auto reading = controller.refreshStatus();
        test::awaitTask(reading);
        if (c.message) {
            auto failing = controller.refreshStatus();
            test::awaitTask(failing);
            ASSERT_TRUE(controller.message());
        }
        QObject screen;
        if (c.held)
            controller.setHold(&screen, true);
        EXPECT_EQ(controller.statusText(), c.text);
        controller.setHold(&screen, false);
    }
}

// Work is outstanding when the link is enabled and there are pending changes or an awaited
// acknowledgement. The first row has 5 changes and an awaited acknowledgement, yet the pause makes
// the answer false.
TEST_F(Controller, OutstandingWorkFollowsTheQueueWhileEnabled) {
    manualReads = true;
    struct Case {
        const char* name;
        bool enabled;
        qint64 pending;
        bool awaitingAck;
        bool outstanding;
    };
    const std::vector<Case> cases = {
        {"paused with changes", false, 5, true, false},
        {"changes waiting", true, 1, false, true},
        {"acknowledgement awaited", true, 0, true, true},
        {"nothing left", true, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sync::SyncStatus status = pairedStatus(kPair);
        status.enabled = c.enabled;
        status.pending = c.pending;
        status.awaitingAck = c.awaitingAck;
        auto reading = controller->refreshStatus();
        // One controller goes through all the rows and finished promises stay in the list, so the
        // newest read is at the back.
        pendingReads.back()->addResult(status);
        pendingReads.back()->finish();
        test::awaitTask(reading);
        EXPECT_EQ(controller->outstandingWork(), c.outstanding);
    }
}

// Before dispose() the test leaves one of each kind of late work open: the retry timer, the change
// timer, an unfinished status read and a scheduled attempt.
TEST_F(Controller, AfterDisposeNothingFires) {
    servePairedLink();
    ASSERT_FALSE(HasFatalFailure());
    database.announce({QStringLiteral("workers")});
    ASSERT_NE(running(sync::kChangeDelayMs), nullptr);
    manualReads = true;
    auto late = controller->refreshStatus();
    QObject screen;
    controller->setHold(&screen, true);
    controller->setHold(&screen, false); // an attempt is scheduled
    // The spies are created after that setup, so their counts cover what happens from here on.
    QSignalSpy changes(controller.get(), &sync::SyncController::changed);
    QSignalSpy attempts(controller.get(), &sync::SyncController::syncAttempted);

    controller->dispose();
    for (const auto& t : timers.all)
        EXPECT_FALSE(t->active);
    EXPECT_EQ(controller->endpoint(), nullptr);
    database.announce({QStringLiteral("workers")});
    EXPECT_EQ(running(sync::kChangeDelayMs), nullptr);
    // The late read brings an empty, unpaired status. paired() is still true at the end, which
    // shows that the answer was dropped.
    pendingReads.back()->addResult(sync::SyncStatus{});
    pendingReads.back()->finish();
    test::awaitTask(late);
    const int readsBefore = reads;
    auto again = controller->refreshStatus();
    test::awaitTask(again);
    controller->attemptSync();
    test::settle(50);
    EXPECT_EQ(reads, readsBefore);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(attempts.count(), 0);
    EXPECT_TRUE(controller->paired());
}

TEST_F(Controller, ComingBackToTheForegroundTriesASyncWhilePaired) {
    QSignalSpy attempts(controller.get(), &sync::SyncController::syncAttempted);
    start();
    emit lifecycle.resumed();
    // Checked straight after the emit, since the attempt signal comes within the same call, as the
    // count of 1 further down shows.
    EXPECT_EQ(attempts.count(), 0);

    pair();
    auto reading = controller->refreshStatus();
    test::awaitTask(reading);
    emit lifecycle.resumed();
    EXPECT_EQ(attempts.count(), 1);

    controller->dispose();
    emit lifecycle.resumed();
    EXPECT_EQ(attempts.count(), 1);
}

// These names and map keys are looked up as text, so renaming one breaks its readers at run time
// and not at compile time.
TEST_F(Controller, TheScreensReadTheStatusThroughItsProperties) {
    // Before anything is read: the empty state.
    EXPECT_EQ(controller->property("enabled"), QVariant(false));
    EXPECT_FALSE(controller->property("lastSuccess").toDateTime().isValid());
    EXPECT_EQ(controller->property("conflicts").toList().size(), 0);
    EXPECT_EQ(controller->property("computerAddress"), QVariant(QString()));
    EXPECT_EQ(controller->property("confirmationCode"), QVariant(QString()));
    EXPECT_EQ(controller->property("phoneSiteCount"), QVariant(0));
    EXPECT_EQ(controller->property("pairingPayload"), QVariant(QString()));
    EXPECT_EQ(controller->property("pairingAddress"), QVariant(QString()));

    const qint64 lastOk = 1767225600000; // 2026-01-01 00:00 UTC
    test::await(database.execute("INSERT INTO dx_link(singleton,pair,include_new,enabled,last_ok) VALUES(1,?,0,1,?)",
                                 {kPair, lastOk}));
    test::await(database.execute("INSERT INTO dx_scope VALUES('p1'),('p2'),('p3')"));
    // Two queued records of one site count as 2 pending changes: the count goes by rows, while
    // sharedSites counts the three rows of dx_scope.
    test::await(database.execute("INSERT INTO dx_queue VALUES('w1','p1',1),('w2','p1',1)"));
    // The two values are in the order phone, computer: "Anh Ba" has to come out as phoneValue and
    // "Anh Bảy" as pcValue. Swapped, the user would choose the wrong side.
    sync::ConflictItem both{"c1", "Tổ 1", "Tên khác nhau", "Anh Ba", "Anh Bảy", true};
    sync::ConflictItem single{"c2", "Ngày 3/1", "Công khác nhau", "Ca sáng", "Cả ngày", false};
    test::await(
        database.execute("INSERT INTO dx_buffer VALUES('conflicts',?),('choices',?)",
                         {QString::fromStdString(sync::encodeJson(sync::Json::array({both.toJson(), single.toJson()}))),
                          QStringLiteral(R"({"c1":"both"})")}));
    auto reading = controller->refreshStatus();
    test::awaitTask(reading);

    EXPECT_EQ(controller->property("enabled"), QVariant(true));
    EXPECT_EQ(controller->property("includeNew"), QVariant(false));
    EXPECT_EQ(controller->property("sharedSites"), QVariant(3));
    EXPECT_EQ(controller->property("pendingChanges"), QVariant(2));
    EXPECT_EQ(controller->property("lastSuccess").toDateTime(), QDateTime::fromMSecsSinceEpoch(lastOk, Qt::UTC));
    EXPECT_EQ(controller->property("inSync"), QVariant(false)); // no phone, changes waiting, conflicts
    const QVariantList conflicts = controller->property("conflicts").toList();
    ASSERT_EQ(conflicts.size(), 2);
    const QVariantMap first = conflicts[0].toMap();
    EXPECT_EQ(first.value("id"), QVariant("c1"));
    EXPECT_EQ(first.value("title"), QVariant("Tổ 1"));
    EXPECT_EQ(first.value("detail"), QVariant("Tên khác nhau"));
    EXPECT_EQ(first.value("phoneValue"), QVariant("Anh Ba"));
    EXPECT_EQ(first.value("pcValue"), QVariant("Anh Bảy"));
    EXPECT_EQ(first.value("bothAllowed"), QVariant(true));
    EXPECT_EQ(conflicts[1].toMap().value("bothAllowed"), QVariant(false));
    EXPECT_EQ(controller->property("choices").toMap(), (QVariantMap{{"c1", "both"}}));
}

TEST_F(Controller, TheComputersAddressIsTheLinks) {
    servePairedLink();
    ASSERT_FALSE(HasFatalFailure());
    // The address comes from the stored link, so it is there although this endpoint never managed
    // to listen.
    EXPECT_EQ(controller->property("computerAddress"), QVariant("10.77.0.1"));
    EXPECT_EQ(controller->property("pairingPayload"), QVariant(QString())); // no pairing offer
}

TEST_F(Controller, APairingCodeThatCannotStartLeavesNoEndpointAndSaysSo) {
    // Neither address is this machine's (or private): nothing can listen there.
    for (const char* address : {"10.77.0.1", "8.8.8.8"}) {
        SCOPED_TRACE(address);
        auto making = controller->makePairingCode({"eth-test", QString::fromLatin1(address)}, {1}, true);
        // The failure does not throw. It is told by the message alone, and busy, the pairing timer
        // and the payload must all be back at rest so that another try is possible.
        test::awaitTask(making);
        EXPECT_EQ(controller->endpoint(), nullptr);
        EXPECT_EQ(controller->message(), sync::kPairingCodeFailedText);
        EXPECT_FALSE(controller->busy());
        EXPECT_EQ(running(sync::kPairingMs), nullptr);
        EXPECT_EQ(controller->property("pairingPayload"), QVariant(QString()));
    }
}

TEST_F(Controller, APairingCodeAwaitedWithTheNetworkWrittenInPlaceLeavesEveryTextIntact) {
    // Another coroutine awaits the code with the network written in braces
    // inside its co_await; the texts it was made from stay the caller's.
    const QString adapter = QString::fromLatin1("eth0");
    const QString address = QString::fromLatin1("10.77.0.1");
    // The lambda takes its values as parameters because a coroutine's parameters are copied into
    // its frame. Captures would live in the lambda object, a temporary that is gone before the
    // coroutine ends.
    auto making = [](sync::SyncController* controller, QString adapter, QString address) -> QCoro::Task<> {
        const QSet<qint64> sites{1};
        co_await controller->makePairingCode({adapter, address}, sites, true);
        co_await controller->makePairingCode({"eth0", address}, sites, true);
    }(controller.get(), adapter, address);
    test::awaitTask(making);
    EXPECT_EQ(controller->endpoint(), nullptr); // not this machine's address
    EXPECT_EQ(controller->message(), sync::kPairingCodeFailedText);
    EXPECT_FALSE(controller->busy());
    // QString copies share one buffer by reference count. A copy released once too often inside
    // the coroutine would damage these strings, so their content is checked after the await.
    EXPECT_EQ(adapter, QStringLiteral("eth0"));
    EXPECT_EQ(address, QStringLiteral("10.77.0.1"));
}

TEST_F(Controller, NoPairingCodeWhilePairedOrBusy) {
    // Busy: a second request while the first one runs changes nothing.
    QSignalSpy changes(controller.get(), &sync::SyncController::changed);
    auto first = controller->makePairingCode({"eth-test", "10.77.0.1"}, {}, true);
    // Busy is set before the call returns, without a turn of the event loop. That closes the gap
    // in which a second click could start another code.
    ASSERT_TRUE(controller->busy());
    const int changesBefore = changes.count();
    auto second = controller->makePairingCode({"eth-test", "10.77.0.2"}, {}, true);
    test::awaitTask(second);
    // The refused request emits no change and does not end the busy state, which belongs to the
    // first request.
    EXPECT_EQ(changes.count(), changesBefore);
    EXPECT_TRUE(controller->busy());
    test::awaitTask(first);
    EXPECT_FALSE(controller->busy());

    // Paired: nothing at all, the message included.
    pair();
    auto reading = controller->refreshStatus();
    test::awaitTask(reading);
    // Clears what the first part and the status read emitted, so that 0 below speaks of the
    // refused request alone.
    changes.clear();
    auto making = controller->makePairingCode({"eth-test", "10.77.0.1"}, {}, true);
    test::awaitTask(making);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(controller->message(), sync::kPairingCodeFailedText); // from the first attempt
}

TEST_F(Controller, UnpairingEmptiesTheSyncTablesAndKeepsTheRecordsUids) {
    servePairedLink();
    ASSERT_FALSE(HasFatalFailure());
    // Adding a project is enough to give it a row in dx_keys, as the size check below confirms.
    // That row is what must survive the unpairing.
    test::await(database.execute("INSERT INTO projects(name, created_at) VALUES('Nhà A', 1700000000)"));
    // The sync tables are filled first, because an empty table after unpair() proves nothing if it
    // was empty before. OR IGNORE accepts a site that is already in the scope.
    test::await(database.execute("INSERT OR IGNORE INTO dx_scope SELECT uid FROM dx_keys"));
    for (const char* sql :
         {"INSERT OR IGNORE INTO dx_queue VALUES('p1','p1',0)", "INSERT INTO dx_buffer VALUES('choices','{}')",
          "INSERT INTO dx_base VALUES('p1','p','p1','{}')", "INSERT INTO dx_receipt_chunks VALUES(0,'[]')",
          "INSERT INTO dx_incoming VALUES(0,'t','{}')"})
        test::await(database.execute(QString::fromLatin1(sql)));
    auto keys = [&] {
        QList<QVariantList> values;
        for (const auto& row : test::await(database.query("SELECT kind, local_id, uid FROM dx_keys ORDER BY uid")))
            values.append(row.values());
        return values;
    };
    const auto keysBefore = keys();
    ASSERT_EQ(keysBefore.size(), 1);
    ASSERT_FALSE(store->entries.isEmpty());

    auto unpairing = controller->unpair();
    test::awaitTask(unpairing);
    for (const char* table :
         {"dx_link", "dx_scope", "dx_queue", "dx_buffer", "dx_base", "dx_receipt_chunks", "dx_incoming"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(test::await(database.query(QStringLiteral("SELECT * FROM ") + QLatin1String(table))).size(), 0u);
    }
    // The uids identify the records beyond one pairing, so kind, local id and uid must all be the
    // same as before.
    EXPECT_EQ(keys(), keysBefore);
    EXPECT_TRUE(store->entries.isEmpty());
    EXPECT_FALSE(controller->paired());
    EXPECT_FALSE(controller->link());
    EXPECT_FALSE(controller->message());
    EXPECT_FALSE(controller->busy());
    EXPECT_EQ(controller->endpoint(), nullptr);
    EXPECT_EQ(running(sync::kLinkRetryMs), nullptr);
}

TEST_F(Controller, AFailedUnpairingIsPassedOnAndEndsBusy) {
    servePairedLink();
    ASSERT_FALSE(HasFatalFailure());
    // Makes the fake store fail, which unpair() meets after it has emptied the tables. The caller
    // gets the store's own error type.
    store->failure = platform::SecureStoreError(1, QStringLiteral("keyring locked"));
    auto unpairing = controller->unpair();
    EXPECT_THROW(test::awaitTask(unpairing), platform::SecureStoreError);
    EXPECT_FALSE(controller->busy());
    // The steps before stay done: the tables are empty, the status says so.
    EXPECT_FALSE(controller->paired());
}

// The rows build on each other: after the third, the stored map is c1 = phone and c2 = pc, and the
// three refused rows must leave exactly that.
TEST_F(Controller, AChoiceIsStoredOnlyForAnItemStillShownThatAllowsIt) {
    pair();
    sync::ConflictItem both{"c1", "Tổ 1", "Tên khác nhau", "Anh Ba", "Anh Bảy", true};
    sync::ConflictItem single{"c2", "Ngày 3/1", "Công khác nhau", "Ca sáng", "Cả ngày", false};
    test::await(database.execute(
        "INSERT INTO dx_buffer VALUES('conflicts',?)",
        {QString::fromStdString(sync::encodeJson(sync::Json::array({both.toJson(), single.toJson()})))}));
    // The conflicts have to be in the table before this, since a choice is checked against the
    // items that the controller knows of.
    start();
    QSignalSpy attempts(controller.get(), &sync::SyncController::syncAttempted);
    struct Case {
        const char* name;
        QString id;
        QString choice;
        bool stored;
    };
    const std::vector<Case> cases = {
        {"computer's side", "c2", "pc", true},
        {"both where allowed", "c1", "both", true},
        {"phone's side replaces both", "c1", "phone", true},
        {"both where not allowed", "c2", "both", false},
        {"an item that vanished", "c9", "pc", false},
        {"an unknown choice", "c1", "neither", false},
    };
    QVariantMap expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int attemptsBefore = attempts.count();
        auto choosing = controller->chooseResolution(c.id, c.choice);
        if (c.stored) {
            test::awaitTask(choosing);
            expected.insert(c.id, c.choice);
            // A stored choice starts one sync attempt, so the decision is sent without waiting for
            // another change. A refused one starts none.
            EXPECT_EQ(attempts.count(), attemptsBefore + 1);
        } else {
            try {
                test::awaitTask(choosing);
                ADD_FAILURE() << "accepted";
            } catch (const base::FormatError& e) {
                EXPECT_EQ(e.message(), sync::kChoiceChangedText);
            }
            EXPECT_EQ(attempts.count(), attemptsBefore);
        }
        const auto rows = test::await(database.query("SELECT content FROM dx_buffer WHERE name='choices'"));
        // As long as nothing has been chosen there is no "choices" row at all, not a row with an
        // empty object.
        if (expected.isEmpty()) {
            EXPECT_TRUE(rows.empty());
        } else {
            // A later choice rewrites the one row. The property is compared as well, so the table
            // and the status shown must agree.
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(QJsonDocument::fromJson(rows[0].at(0).toString().toUtf8()).toVariant().toMap(), expected);
        }
        EXPECT_EQ(controller->property("choices").toMap(), expected);
    }
}

#include "sync_controller_test.moc"

// All 20 pairs of five states and four events are listed. Busy is split in two so that EndWork
// knows where to return: BusyBeforeStart goes back to Created, while a Start that arrives during
// the work moves it to Busy, which ends in Started.
TEST(ControllerState, EveryEventHasItsTransitionsAndIsRefusedElsewhere) {
    using S = sync::ControllerState;
    using E = sync::ControllerEvent;
    struct Case {
        S from;
        E event;
        // Empty when the state refuses the event. Disposed refuses all four, a second Dispose
        // included, so there is no way out of it.
        std::optional<S> to;
    };
    const Case cases[] = {
        {S::Created, E::Start, S::Started},
        {S::Created, E::BeginWork, S::BusyBeforeStart},
        {S::Created, E::EndWork, std::nullopt},
        {S::Created, E::Dispose, S::Disposed},
        {S::BusyBeforeStart, E::Start, S::Busy},
        {S::BusyBeforeStart, E::BeginWork, std::nullopt},
        {S::BusyBeforeStart, E::EndWork, S::Created},
        {S::BusyBeforeStart, E::Dispose, S::Disposed},
        {S::Started, E::Start, std::nullopt},
        {S::Started, E::BeginWork, S::Busy},
        {S::Started, E::EndWork, std::nullopt},
        {S::Started, E::Dispose, S::Disposed},
        {S::Busy, E::Start, std::nullopt},
        {S::Busy, E::BeginWork, std::nullopt},
        {S::Busy, E::EndWork, S::Started},
        {S::Busy, E::Dispose, S::Disposed},
        {S::Disposed, E::Start, std::nullopt},
        {S::Disposed, E::BeginWork, std::nullopt},
        {S::Disposed, E::EndWork, std::nullopt},
        {S::Disposed, E::Dispose, std::nullopt},
    };
    for (const Case& c : cases) {
        // The enums are printed as numbers in declaration order, so a failing row can be found in
        // the table.
        SCOPED_TRACE(testing::Message() << int(c.from) << " on " << int(c.event));
        EXPECT_EQ(sync::nextState(c.from, c.event), c.to);
    }
}
