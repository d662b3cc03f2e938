#include "platform/secure_store_fake.h"
#include "sync/lan_identity.h"
#include "sync/link_record.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include "log_capture.h"
#include "wire_test_support.h"

#include <gtest/gtest.h>

#include <set>

using namespace dx;
using namespace dx::sync;
using dx::test::expectSyncDataError;
using dx::test::run;

namespace {

const QString kPair = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA_");
const QString kToken = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb-");
const QString kPin = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

Json storedRecord() {
    return Json{{"pair", kPair.toStdString()},
                {"token", kToken.toStdString()},
                {"address", "192.168.1.10"},
                {"pin", kPin.toStdString()},
                {"adapter", "Wi-Fi"}};
}

} // namespace

TEST(RandomToken, Is43Base64UrlCharactersAndFresh) {
    std::set<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString token = newRandomToken();
        ASSERT_EQ(token.size(), 43);
        EXPECT_FALSE(token.contains(QLatin1Char('=')) || token.contains(QLatin1Char('+')) ||
                     token.contains(QLatin1Char('/')))
            << token.toStdString();
        EXPECT_EQ(QByteArray::fromBase64(token.toLatin1(), QByteArray::Base64UrlEncoding).size(), 32);
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(PrivateAddress, Rule) {
    for (const char* yes : {"192.168.1.10", "10.0.0.5", "172.31.255.1", "172.16.0.1", "10.255.255.255"})
        EXPECT_TRUE(isPrivateIPv4(QString::fromLatin1(yes))) << yes;
    for (const char* no :
         {"172.32.0.1", "172.15.0.1", "127.0.0.1", "169.254.1.1", "8.8.8.8", "010.0.0.5", " 10.0.0.5", "10.0.0.5 ",
          "10.1", "192.168.1", "192.168.1.256", "fd00::1", "::1", "::ffff:192.168.1.10", "", "host", "192.169.0.1"})
        EXPECT_FALSE(isPrivateIPv4(QString::fromLatin1(no))) << no;
}

TEST(LinkJson, ReadsAndChecksAStoredRecord) {
    const LinkRecord record = linkFromJson(storedRecord());
    EXPECT_EQ(record.pair, kPair);
    EXPECT_EQ(record.token, kToken);
    EXPECT_EQ(record.address, QStringLiteral("192.168.1.10"));
    EXPECT_EQ(record.pin, kPin);
    EXPECT_EQ(record.adapter, QStringLiteral("Wi-Fi"));
    EXPECT_FALSE(record.identity);

    // Values that fail the checks: the sync data error.
    const struct {
        const char* key;
        Json value;
    } refused[] = {
        {"pair", std::string(42, 'a')},
        {"pair", std::string(44, 'a')},
        {"token", std::string(42, 'a') + "="},
        {"token", std::string(42, 'a') + "+"},
        {"pin", "0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef"},
        {"pin", std::string(63, 'a')},
        {"address", "127.0.0.1"},
        {"address", "010.0.0.5"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::Message() << c.key << "=" << c.value.dump());
        Json stored = storedRecord();
        stored[c.key] = c.value;
        expectSyncDataError([&] { linkFromJson(stored); });
    }
    // Missing or non-text members: a malformed record.
    for (const char* key : {"pair", "token", "address", "pin"}) {
        Json missing = storedRecord();
        missing.erase(key);
        EXPECT_THROW(linkFromJson(missing), MalformedLinkError) << key;
        Json number = storedRecord();
        number[key] = 5;
        EXPECT_THROW(linkFromJson(number), MalformedLinkError) << key;
    }
    Json adapterNumber = storedRecord();
    adapterNumber["adapter"] = 1;
    EXPECT_THROW(linkFromJson(adapterNumber), MalformedLinkError);
}

TEST(LinkJson, AbsentOrNullAdapterAndCertificate) {
    Json stored = storedRecord();
    stored["adapter"] = nullptr;
    stored["certificate"] = nullptr;
    const LinkRecord nulls = linkFromJson(stored);
    EXPECT_EQ(nulls.adapter, QString());
    EXPECT_FALSE(nulls.identity);
    stored.erase("adapter");
    stored.erase("certificate");
    EXPECT_EQ(linkFromJson(stored).adapter, QString());

    stored["certificate"] = "CERT";
    stored["privateKey"] = "KEY";
    const LinkRecord withIdentity = linkFromJson(stored);
    ASSERT_TRUE(withIdentity.identity);
    EXPECT_EQ(withIdentity.identity->certificate, QStringLiteral("CERT"));
    EXPECT_EQ(withIdentity.identity->privateKey, QStringLiteral("KEY"));
    stored.erase("privateKey");
    EXPECT_THROW(linkFromJson(stored), MalformedLinkError);
}

TEST(LinkJson, FiveOrSevenKeysInOrder) {
    LinkRecord record = linkFromJson(storedRecord());
    EXPECT_EQ(serialise(linkToJson(record)), R"({"pair":")" + kPair.toStdString() + R"(","token":")" +
                                                 kToken.toStdString() + R"(","address":"192.168.1.10","pin":")" +
                                                 kPin.toStdString() + R"(","adapter":"Wi-Fi"})");
    record.identity = LanIdentity{QStringLiteral("C\r\nD"), QStringLiteral("K")};
    const Json seven = linkToJson(record);
    std::vector<std::string> keys;
    for (const auto& [key, value] : seven.items())
        keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"pair", "token", "address", "pin", "adapter", "certificate", "privateKey"}));
    EXPECT_EQ(linkFromJson(seven), record);
}

