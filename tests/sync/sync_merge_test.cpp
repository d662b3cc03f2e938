// The merge of both machines' changes: conflicts, held sites, validation and
// the texts that describe a conflict.
#include "base/formatting.h"
#include "sync/sync_merge.h"

#include <gtest/gtest.h>

using namespace dx;
using namespace dx::sync;

namespace {

// A uid is a kind letter and 32 more characters. The repeated digits differ per record, so a
// mixed-up uid shows at once in a failure.
const std::string S = "p" + std::string(32, '1');
const std::string W = "w" + std::string(32, '2');
const std::string W2 = "w" + std::string(32, '3');
const std::string A = "a" + std::string(32, '4');

Json site(const std::string& name, const Json& location = nullptr) {
    return {{"name", name},          {"location", location},      {"morning_weight", 0.5}, {"afternoon_weight", 0.5},
            {"evening_weight", 0.5}, {"evening_multiplier", 1.5}, {"status", "ACTIVE"},    {"created_at", 1700000000}};
}
Json worker(const std::string& siteUid, const std::string& name, const Json& phone = nullptr,
            const std::string& role = "Thợ") {
    // The daily rate is a real number on purpose of the type: serialised rows keep 300000.0 and
    // 300000 apart, so fixtures compared with each other must use the same kind.
    return {{"project_id", siteUid}, {"full_name", name},      {"role", role},
            {"phone", phone},        {"daily_rate", 300000.0}, {"is_active", 1}};
}
// A day's uid is made from the worker's uid without its kind letter, and the date:
// d222…2_2025-03-05. Both machines thus give the same uid to the same worker's day without having
// exchanged it.
std::string dayUid(const std::string& w, const std::string& day) { return 'd' + w.substr(1) + '_' + day; }
Json mark(const std::string& siteUid, const std::string& w, const std::string& day, int m, int a = 0, int e = 0) {
    return {{"project_id", siteUid}, {"worker_id", w}, {"work_date", day}, {"morning", m},
            {"afternoon", a},        {"evening", e},   {"note", nullptr}};
}
// The amount is a Json value, so that a test can pass an integer, a real or a value the validation
// must refuse.
Json money(const std::string& siteUid, const std::string& w, const Json& amount, const std::string& type = "ADVANCE") {
    return {{"project_id", siteUid}, {"worker_id", w},   {"date", "2025-03-05"},
            {"type", type},          {"amount", amount}, {"note", nullptr}};
}
// A nullptr entry becomes a null row, which stands for a deletion in a set of changes.
RowMap rows(std::initializer_list<std::pair<std::string, Json>> entries) {
    RowMap m;
    for (const auto& [k, v] : entries)
        m.set(k, v);
    return m;
}
// The state both machines last agreed on, against which each side's changes are compared.
RowMap baseSite() { return rows({{S, site("Nhà kho")}, {W, worker(S, "An", "0901")}}); }

} // namespace

TEST(SyncMerge, DifferentPhoneNumbersOnBothSidesAreOneConflictAndHoldTheSite) {
    // The arguments are the base, the phone's changes, the computer's changes and the choices made
    // so far. Both sides moved the same column away from 0901 to different values, so neither can
    // win by itself.
    const auto r = mergeChanges(baseSite(), rows({{W, worker(S, "An", "0902")}}), rows({{W, worker(S, "An", "0903")}}),
                                Json::object());
    ASSERT_EQ(r.conflicts.size(), 1u);
    const auto& c = r.conflicts[0];
    EXPECT_EQ(c.detail, QString("Điện thoại · Trước đó 0901"));
    EXPECT_EQ(c.android, QString("0902"));
    EXPECT_EQ(c.windows, QString("0903"));
    EXPECT_EQ(c.title, QString("Nhà kho · An"));
    EXPECT_EQ(c.id.size(), 64);
    EXPECT_FALSE(c.both);
    EXPECT_EQ(r.held, std::vector<std::string>{S});
    // While a site is held, nothing of it is agreed, patched, received or settled, so no
    // half-merged state reaches either machine.
    EXPECT_TRUE(r.agreed.empty() && r.localPatch.empty() && r.phonePatch.empty() && r.received.empty() &&
                r.settled.empty());

    // The same choice on the next exchange settles it with that side's value.
    Json choices = {{c.id.toStdString(), "pc"}};
    // The same changes must produce the same conflict id again, or the stored choice would not
    // find its conflict.
    const auto settled =
        mergeChanges(baseSite(), rows({{W, worker(S, "An", "0902")}}), rows({{W, worker(S, "An", "0903")}}), choices);
    EXPECT_TRUE(settled.conflicts.empty());
    EXPECT_EQ((*settled.agreed.find(W))["phone"], "0903");
    EXPECT_EQ((*settled.phonePatch.find(W))["phone"], "0903");
    // The computer already has the chosen 0903, so just the phone needs a patch.
    EXPECT_TRUE(settled.localPatch.empty());
}

