// The computer's waits in a session end to end, run inside the computer's
// network namespace by lan_netns_test: the endpoint serves its own database
// file on 192.168.77.1 and lan_phone, in the phone's namespace, connects and
// then stays silent.
#include "lan_test_support.h"
#include "netns_phone.h"
#include "sync/lan_endpoint.h"
#include "sync/sync_session.h"
#include "sync_data_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace dx;
using namespace dx::sync;

namespace {

using test::kComputer;

class SessionWaits : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::inNamespaces())
            GTEST_SKIP() << "runs only inside the namespaces that lan_netns_test makes";
        const QString path = QDir(folder.path()).filePath(QStringLiteral("dorvanex.db"));
        test::preparePairedFile(path, link.pair);
        computer = std::make_unique<db::Database>(path);
    }
    void startEndpoint(SessionLimits limits) {
        LanEndpointHooks hooks;
        hooks.statusChanged = [this] { ++statusChanges; };
        endpoint = std::make_unique<LanEndpoint>(NetworkChoice{"vethc", kComputer}, test::testIdentity(), link, hooks,
                                                 sessionRunner(*computer, limits));
        endpoint->start();
        ASSERT_TRUE(endpoint->isListening());
    }
    // How long the phone waited until the computer closed the connection.
    qint64 closedAfterMs(test::Phone& phone) {
        EXPECT_EQ(phone.line(QStringLiteral("ended "), 20000), QStringLiteral("ended Mất kết nối"))
            << phone.output().toStdString();
        return phone.line(QStringLiteral("after "), 1000).mid(6).toLongLong();
    }

    QTemporaryDir folder;
    const LinkRecord link = test::testLink(kComputer, "vethc");
    std::unique_ptr<db::Database> computer;
    // Closed (by its destructor) before the database goes.
    std::unique_ptr<LanEndpoint> endpoint;
    int statusChanges = 0;
};

} // namespace

TEST_F(SessionWaits, AConnectionWithoutAnOpeningMessageIsClosedAfterSixSeconds) {
    startEndpoint({});
    ASSERT_FALSE(HasFatalFailure());
    test::Phone phone({"silent", kComputer, link.pin});
    // The computer's wait begins when its side of the handshake is done,
    // just after the phone's; the phone would give up only after 15 s.
    const qint64 waited = closedAfterMs(phone);
    EXPECT_GE(waited, 5900);
    EXPECT_LT(waited, 12000);
    EXPECT_TRUE(phone.finish());
    EXPECT_TRUE(test::waitUntil([&] { return endpoint->pendingCount() == 0; }));
    EXPECT_EQ(statusChanges, 0);
}

TEST_F(SessionWaits, AReadySessionThatHearsNothingIsClosedAfterItsWait) {
    SessionLimits limits;
    limits.messageSeconds = 2;
    startEndpoint(limits);
    ASSERT_FALSE(HasFatalFailure());
    test::Phone phone({"session", kComputer, link.pin, link.pair, link.token});
    EXPECT_EQ(phone.line(QStringLiteral("reply")), QStringLiteral("reply ready")) << phone.output().toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return endpoint->hasSessions(); }));
    const qint64 waited = closedAfterMs(phone);
    EXPECT_GE(waited, 1800);
    EXPECT_LT(waited, 12000);
    EXPECT_TRUE(phone.finish());
    // The endpoint forgot the session and told the controller both times.
    EXPECT_TRUE(test::waitUntil([&] { return !endpoint->hasSessions() && endpoint->pendingCount() == 0; }));
    EXPECT_EQ(statusChanges, 2);
}
