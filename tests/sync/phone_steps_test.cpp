// The phone's two data steps: the request it builds from its queue and the
// way it takes over the computer's reply.
#include "sync_pair_harness.h"

#include <gtest/gtest.h>

using namespace dx;
using sync::Json;

namespace {

// Each test starts from two database files that have already been through one session, so both
// hold the same two workers on two sites and the phone stands at revision 1. The hand-written
// replies below count from that 1.
class PhoneSteps : public ::testing::Test {
protected:
    void SetUp() override {
        const qint64 s = pair.computer.site("Nhà kho");
        pair.computer.worker(s, "An");
        const qint64 s2 = pair.computer.site("Cầu cảng");
        pair.computer.worker(s2, "Bình");
        pair.session();
        // Without this check a session that carried nothing over would show up later as UPDATE
        // statements that match no row.
        ASSERT_EQ(pair.phone.count("SELECT count(*) FROM workers"), 2);
    }
    sync::SyncStatus phoneStatus() { return sync::readStatus(*pair.phone.c); }

    // The paths must exist before the pair that opens them, and phone is a reference into pair, so
    // this declaration order has to stay.
    test::TempDatabase a, b;
    test::SyncPair pair{a.path(), b.path()};
    test::PairedFile& phone = pair.phone;
};

} // namespace

TEST_F(PhoneSteps, AFocusSiteIsSentAloneAndTheOthersAreRemaining) {
    // With no WHERE clause the edit touches both workers, which puts both sites in the queue. The
    // ascending and descending reads then pick one uid each, and the ASSERT_NE proves that they
    // are two different sites.
    phone.c->execute("UPDATE workers SET phone='0901'");
    const QString first = phone.c->scalar("SELECT site_uid FROM dx_queue ORDER BY site_uid").toString();
    const QString second = phone.c->scalar("SELECT site_uid FROM dx_queue ORDER BY site_uid DESC").toString();
    ASSERT_NE(first, second);
    const Json all = pair.phoneRequest(std::nullopt, {});
    EXPECT_EQ(all["delta"].size(), 2u);
    EXPECT_EQ(all["sites"].size(), 2u);
    EXPECT_TRUE(all["remaining"].empty());
    EXPECT_EQ(all["revision"], 1);
    EXPECT_EQ(all["chunkIndex"], 2);

    // A focus narrows the request to one site's change. The other site is named in "remaining", so
    // it is put off and not lost.
    const Json focused = pair.phoneRequest(second, {});
    EXPECT_EQ(focused["delta"].size(), 1u);
    EXPECT_EQ(focused["sites"], Json::array({second.toStdString()}));
    EXPECT_EQ(focused["remaining"], Json::array({first.toStdString()}));

    const Json skipping = pair.phoneRequest(std::nullopt, {first});
    EXPECT_EQ(skipping["sites"], Json::array({second.toStdString()}));
    EXPECT_EQ(skipping["skip"], Json::array({first.toStdString()}));
}

TEST_F(PhoneSteps, AReplyTwoRevisionsAheadIsRefused) {
    // A dump of the whole file shows a partial write in any table, which a look at the revision
    // alone would miss.
    const QString before = test::dumpFile(*phone.c);
    // The phone is at 1, so 2 would be the next revision and 3 skips one.
    const Json reply{{"revision", 3},
                     {"chunkIndex", 3},
                     {"more", false},
                     {"conflicts", Json::array()},
                     {"choices", Json::object()},
                     {"held", Json::array()},
                     {"agreed", Json::object()}};
    EXPECT_THROW(pair.phoneApply(reply), base::FormatError);
    EXPECT_EQ(test::dumpFile(*phone.c), before);
}

TEST_F(PhoneSteps, AReplyOfTheSameRevisionAppliesNothingAndAsksNoAcknowledgement) {
    const Json reply{{"revision", 1},
                     {"chunkIndex", 1},
                     {"more", false},
                     {"conflicts", Json::array()},
                     {"choices", Json::object()},
                     {"held", Json::array()}};
    // An empty result means there is no revision to hand to computerAck.
    EXPECT_EQ(pair.phoneApply(reply), std::nullopt);
    EXPECT_EQ(phoneStatus().revision, 1);
}

TEST_F(PhoneSteps, AnEditMadeWhileTheReplyWasOnItsWayIsKeptAndSentNext) {
    phone.c->execute("UPDATE workers SET phone='0901' WHERE full_name='An'");
    // The request is built before the role edit, so the reply can answer for the phone number
    // alone. Applying it gives revision 2 (1 + 1) and must leave the later edit queued, hence one
    // pending change.
    const Json request = pair.phoneRequest(std::nullopt, {});
    const Json reply = pair.computerExchange(request);
    // Meanwhile on the phone: another column of the same worker.
    phone.c->execute("UPDATE workers SET role='Phụ hồ' WHERE full_name='An'");
    const auto applied = pair.phoneApply(reply);
    ASSERT_EQ(applied, 2);
    EXPECT_EQ(phone.c->scalar("SELECT role FROM workers WHERE full_name='An'").toString(), "Phụ hồ");
    EXPECT_EQ(phoneStatus().pending, 1);
    pair.computerAck(*applied, reply["chunkIndex"]);
    pair.session();
    EXPECT_EQ(pair.computer.c->scalar("SELECT role FROM workers WHERE full_name='An'").toString(), "Phụ hồ");
    EXPECT_EQ(pair.computer.c->scalar("SELECT phone FROM workers WHERE full_name='An'").toString(), "0901");
}

TEST_F(PhoneSteps, ARealDisagreementFoundOnThePhoneIsStoredAsAConflict) {
    // The order makes the conflict: the computer's 0902 travels in the reply, while 0903 is typed
    // after the request has left. The computer never saw 0903, so the clash can first be noticed
    // in phoneApply.
    pair.computer.c->execute("UPDATE workers SET phone='0902' WHERE full_name='An'");
    const Json request = pair.phoneRequest(std::nullopt, {});
    const Json reply = pair.computerExchange(request);
    ASSERT_TRUE(reply.contains("received"));
    phone.c->execute("UPDATE workers SET phone='0903' WHERE full_name='An'");
    EXPECT_EQ(pair.phoneApply(reply), std::nullopt);
    const auto st = phoneStatus();
    ASSERT_EQ(st.conflicts.size(), 1u);
    EXPECT_EQ(st.conflicts[0].android, QString("0903"));
    EXPECT_EQ(st.conflicts[0].windows, QString("0902"));
    // Until somebody chooses, the phone keeps its own value and its revision does not move on.
    EXPECT_EQ(phone.c->scalar("SELECT phone FROM workers WHERE full_name='An'").toString(), "0903");
    EXPECT_EQ(st.revision, 1);
}
