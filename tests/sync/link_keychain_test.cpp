// The link record in the platform's real secure store: QtKeychain over the
// Secret Service on Linux (with_keyring.sh provides a private, unlocked
// keyring), over the Windows credential store under Wine.
#include "sync/link_record.h"

#include "lan_test_support.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include "wire_test_support.h"

#include <gtest/gtest.h>

using namespace dx;
using namespace dx::sync;
using dx::test::run;

namespace {

QCoro::Task<std::optional<QString>> readEntry(platform::SecureStore& store) {
    auto reading = store.read(kLinkStorageKey);
    co_return co_await reading;
}
} // namespace

TEST(LinkKeychain, SaveLoadReplaceDelete) {
    platform::KeychainSecureStore store;
    run(deleteLink(store)); // nothing there: still fine
    EXPECT_FALSE(run(loadLink(store)));

    LinkRecord record{
        newRandomToken(),
        newRandomToken(),
        QStringLiteral("192.168.1.10"),
        QString(64, QLatin1Char('a')),
        QStringLiteral("Wi-Fi"),
        LanIdentity{QStringLiteral("-----BEGIN CERTIFICATE-----\nAAAA\r\nBBBB\n-----END CERTIFICATE-----"),
                    QStringLiteral("-----BEGIN EC PRIVATE KEY-----\nCCCC\n-----END EC PRIVATE KEY-----")}};
    run(saveLink(store, record));
    EXPECT_EQ(run(loadLink(store)), record);

    const LinkRecord moved = withAddress(record, QStringLiteral("10.0.0.7"), QStringLiteral("Ethernet"));
    run(saveLink(store, moved));
    EXPECT_EQ(run(loadLink(store)), moved);

    // The raw entry is the record's JSON text under the one key.
    const std::optional<QString> raw = run(readEntry(store));
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->toStdString(), serialise(linkToJson(moved)));
    run(deleteLink(store));
    EXPECT_FALSE(run(loadLink(store)));
}

// A record as pairing writes it, with a real certificate and key: the
// Windows credential store keeps at most 2,560 bytes per entry.
TEST(LinkKeychain, ARecordWithARealIdentityIsKeptWhole) {
    platform::KeychainSecureStore store;
    LinkRecord record = test::testLink(QStringLiteral("192.168.100.200"), QStringLiteral("Wi\u2011Fi 2"));
    record.pair = newRandomToken();
    record.token = newRandomToken();
    run(saveLink(store, record));
    EXPECT_EQ(run(loadLink(store)), record);
    const std::optional<QString> raw = run(readEntry(store));
    ASSERT_TRUE(raw);
    // Stored as UTF-16 on Windows: two bytes a unit.
    EXPECT_LE(raw->size() * 2, 2560) << raw->size() << " units";
    run(deleteLink(store));
}
