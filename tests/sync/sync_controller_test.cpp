#include "core/sync/sync_controller.h"
#include "test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace dx;

namespace {
class Holds : public ::testing::Test {
protected:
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

TEST_F(Holds, ReleasingTheLastHoldWhilePairedGivesExactlyOneAttempt) {
    pairAndRefresh();
    QSignalSpy attempts(&controller, &sync::SyncController::syncAttempted);
    QObject screen, dialog;
    controller.setHold(&screen, true);
    controller.setHold(&dialog, true);
    EXPECT_TRUE(controller.blocked());
    controller.setHold(&dialog, false);
    test::settle(50);
    EXPECT_EQ(attempts.count(), 0);
    controller.setHold(&screen, false);
    controller.setHold(&screen, false); // released twice: still one attempt
    EXPECT_FALSE(controller.blocked());
    EXPECT_TRUE(test::waitUntil([&] { return attempts.count() == 1; }));
    test::settle(50);
    EXPECT_EQ(attempts.count(), 1);
}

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
    EXPECT_EQ(observer, controller.navigatorObserver());
    QObject page, dialog, sheet;
    observer->pushed(&page, false);
    EXPECT_FALSE(controller.blocked());
    observer->pushed(&dialog, true);
    EXPECT_TRUE(controller.blocked());
    observer->replaced(&dialog, &sheet, true);
    EXPECT_TRUE(controller.blocked());
    observer->popped(&sheet);
    EXPECT_FALSE(controller.blocked());
    EXPECT_TRUE(test::waitUntil([&] { return attempts.count() >= 1; }));
}

TEST_F(Holds, ADestroyedHolderReleasesItsHold) {
    auto* menu = new QObject;
    controller.setHold(menu, true);
    EXPECT_TRUE(controller.blocked());
    delete menu;
    EXPECT_FALSE(controller.blocked());
}

TEST_F(Holds, DisposedControllerIsBlockedAndIgnoresHolds) {
    controller.dispose();
    EXPECT_TRUE(controller.blocked());
    QObject screen;
    controller.setHold(&screen, true);
    controller.setHold(&screen, false);
    EXPECT_TRUE(controller.blocked());
}
