// The computer's exchange and acknowledgement, and the store operations that
// take a merged result over: patches, base, conflicts, stored replies.
#include "sync_pair_harness.h"

#include <gtest/gtest.h>

using namespace dx;
using sync::Json;
using sync::RowMap;

namespace {

// The chunk index is always the revision plus one, so request(0) asks for step 1, the numbers the
// reply then carries. Skip and choices start empty; a test that needs choices sets them on the
// returned object.
Json request(qint64 revision, const Json& delta = Json::object(), std::vector<std::string> sites = {},
             std::vector<std::string> remaining = {}) {
    return Json{{"revision", revision},   {"chunkIndex", revision + 1}, {"delta", delta},           {"sites", sites},
                {"remaining", remaining}, {"skip", Json::array()},      {"choices", Json::object()}};
}

class ExchangeTest : public ::testing::Test {
protected:
    Json exchange(const Json& req) { return pair.computerExchange(req); }
    sync::SyncStatus status() { return sync::readStatus(*pc.c); }

    // Declaration order matters: the pair is built from the paths of a and b, pc binds to a member
    // of the pair, and destruction runs in reverse, so the pair goes before its files.
    test::TempDatabase a, b;
    test::SyncPair pair{a.path(), b.path()};
    test::PairedFile& pc = pair.computer;
    qint64 now = 1'000'000'000;
    void SetUp() override {
        // The clock reads the member at each call, so a test moves time by assigning now and can
        // compare last_ok exactly.
        pair.context.nowMs = [this] { return now; };
    }
};

const std::string kNewSite = "p" + std::string(32, 'a');
const std::string kNewWorker = "w" + std::string(32, 'b');

Json siteRow(const std::string& name) {
    return {{"name", name},          {"location", nullptr},       {"morning_weight", 0.5}, {"afternoon_weight", 0.5},
            {"evening_weight", 0.5}, {"evening_multiplier", 1.5}, {"status", "ACTIVE"},    {"created_at", 1700000000}};
}
// Here project_id holds the site's uid, not a local id; applying a patch has to translate it into
// the id of this file.
Json workerRow(const std::string& site, const std::string& name) {
    return {{"project_id", site}, {"full_name", name},  {"role", "Thợ"},
            {"phone", nullptr},   {"daily_rate", 1000}, {"is_active", 1}};
}

} // namespace