TEST(SyncMerge, ChangesOfDifferentColumnsMergeWithoutConflict) {
    // The phone changed the number and the computer the role. Each column has one side that left
    // the base, and that side's value is taken.
    const auto r = mergeChanges(baseSite(), rows({{W, worker(S, "An", "0902")}}),
                                rows({{W, worker(S, "An", "0901", "Phụ hồ")}}), Json::object());
    EXPECT_TRUE(r.conflicts.empty());
    const Json& merged = *r.agreed.find(W);
    EXPECT_EQ(merged["phone"], "0902");
    EXPECT_EQ(merged["role"], "Phụ hồ");
    // Each machine lacks the other's column, so both get the full merged row.
    EXPECT_EQ(*r.localPatch.find(W), merged);
    EXPECT_EQ(*r.phonePatch.find(W), merged);
    EXPECT_EQ(r.settled, std::vector<std::string>{W});
}

TEST(SyncMerge, TheSameNewDayMarkedOnBothSides) {
    const std::string d = dayUid(W, "2025-03-05");
    // There is no base row for this day. All flags at 0 mean a recorded absence, which contradicts
    // the phone's morning of work, so the user has to decide.
    const auto absent = mergeChanges(baseSite(), rows({{d, mark(S, W, "2025-03-05", 1)}}),
                                     rows({{d, mark(S, W, "2025-03-05", 0)}}), Json::object());
    ASSERT_EQ(absent.conflicts.size(), 1u);
    EXPECT_EQ(absent.conflicts[0].detail, QString("Chấm nghỉ hoặc đi làm"));
    EXPECT_EQ(absent.conflicts[0].android, QString("Sáng"));
    EXPECT_EQ(absent.conflicts[0].windows, QString("Nghỉ"));
    EXPECT_EQ(absent.conflicts[0].title, QString("Nhà kho · An · 05/03/2025"));

    // Morning on one side and afternoon on the other do not contradict each other. The flags are
    // joined into one day with both set.
    const auto both = mergeChanges(baseSite(), rows({{d, mark(S, W, "2025-03-05", 1, 0)}}),
                                   rows({{d, mark(S, W, "2025-03-05", 0, 1)}}), Json::object());
    EXPECT_TRUE(both.conflicts.empty());
    EXPECT_EQ(*both.agreed.find(d), mark(S, W, "2025-03-05", 1, 1));
}

TEST(SyncMerge, DeletingAWorkerWhileTheOtherSideAddsHisMoneyHoldsTheWholeSite) {
    // The two sides touch different uids, so comparing record by record would find nothing. The
    // clash is that the new money item belongs to the worker being deleted.
    const RowMap phone = rows({{W, nullptr}});
    const RowMap computer = rows({{A, money(S, W, 500000)}});
    const auto r = mergeChanges(baseSite(), phone, computer, Json::object());
    ASSERT_EQ(r.conflicts.size(), 1u);
    EXPECT_EQ(r.conflicts[0].title, QString("Nhà kho • Xóa và sửa cùng lúc"));
    // The summary counts the computer's state: the worker from the base, no marks and the new
    // item. An advance counts as negative, hence -500000.
    EXPECT_EQ(r.conflicts[0].windows,
              "1 người · 0 lượt chấm · 1 khoản tiền\nThưởng trừ ứng " + base::moneyText(-500000.0));
    EXPECT_EQ(r.held, std::vector<std::string>{S});
    for (const char* choice : {"phone", "pc"}) {
        SCOPED_TRACE(choice);
        const auto chosen = mergeChanges(baseSite(), phone, computer, Json{{r.conflicts[0].id.toStdString(), choice}});
        EXPECT_TRUE(chosen.conflicts.empty());
        if (std::string(choice) == "phone") {
            // Choosing the phone keeps the deletion, so the item that depends on the worker must
            // be removed from the computer too.
            EXPECT_TRUE(chosen.agreed.find(W)->is_null());
            EXPECT_TRUE(chosen.localPatch.find(A)->is_null()); // the computer's money item goes
        } else {
            EXPECT_EQ(*chosen.agreed.find(A), money(S, W, 500000));
            // Choosing the computer brings the worker back on the phone with his base row, since
            // the item kept in agreed needs him.
            EXPECT_EQ(*chosen.phonePatch.find(W), worker(S, "An", "0901"));
        }
    }
}