TEST(LinkJoin, BuildsTheRecordAndChecksPairAndToken) {
    const LanIdentity identity = buildLanIdentity(QDateTime::currentSecsSinceEpoch()).identity;
    const NetworkChoice network{QStringLiteral("eth0"), QStringLiteral("10.0.0.5")};
    const LinkRecord record = linkFromJoin(kPair, kToken, network, identity);
    EXPECT_EQ(record.address, network.address);
    EXPECT_EQ(record.adapter, network.adapter);
    EXPECT_EQ(record.pin, certificateFingerprint(identity.certificate));
    EXPECT_EQ(record.identity, identity);
    EXPECT_EQ(linkFromJson(linkToJson(record)), record);

    for (const QString& bad : {QString(42, QLatin1Char('a')), QString(44, QLatin1Char('a')),
                               QString(42, QLatin1Char('a')) + QLatin1Char('=')}) {
        expectSyncDataError([&] { linkFromJoin(bad, kToken, network, identity); });
        expectSyncDataError([&] { linkFromJoin(kPair, bad, network, identity); });
    }
}

TEST(LinkJoin, WithAddressKeepsEverythingElse) {
    LinkRecord record = linkFromJson(storedRecord());
    record.identity = LanIdentity{QStringLiteral("C"), QStringLiteral("K")};
    const LinkRecord moved = withAddress(record, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(moved.address, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(moved.adapter, QStringLiteral("Wi-Fi"));
    EXPECT_EQ(moved.pair, record.pair);
    EXPECT_EQ(moved.pin, record.pin);
    EXPECT_EQ(moved.identity, record.identity);
    EXPECT_EQ(withAddress(record, QStringLiteral("10.0.0.9"), QStringLiteral("eth1")).adapter, QStringLiteral("eth1"));
    EXPECT_EQ(record.address, QStringLiteral("192.168.1.10")); // the original stays
}

TEST(LinkStorage, SavesLoadsAndDeletesUnderTheOneKey) {
    platform::FakeSecureStore store;
    EXPECT_FALSE(run(loadLink(store)));

    LinkRecord record = linkFromJson(storedRecord());
    record.identity = LanIdentity{QStringLiteral("C"), QStringLiteral("K")};
    run(saveLink(store, record));
    ASSERT_EQ(store.calls.size(), 2);
    EXPECT_EQ(store.calls[1].operation, QStringLiteral("write"));
    EXPECT_EQ(store.calls[1].key, QStringLiteral("dorvanex.local-sync.v1"));
    EXPECT_EQ(store.calls[1].value.toStdString(), serialise(linkToJson(record)));
    EXPECT_EQ(run(loadLink(store)), record);

    run(deleteLink(store));
    EXPECT_EQ(store.calls.last().operation, QStringLiteral("remove"));
    EXPECT_TRUE(store.entries.isEmpty());
    EXPECT_FALSE(run(loadLink(store)));
    for (const auto& call : store.calls)
        EXPECT_EQ(call.key, kLinkStorageKey);
}

TEST(LinkStorage, LoadFailsOnBadTextAndStoreFailuresPassThrough) {
    platform::FakeSecureStore store;
    const struct {
        const char* text;
        bool syncDataError;
    } cases[] = {{"not json", false},
                 {"[1,2]", false},
                 {R"({"pair":1})", false},
                 {R"({"pair":"short","token":"t","address":"10.0.0.1","pin":"p"})", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        store.entries[kLinkStorageKey] = QString::fromUtf8(c.text);
        if (c.syncDataError)
            expectSyncDataError([&] { run(loadLink(store)); });
        else
            EXPECT_THROW(run(loadLink(store)), MalformedLinkError);
    }

    store.failure = platform::SecureStoreError(7, QStringLiteral("no backend"));
    EXPECT_THROW(run(loadLink(store)), platform::SecureStoreError);
    EXPECT_THROW(run(saveLink(store, linkFromJson(storedRecord()))), platform::SecureStoreError);
    EXPECT_THROW(run(deleteLink(store)), platform::SecureStoreError);
}

// A stored link that cannot be opened says in the log which step failed, and
// nothing of the record: not the token, the pair, the private key, nor a
// parser's message quoting the text.
TEST(LinkStorage, AFailedLoadLogsTheStepAndNoneOfTheRecord) {
    const std::string key = "-----BEGIN PRIVATE KEY-----MIGHAgEAMBMGByqGSM49AgEGCCqGSM49";
    Json badPin = storedRecord();
    badPin["pin"] = "not a pin";
    badPin["certificate"] = "C";
    badPin["privateKey"] = key;
    Json noAddress = storedRecord();
    noAddress.erase("address");
    const std::string token = kToken.toStdString();
    const struct {
        std::string text;
        const char* step;
    } cases[] = {
        {"{\"pair\":\"" + kPair.toStdString() + "\",\"token\":\"" + token + "\" " + key, "not JSON"},
        {"[\"" + token + "\"]", "not an object"},
        {serialise(noAddress), "\"address\" is missing"},
        {serialise(badPin), "is not valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        platform::FakeSecureStore store;
        store.entries[kLinkStorageKey] = QString::fromStdString(c.text);
        test::LogCapture log;
        EXPECT_ANY_THROW(run(loadLink(store)));
        EXPECT_EQ(log.linesWith(
                         {QStringLiteral("dorvanex.sync warning: link record unreadable: "), QString::fromUtf8(c.step)})
                      .size(),
                  1)
            << log.all().toStdString();
        for (const QString& secret : {kToken, kPair, QString::fromStdString(key), QStringLiteral("MIGHAgEA")})
            EXPECT_FALSE(log.all().contains(secret)) << log.all().toStdString();
    }

    platform::FakeSecureStore store;
    test::LogCapture log;
    EXPECT_FALSE(run(loadLink(store)));
    EXPECT_EQ(log.linesWith({QStringLiteral("dorvanex.sync info: no link record is stored")}).size(), 1);
    store.failure = platform::SecureStoreError(4, QStringLiteral("Collection is locked"));
    EXPECT_THROW(run(loadLink(store)), platform::SecureStoreError);
    EXPECT_EQ(log.linesWith({QStringLiteral("dorvanex.sync warning: link record not read: the secure store failed"),
                             QStringLiteral("Collection is locked")})
                  .size(),
              1)
        << log.all().toStdString();
}