TEST_F(ExchangeTest, IdleRefreshesTheLastSuccessOnlyWhenAwaitedOrOld) {
    // The last success is 10 s old, recent enough that an idle step leaves it alone.
    pc.c->execute("UPDATE dx_link SET last_ok=?", {now - 10'000});
    Json reply = exchange(request(0));
    EXPECT_EQ(reply, (Json{{"revision", 0}, {"idle", true}, {"more", false}}));
    EXPECT_EQ(status().lastOkMs, now - 10'000);
    now += 40'000; // 50 s after the last success
    exchange(request(0, Json::object(), {}, {"p1"}));
    EXPECT_EQ(status().lastOkMs, now);
    // With last_ok set to now and the clock moved by 1 ms, age cannot cause the refresh below, so
    // it must come from the pending acknowledgement.
    pc.c->execute("UPDATE dx_link SET awaiting_ack=1, last_ok=?", {now});
    now += 1;
    // One behind is the repeat case; in step with awaiting clears it.
    pc.c->execute("INSERT INTO dx_receipt_chunks VALUES (0, '{}')");
    // The request's revision equals the computer's own, which shows that the phone holds the last
    // reply. That counts as the acknowledgement: the flag clears and the stored reply is dropped.
    exchange(request(0));
    EXPECT_FALSE(status().awaitingAck);
    EXPECT_EQ(status().lastOkMs, now);
    EXPECT_EQ(pc.count("SELECT count(*) FROM dx_receipt_chunks"), 0);
}

TEST_F(ExchangeTest, AStepThatChangesDataIsStoredRepeatedAndAcknowledged) {
    const qint64 s = pc.site("Nhà kho");
    const qint64 w = pc.worker(s, "An");
    // 700 marks plus the site and the worker make 702 rows, more than the 500 records one step
    // agrees on.
    pc.markDays(s, w, 700);
    const Json reply = exchange(request(0));
    EXPECT_EQ(reply["revision"], 1);
    EXPECT_EQ(reply["chunkIndex"], 1);
    EXPECT_EQ(reply["more"], true); // 702 rows: the site was cut short
    EXPECT_EQ(reply["agreed"].size(), 500u);
    EXPECT_TRUE(status().awaitingAck);
    EXPECT_EQ(status().revision, 1);
    EXPECT_EQ(pc.count("SELECT count(*) FROM dx_receipt_chunks"), 1); // within the limits of one page
    EXPECT_EQ(sync::readStoredReply(*pc.c), reply);

    // The computer is now at revision 1 while the phone still says 0, as after a lost reply. The
    // computer answers with the stored step instead of merging again.
    Json again = exchange(request(0));
    EXPECT_EQ(again["agreed"], reply["agreed"]);
    EXPECT_EQ(again["more"], true);
    // With the computer at revision 1, -1 is two behind and 3 is two ahead. Neither can be a
    // repeat or the next step, so both throw.
    EXPECT_THROW(exchange(request(-1)), base::FormatError);
    EXPECT_THROW(exchange(request(3)), base::FormatError);

    // The acknowledgement must carry the numbers of the stored reply, here 1 and 1; a 0 in second
    // place is refused.
    EXPECT_THROW(pair.computerAck(1, 0), base::FormatError);
    pair.computerAck(1, 1);
    EXPECT_FALSE(status().awaitingAck);
    EXPECT_EQ(status().lastOkMs, now);
    EXPECT_EQ(pc.count("SELECT count(*) FROM dx_receipt_chunks"), 0);
}

// Neither copy has a base row, so the name alone links them: "nha kho" and "Nhà Kho" are equal
// once case and accents are folded. While the phone still lists the site as remaining, the reply
// is a focus on it and the revision stays 0.
TEST_F(ExchangeTest, APhoneSiteMatchesANeverAgreedLocalSiteByFoldedName) {
    pc.site("nha kho");
    const Json delta{{kNewSite, siteRow("Nhà Kho")}};
    EXPECT_EQ(exchange(request(0, delta, {kNewSite}, {kNewSite})), (Json{{"revision", 0}, {"focus", kNewSite}}));
    // Not remaining any more: both copies are offered as duplicates.
    const Json reply = exchange(request(0, delta, {kNewSite}));
    // One conflict covers the two copies, and both uids are held until a choice is made. The title
    // takes the phone's spelling of the name.
    ASSERT_EQ(reply["conflicts"].size(), 1u);
    EXPECT_EQ(reply["conflicts"][0]["title"], "Hai công trình cùng tên • Nhà Kho");
    EXPECT_EQ(reply["held"].size(), 2u);
}

TEST_F(ExchangeTest, TwoMatchedSitesWithDeletedWorkersGetAFocusOnTheFirst) {
    const qint64 s1 = pc.site("A"), s2 = pc.site("B");
    const qint64 w1 = pc.worker(s1, "An"), w2 = pc.worker(s2, "Bình");
    // From here both sites have a base, so the deletions that follow are the computer's only
    // changes against it.
    pc.agreeAll();
    pc.c->execute("DELETE FROM workers WHERE id IN (?,?)", {w1, w2});
    std::string u1 = pc.uid('p', s1).toStdString(), u2 = pc.uid('p', s2).toStdString();
    // Insertion order does not tell which uid is smaller, and the expected focus is the smaller
    // one, so the names are put in order first.
    if (u2 < u1)
        std::swap(u1, u2);
    Json delta{{u1, siteRow("A2")}, {u2, siteRow("B2")}};
    const Json reply = exchange(request(0, delta, {u1, u2}));
    EXPECT_EQ(reply, (Json{{"revision", 0}, {"focus", u1}}));
}

TEST_F(ExchangeTest, APatchInsertsSitesBeforeWorkersWithFreshIdsKeysAndScope) {
    const qint64 old = pc.site("Old");
    // Inserting and deleting a site moves the id sequence on. If the patch took the highest
    // existing id plus one, it would hand out the old id again and fail the check below.
    pc.c->execute("DELETE FROM projects WHERE id=?", {old});
    pc.c->execute("DELETE FROM dx_queue");
    pc.c->execute("DELETE FROM dx_scope");
    RowMap patch;
    patch.set(kNewWorker, workerRow(kNewSite, "An")); // listed first, written second
    patch.set(kNewSite, siteRow("Mới"));
    pc.c->transaction([&] { sync::applyPatch(*pc.c, patch); });
    const qint64 site = pc.localId(QString::fromStdString(kNewSite));
    EXPECT_EQ(site, old + 1); // the sequence goes on
    EXPECT_EQ(pc.count("SELECT project_id FROM workers WHERE id=?", {pc.localId(QString::fromStdString(kNewWorker))}),
              site);
    EXPECT_EQ(pc.count("SELECT count(*) FROM dx_scope WHERE uid=?", {QString::fromStdString(kNewSite)}), 1);
    // Rows written by a patch must not enter the queue, or the merged result would count as a new
    // local change.
    EXPECT_EQ(pc.count("SELECT count(*) FROM dx_queue"), 0);
    EXPECT_EQ(pc.count("SELECT applying FROM dx_link"), 0);

    RowMap remove;
    // A null row means deletion. The patch names the site alone, yet its worker, the keys and the
    // scope row must go with it.
    remove.set(kNewSite, nullptr);
    pc.c->transaction([&] { sync::applyPatch(*pc.c, remove); });
    EXPECT_EQ(pc.count("SELECT count(*) FROM workers"), 0);
    EXPECT_EQ(pc.count("SELECT count(*) FROM dx_keys"), 0);
    EXPECT_EQ(pc.count("SELECT count(*) FROM dx_scope"), 0);
}

TEST_F(ExchangeTest, APatchTouchingARecordOutsideTheScopeChangesNothing) {
    // This has to come before the site is created, so that the new site stays outside the scope.
    pc.c->execute("UPDATE dx_link SET include_new=0");
    const qint64 s = pc.site("Riêng");
    const qint64 w = pc.worker(s, "An");
    const QString before = test::dumpFile(*pc.c);
    RowMap patch;
    patch.set(pc.uid('w', w).toStdString(), workerRow(pc.uid('p', s).toStdString(), "Đổi"));
    try {
        // The error must leave through the transaction, which rolls back; the dumps compare the
        // file before and after. A plain EXPECT_THROW would not check the message.
        pc.c->transaction([&] { sync::applyPatch(*pc.c, patch); });
        FAIL() << "no failure";
    } catch (const base::FormatError& e) {
        EXPECT_EQ(e.message(), sync::kOutsideScopeText);
    }
    EXPECT_EQ(test::dumpFile(*pc.c), before);
}

TEST_F(ExchangeTest, StoringNoConflictsWithoutMoreDeletesBothRows) {
    sync::writeBuffer(*pc.c, "conflicts", Json::array());
    sync::writeBuffer(*pc.c, "choices", Json{{std::string(64, 'a'), "pc"}});
    // With no conflicts and nothing more to come, the choices have no further use. With more set,
    // as in the second call, they are kept for the following steps.
    sync::storeConflicts(*pc.c, {}, Json{{std::string(64, 'a'), "pc"}}, false);
    EXPECT_EQ(pc.count("SELECT count(*) FROM dx_buffer"), 0);
    sync::storeConflicts(*pc.c, {}, Json{{std::string(64, 'a'), "pc"}}, true);
    EXPECT_EQ(pc.count("SELECT count(*) FROM dx_buffer WHERE name='choices'"), 1);
}

TEST_F(ExchangeTest, SplitPagesRebuildTheBody) {
    Json body{{"revision", 3}, {"more", false}, {"agreed", Json::object()}, {"held", Json::array()}};
    for (int i = 0; i < 1100; ++i)
        body["agreed"]['p' + std::to_string(i)] = nullptr;
    body["held"].push_back("p1");
    const auto pages = sync::splitBody(body);
    ASSERT_EQ(pages.size(), 5u);
    // The first page has the scalar members and empty containers; the other four carry the 1101
    // entries of agreed and held.
    EXPECT_EQ(pages[0], (Json{{"revision", 3}, {"more", false}, {"agreed", Json::object()}, {"held", Json::array()}}));
    Json rebuilt = pages[0];
    for (size_t i = 1; i < pages.size(); ++i)
        sync::mergePage(rebuilt, pages[i]);
    EXPECT_EQ(rebuilt, body);
    // A page of revision 4 cannot join a body of revision 3, so pages of two replies never mix.
    EXPECT_THROW(sync::mergePage(rebuilt, Json{{"revision", 4}}), base::FormatError);

    sync::storeReply(*pc.c, body);
    EXPECT_EQ(pc.count("SELECT count(*) FROM dx_receipt_chunks"), 5);
    // Parts count from 0, so five pages end at part 4.
    EXPECT_EQ(pc.count("SELECT max(part) FROM dx_receipt_chunks"), 4);
    EXPECT_EQ(sync::readStoredReply(*pc.c), body);
}

TEST_F(ExchangeTest, ChoicesThatDifferBetweenTheMachinesAreDisputed) {
    const qint64 s = pc.site("A");
    pc.worker(s, "An");
    const std::string id(64, 'e'), kept(64, 'f');
    // The machines disagree on the first id and agree on the second, so just the first may be
    // reported as disputed.
    sync::writeBuffer(*pc.c, "choices", Json{{id, "phone"}, {kept, "pc"}});
    Json req = request(0);
    req["choices"] = Json{{id, "pc"}, {kept, "pc"}};
    const Json reply = exchange(req);
    EXPECT_EQ(reply["disputed"], Json::array({id}));
    EXPECT_EQ(reply["revision"], 1);
    EXPECT_EQ(reply["choices"], Json::object()); // no conflicts and nothing more
    EXPECT_EQ(pc.count("SELECT count(*) FROM dx_buffer WHERE name='choices'"), 0);
}
