// A phone that ends its session with a TLS close_notify and then waits for
// the computer, run inside the computer's network namespace by lan_netns_test:
// the sync controller serves its link on 192.168.77.1, lan_phone (mode
// "polite") in the phone's namespace.
#include "controller_test_support.h"
#include "lan_test_support.h"
#include "netns_phone.h"
#include "platform/network_interfaces_fake.h"
#include "platform/secure_store_fake.h"
#include "sync/lan_endpoint.h"
#include "sync/link_record.h"
#include "sync/sync_controller.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace dx;
using namespace dx::sync;

namespace {

using test::kComputer;
using test::Phone;

class PoliteClose : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::inNamespaces())
            GTEST_SKIP() << "runs only inside the namespaces that lan_netns_test makes";
        const LinkRecord link = test::testLink(kComputer, "vethc");
        test::await(database.execute("INSERT INTO dx_link(singleton,pair,include_new) VALUES(1,?,1)", {link.pair}));
        auto saving = saveLink(*store, link);
        test::awaitTask(saving);
        interfaces->addresses = {{"vethc", kComputer}};
        SyncControllerServices services;
        services.secureStore = store;
        services.networkInterfaces = interfaces;
        services.makeTimer = timers.maker();
        services.watchResume = [](QObject*, std::function<void()>) { return QMetaObject::Connection(); };
        controller = std::make_unique<SyncController>(database, std::move(services));
        auto starting = controller->start();
        test::awaitTask(starting);
        ASSERT_TRUE(
            test::waitUntil([&] { return controller->endpoint() && controller->endpoint()->isListening(); }, 10000))
            << controller->messageText().toStdString();
    }
    void TearDown() override { controller.reset(); }

    test::TempDatabase file;
    db::Database database{file.path()};
    std::shared_ptr<platform::FakeSecureStore> store = std::make_shared<platform::FakeSecureStore>();
    std::shared_ptr<platform::FakeNetworkInterfaces> interfaces = std::make_shared<platform::FakeNetworkInterfaces>();
    test::ManualTimers timers;
    std::unique_ptr<SyncController> controller;
};

} // namespace

TEST_F(PoliteClose, TheComputerClosesAtOnceWhenThePhoneSendsCloseNotify) {
    const LinkRecord link = test::testLink(kComputer, "vethc");
    bool seenConnected = false;
    QObject::connect(controller.get(), &SyncController::changed, [&] {
        if (controller->phoneConnected())
            seenConnected = true;
    });
    Phone phone({"polite", kComputer, link.pair, link.token});
    EXPECT_EQ(phone.line("reply"), QStringLiteral("reply ready")) << phone.output().toStdString();
    // The phone's close ends the session: the computer closes the connection
    // long before the phone's own 10 s wait runs out, and no longer counts it.
    EXPECT_EQ(phone.line("closed", 15000), QStringLiteral("closed")) << phone.output().toStdString();
    EXPECT_TRUE(seenConnected);
    EXPECT_TRUE(
        test::waitUntil([&] { return !controller->phoneConnected() && controller->endpoint()->pendingCount() == 0; }));
    ASSERT_TRUE(phone.finish());
}