TEST(SyncMerge, ASiteDeletedOnOneSideAndEditedOnTheOther) {
    // The phone deletes the site and its worker, two records, yet the user gets a single conflict
    // for the whole site.
    const auto r = mergeChanges(baseSite(), rows({{S, nullptr}, {W, nullptr}}), rows({{S, site("Nhà kho", "Q9")}}),
                                Json::object());
    ASSERT_EQ(r.conflicts.size(), 1u);
    EXPECT_EQ(r.conflicts[0].android, QString("Đã xóa công trình và dữ liệu đi kèm"));
    // The computer's text starts with the edited value, the new location, and the site's summary
    // follows on the next line.
    EXPECT_TRUE(r.conflicts[0].windows.startsWith("Q9\n1 người"));
}

TEST(SyncMerge, TwoNewSitesOfTheSameFoldedName) {
    const std::string P2 = "p" + std::string(32, '5');
    const RowMap phone = rows({{S, site("Nhà Kho")}});
    const RowMap computer = rows({{P2, site("nha kho")}});
    // With an empty base both sites are new. Their uids differ, so the folded name is what reveals
    // the duplicate.
    const auto r = mergeChanges({}, phone, computer, Json::object());
    ASSERT_EQ(r.conflicts.size(), 1u);
    EXPECT_EQ(r.conflicts[0].title, QString("Hai công trình cùng tên • Nhà Kho"));
    EXPECT_TRUE(r.conflicts[0].both);
    // Both copies are held, because each of them can still be the one that goes.
    EXPECT_EQ(r.held, (std::vector<std::string>{S, P2}));
    const std::string id = r.conflicts[0].id.toStdString();

    const auto both = mergeChanges({}, phone, computer, Json{{id, "both"}});
    EXPECT_EQ(both.agreed.size(), 2u);
    // With "both", each machine receives the copy it lacks: the phone gets P2 and the computer
    // gets S.
    EXPECT_TRUE(both.phonePatch.contains(P2) && both.localPatch.contains(S));

    const auto phoneOnly = mergeChanges({}, phone, computer, Json{{id, "phone"}});
    EXPECT_TRUE(phoneOnly.localPatch.find(P2)->is_null()); // the computer's copy is deleted
    EXPECT_TRUE(phoneOnly.agreed.contains(S) && !phoneOnly.agreed.contains(P2));
    const auto pcOnly = mergeChanges({}, phone, computer, Json{{id, "pc"}});
    // The mirror case: the computer's copy stays and the phone is told to delete its own.
    EXPECT_TRUE(pcOnly.phonePatch.find(S)->is_null());
}

TEST(SyncMerge, BrokenChangesAreTheSyncDataError) {
    Json extra = worker(S, "An");
    extra["x"] = 1;
    Json missing = worker(S, "An");
    missing.erase("phone");
    // The uid names 6 March while the row below says 5 March; the two must match.
    const std::string wrongDay = dayUid(W, "2025-03-06");
    Json heavy = site("Nhà kho");
    heavy["evening_weight"] = 100.5;
    // Each set holds one change. The cases cover wrong members, amounts of 0 and 1.5, texts that
    // are too long, an unknown site, a row that is no object, an unknown kind and the impossible
    // date 30 February. The last entry is valid as it stands and is replaced before the loop.
    const std::vector<RowMap> bad{
        rows({{W, extra}}),
        rows({{W, missing}}),
        rows({{wrongDay, mark(S, W, "2025-03-05", 1)}}),
        rows({{A, money(S, W, 0)}}),
        rows({{A, money(S, W, 1.5)}}),
        rows({{S, heavy}}),
        rows({{S, site(std::string(101, 'x'))}}),
        rows({{W, worker(S, "An", std::string(25, '1'))}}),
        rows({{A, money("p" + std::string(32, '9'), W, 5)}}),
        rows({{W, 5}}),
        rows({{"x1", site("A")}}),
        rows({{dayUid(W, "2025-02-30"), mark(S, W, "2025-02-30", 1)}}),
        rows({{dayUid(W, "2025-03-05"), mark(S, W, "2025-03-05", 1)}}),
    };
    // The last case is valid but for a flag given as a real number.
    Json realFlag = mark(S, W, "2025-03-05", 1);
    // As a JSON value 1.0 compares equal to 1, so a check by value would let it pass; the flag has
    // to be of integer kind.
    realFlag["morning"] = 1.0;
    auto cases = bad;
    cases.back() = rows({{dayUid(W, "2025-03-05"), realFlag}});
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // The changes are checked one set at a time against a fresh base, so a failure in one case
        // cannot hide another.
        EXPECT_THROW(applyChanges(baseSite(), cases[i]), base::FormatError);
    }
}

TEST(SyncMerge, AChangeIsAppliedWithItsKindsMembersInTheirOrder) {
    const std::string uid = dayUid(W, "2025-03-05");
    const Json inOrder = mark(S, W, "2025-03-05", 1);
    // The same members, last first.
    const auto& members = inOrder.get_ref<const Json::object_t&>();
    // Rebuilding from the last member to the first gives the same content in another order, as a
    // differently written sender might send it.
    Json reversed = Json::object();
    for (auto m = members.rbegin(); m != members.rend(); ++m)
        reversed[m->first] = m->second;
    // If the two texts were equal here, the loop below would prove nothing.
    ASSERT_NE(serialise(reversed), serialise(inOrder));
    for (const Json& change : {inOrder, reversed}) {
        const RowMap state = applyChanges(baseSite(), rows({{uid, change}}));
        ASSERT_NE(state.find(uid), nullptr);
        // The result takes the fixed order whatever order came in. Digests cover the serialised
        // text, so a kept foreign order would make equal rows look different.
        EXPECT_EQ(serialise(*state.find(uid)), serialise(inOrder));
    }
}

TEST(SyncMerge, NoteLengthCountsCodePoints) {
    QString note;
    // Each of these characters is one code point but two UTF-16 units and four UTF-8 bytes. The
    // note is 200 code points, 400 units or 800 bytes long, so its acceptance shows which of them
    // is counted.
    for (int i = 0; i < 200; ++i)
        note += QString::fromUcs4(U"\U0001F600", 1);
    Json row = mark(S, W, "2025-03-05", 1);
    row["note"] = note.toStdString();
    EXPECT_NO_THROW(applyChanges(baseSite(), rows({{dayUid(W, "2025-03-05"), row}})));
    // One more character makes 201 code points, and the row is refused.
    row["note"] = (note + "x").toStdString();
    EXPECT_THROW(applyChanges(baseSite(), rows({{dayUid(W, "2025-03-05"), row}})), base::FormatError);
}

TEST(SyncMerge, ChoicesThatDisagreeAreDropped) {
    const std::string id(64, 'c'), other(64, 'd');
    // The machines chose differently for the first id, so neither choice counts and the question
    // stays open. The second is the same on both sides and is kept.
    const Json merged = mergeChoices(Json{{id, "phone"}, {other, "pc"}}, Json{{id, "pc"}, {other, "pc"}});
    EXPECT_EQ(merged, (Json{{other, "pc"}}));
    // Keys must have the 64-character form of a conflict id, and "maybe" in the next check is not
    // a known choice.
    EXPECT_THROW(mergeChoices(Json::object(), Json{{"short", "pc"}}), base::FormatError);
    EXPECT_THROW(mergeChoices(Json::object(), Json{{id, "maybe"}}), base::FormatError);
}

TEST(SyncMerge, Descriptions) {
    // A null pointer stands for a record that one side no longer has.
    EXPECT_EQ(describeRecord(nullptr), QString("Đã xóa"));
    Json d = mark(S, W, "2025-03-05", 1, 0, 1);
    d["note"] = "muộn";
    // Just the set flags are named, here morning and evening, and the note comes last.
    EXPECT_EQ(describeRecord(&d), QString("Sáng · Tối · muộn"));
    const Json bonus = money(S, W, 200000, "BONUS");
    EXPECT_EQ(describeRecord(&bonus), QString("Thưởng 200.000đ"));
    const RowMap base = baseSite();
    EXPECT_EQ(describeValue("worker_id", W, base), QString("An"));
    // W2 has no row in the given state, so the reference reads as deleted instead of showing a raw
    // uid.
    EXPECT_EQ(describeValue("worker_id", W2, base), QString("Đã xóa"));
    EXPECT_EQ(describeValue("status", "COMPLETED", base), QString("Đã hoàn thành"));
    // An unknown status gives an empty text, not an error.
    EXPECT_EQ(describeValue("status", "X", base), QString());
    EXPECT_EQ(describeValue("type", "BONUS", base), QString("Thưởng / phụ cấp"));
    EXPECT_EQ(describeValue("date", "2025-03-05", base), QString("05/03/2025"));
    EXPECT_EQ(describeValue("is_active", 0, base), QString("Không"));
    EXPECT_EQ(describeValue("phone", nullptr, base), QString("Để trống"));
    EXPECT_EQ(describeValue("morning_weight", 0.5, base), QString("0.5"));
    // A column without a label of its own falls back to a general one.
    EXPECT_EQ(fieldLabel("created_at"), QString("Thông tin"));
    EXPECT_TRUE(sameSiteName("Cầu Cảng", "cau cang"));
    // The folded names must match as a whole; a shared beginning is not enough.
    EXPECT_FALSE(sameSiteName("Cầu Cảng", "cau cang 2"));
}
