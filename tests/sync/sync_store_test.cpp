// The Sync store: the status, the current and base rows, the difference of
// row maps and the paged export of the change queue.
#include "sync/sync_store.h"
#include "sync_data_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace dx;
using sync::Json;
using sync::RowMap;

namespace {

// Each test gets a fresh fixture. Members are built in the order declared and destroyed in
// reverse, so the temporary file exists before f opens its path and outlives f.
class SyncStoreTest : public ::testing::Test {
protected:
    test::TempDatabase file;
    test::PairedFile f{file.path()};
};

std::vector<std::string> keysOf(const RowMap& m) { return m.keys(); }

// The uids of the file's marks.
std::vector<std::string> dayUids(const test::PairedFile& f) {
    // The query has no ORDER BY, so callers may rely on which uids come back but not on their
    // order.
    std::vector<std::string> uids;
    for (const auto& row : f.c->query("SELECT uid FROM dx_keys WHERE kind='d'"))
        uids.push_back(row.at(0).toString().toStdString());
    return uids;
}

} // namespace

// A row map against a plain model of itself, through a long seeded run of
// sets, re-sets, erases and copies: the order of first setting (an erased
// uid set again goes last), the values, the count, and that a copy is
// independent of the map it was copied from.
TEST(RowMapContract, BehavesAsAnOrderedMapThroughSetsErasesAndCopies) {
    // The model is a plain vector searched from the front: slow, but simple enough to be right by
    // inspection. Setting a known uid keeps its place; erasing it and setting it again appends it.
    struct Model {
        std::vector<std::pair<std::string, int>> entries; // in order; erased ones removed
        void set(const std::string& uid, int v) {
            for (auto& e : entries)
                if (e.first == uid) {
                    e.second = v;
                    return;
                }
            entries.emplace_back(uid, v);
        }
        void erase(const std::string& uid) {
            std::erase_if(entries, [&](const auto& e) { return e.first == uid; });
        }
    };
    // Compares in two ways: the walk through forEach gives order and values, and the lookups by
    // uid then have to agree with it. A map whose lookup went stale after an erase could pass the
    // first and fail the second.
    const auto same = [](const RowMap& map, const Model& model) {
        std::vector<std::pair<std::string, int>> seen;
        map.forEach([&](const std::string& uid, const Json& row) { seen.emplace_back(uid, row.get<int>()); });
        if (seen != model.entries || map.size() != model.entries.size() || map.empty() != model.entries.empty())
            return false;
        for (const auto& [uid, v] : model.entries)
            if (!map.contains(uid) || !map.find(uid) || map.find(uid)->get<int>() != v || !map.row(uid))
                return false;
        return true;
    };
    // The seed is fixed and the numbers are reduced with % rather than a library distribution, so
    // every run makes the same sequence of steps.
    std::mt19937 random(7);
    RowMap map;
    Model model;
    RowMap copy;
    Model copyModel;
    for (int step = 0; step < 20000; ++step) {
        // Few enough distinct uids that they are set, erased and set again often.
        const std::string uid = "d" + std::to_string(random() % 700) + "_2024-01-01";
        // Three of ten draws erase and the other seven set, so the map stays well filled while
        // uids keep leaving and returning.
        switch (random() % 10) {
        case 0:
        case 1:
        case 2: map.erase(uid); model.erase(uid); break;
        case 3:
            // The copy is taken before the fall-through sets uid in the map, so map and copy part
            // at once. There are 207 multiples of 97 below 20000 and a tenth of the draws land
            // here, which gives about twenty copies, each assigned over the last.
            if (step % 97 == 0) {
                copy = map;
                copyModel = model;
            }
            [[fallthrough]];
        // The step number serves as the value, so a re-set always stores something new and a
        // leftover old value would show.
        default: map.set(uid, step); model.set(uid, step);
        }
        // Only the uid just touched is checked at each step; the full comparison waits until after
        // the loop. The first difference ends the run, as later ones would only repeat it.
        if (map.contains(uid) != std::any_of(model.entries.begin(), model.entries.end(),
                                             [&](const auto& e) { return e.first == uid; })) {
            ADD_FAILURE() << "contains differs at step " << step;
            break;
        }
    }
    EXPECT_TRUE(same(map, model));
    EXPECT_TRUE(same(copy, copyModel));
    EXPECT_FALSE(map.contains("d9999_2024-01-01"));
    EXPECT_EQ(map.find("d9999_2024-01-01"), nullptr);
    // Erasing everything leaves an empty map that fills again in the new order.
    for (const auto& [uid, v] : std::vector(model.entries))
        map.erase(uid), model.erase(uid);
    // The loop above walks a copy of the entries because model.erase changes the vector it would
    // otherwise be iterating over.
    EXPECT_TRUE(map.empty());
    // "b" goes in before "a", so an order by first setting can be told from an alphabetical one.
    map.set("b", 1);
    map.set("a", 2);
    model.set("b", 1);
    model.set("a", 2);
    EXPECT_TRUE(same(map, model));
}

// The letter alone decides: "p" without any digits is still a site, while "P0123" is nothing
// because case matters. An empty uid has no kind and must not fail in kindOf.
TEST(SyncKinds, AUidsFirstLetterNamesItsKind) {
    struct Case {
        std::string uid;
        // Kinds are compared by address, and null stands for a uid that has no kind.
        const db::Kind* kind;
        bool siteOrWorker;
    };
    const std::vector<Case> cases{
        {"p0123456789abcdef0123456789abcdef", &sync::kSiteKind, true},
        {"w0123456789abcdef0123456789abcdef", &sync::kWorkerKind, true},
        {"d0123456789abcdef0123456789abcde_2025-03-01", &sync::kDayKind, false},
        {"a0123456789abcdef0123456789abcdef", &sync::kMoneyKind, false},
        {"p", &sync::kSiteKind, true},
        {"", nullptr, false},
        {"x0123", nullptr, false},
        {"P0123", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uid);
        EXPECT_EQ(sync::kindOf(c.uid), c.kind);
        EXPECT_EQ(sync::isSiteOrWorker(c.uid), c.siteOrWorker);
        // With a null kind the right side is false for every entry, so this also checks that an
        // unknown uid belongs to none of the kinds.
        for (const db::Kind& kind : db::kKinds)
            EXPECT_EQ(sync::isKind(c.uid, kind), &kind == c.kind);
        if (c.kind) {
            EXPECT_EQ(sync::positionOf(*c.kind), sync::kindPosition(c.uid[0]));
            // The addresses are compared, so both functions must return the same column list and
            // not merely equal ones.
            EXPECT_EQ(&sync::recordColumns(c.uid), &sync::kindColumns(c.uid[0]));
        } else {
            EXPECT_THROW(sync::recordColumns(c.uid), base::FormatError);
        }
    }
    EXPECT_EQ(std::string(sync::kSiteKind.table), "projects");
    EXPECT_EQ(std::string(sync::kWorkerKind.table), "workers");
    EXPECT_EQ(std::string(sync::kDayKind.table), "attendance_logs");
    EXPECT_EQ(std::string(sync::kMoneyKind.table), "adjustments");
}

TEST_F(SyncStoreTest, WithoutALinkRowTheStatusIsEmpty) {
    f.site("A"); // queued and scoped while paired
    // '[1]' is a text that readStatus rejects with FormatError when the link row exists. Getting
    // an empty list here shows that the conflicts are not parsed without one.
    f.c->execute("INSERT INTO dx_buffer VALUES ('conflicts', '[1]')");
    f.c->execute("DELETE FROM dx_link");
    const auto s = sync::readStatus(*f.c);
    EXPECT_FALSE(s.pair);
    EXPECT_EQ(s.revision, 0);
    EXPECT_EQ(s.pending, 0);
    EXPECT_EQ(s.sites, 0);
    EXPECT_FALSE(s.enabled || s.awaitingAck || s.includeNew || s.lastOkMs);
    EXPECT_TRUE(s.conflicts.empty());
    EXPECT_TRUE(s.choices.empty());
}

TEST_F(SyncStoreTest, StatusReadsTheLinkCountersConflictsAndChoices) {
    f.site("A");
    const Json item = {{"id", std::string(64, 'a')},
                       {"title", "T"},
                       {"detail", "D"},
                       {"android", "x"},
                       {"windows", "y"},
                       {"both", false}};
    sync::writeBuffer(*f.c, "conflicts", Json::array({item}));
    sync::writeBuffer(*f.c, "choices", Json{{std::string(64, 'a'), "pc"}});
    // Only the revision, the acknowledgement flag and the last success are set here. The enabled
    // and includeNew flags checked below come from the fixture's pairing, and the counts of 1 from
    // site A being queued and in scope.
    f.c->execute("UPDATE dx_link SET revision=4, awaiting_ack=1, last_ok=123");
    const auto s = sync::readStatus(*f.c);
    EXPECT_EQ(s.pair, QString("pair-1"));
    EXPECT_EQ(s.revision, 4);
    EXPECT_EQ(s.pending, 1);
    EXPECT_EQ(s.sites, 1);
    EXPECT_TRUE(s.enabled && s.awaitingAck && s.includeNew);
    EXPECT_EQ(s.lastOkMs, 123);
    ASSERT_EQ(s.conflicts.size(), 1u);
    EXPECT_EQ(s.conflicts[0].toJson(), item);
    EXPECT_EQ(s.choices[std::string(64, 'a')], "pc");
}

TEST_F(SyncStoreTest, BrokenStatusTextsFailTheRead) {
    // In turn: an item that is not an object, an object in place of the array, an item lacking its
    // other fields, and text that is not JSON.
    for (const char* conflicts : {"[1]", "{}", "[{\"id\":\"x\"}]", "not json"}) {
        SCOPED_TRACE(conflicts);
        f.c->execute("INSERT OR REPLACE INTO dx_buffer VALUES ('conflicts', ?)", {QString(conflicts)});
        EXPECT_THROW(sync::readStatus(*f.c), base::FormatError);
    }
    // The broken conflicts must go first, or they would cause the exception and the choices would
    // prove nothing. Choices have to be an object, so an array is refused.
    f.c->execute("DELETE FROM dx_buffer");
    f.c->execute("INSERT INTO dx_buffer VALUES ('choices', '[]')");
    EXPECT_THROW(sync::readStatus(*f.c), base::FormatError);
}

// A uid without a known kind letter is an error, but a well-formed uid with no record, or one
// whose site is not shared, is just left out of the result.
TEST_F(SyncStoreTest, CurrentRowsRefuseBadUidsAndSkipUnknownOrUnsharedOnes) {
    for (const std::string bad : {"", "x123"})
        EXPECT_THROW(sync::currentRows(*f.c, {bad}, false), base::FormatError);
    const qint64 a = f.site("A");
    const qint64 w = f.worker(a, "An");
    // This has to come after site A and before site B: A is already in the scope by then, and B is
    // not added to it.
    f.c->execute("UPDATE dx_link SET include_new=0");
    const qint64 b = f.site("B"); // outside the scope
    const qint64 wb = f.worker(b, "Bình");
    const RowMap rows = sync::currentRows(
        *f.c, {f.uid('w', w).toStdString(), f.uid('w', wb).toStdString(), "w" + std::string(32, '0')}, false);
    ASSERT_EQ(rows.size(), 1u);
    const Json& row = *rows.find(f.uid('w', w).toStdString());
    // The site is named by its uid rather than by its local row id, and an empty phone stays in
    // the row as an explicit null.
    EXPECT_EQ(row, (Json{{"project_id", f.uid('p', a).toStdString()},
                         {"full_name", "An"},
                         {"role", "Công nhân"},
                         {"phone", nullptr},
                         {"daily_rate", 300000.0},
                         {"is_active", 1}}));
    EXPECT_EQ(sync::kindColumns('w').size(), row.size());
}

TEST_F(SyncStoreTest, RowDifferenceListsRemovalsThenChanges) {
    RowMap a = RowMap::fromJson(Json{{"p1", {{"x", 1}}}, {"p2", {{"x", 2}}}, {"p3", {{"x", 3}}}});
    RowMap b = RowMap::fromJson(Json{{"p4", nullptr}, {"p3", {{"x", 4}}}, {"p1", {{"x", 1}}}, {"p5", {{"x", 5}}}});
    // p2 is missing from b, so it becomes null; p3 changed from 3 to 4 and p5 is new, so both
    // carry their new rows. p1 is equal and left out, and so is p4, because a null row in b means
    // the same as no row in a.
    EXPECT_EQ(sync::rowDifference(a, b).toJson().dump(), R"({"p2":null,"p3":{"x":4},"p5":{"x":5}})");
}

TEST_F(SyncStoreTest, RecordsBackAtTheirBaseAreNotExportedAndLeaveTheQueue) {
    const qint64 a = f.site("A");
    const qint64 w = f.worker(a, "An");
    f.agreeAll();
    f.c->execute("UPDATE workers SET phone='0901' WHERE id=?", {w});
    f.c->execute("UPDATE workers SET phone=NULL WHERE id=?", {w});
    const qint64 m = f.money(a, w, "2025-03-05", "BONUS", 5);
    f.c->execute("DELETE FROM adjustments WHERE id=?", {m});
    // The two worker updates share one entry, and the adjustment keeps its entry although it is
    // already deleted. Both are queued without any net change: the phone is null again, and the
    // adjustment has neither a base nor a current row.
    ASSERT_EQ(f.count("SELECT count(*) FROM dx_queue"), 2);
    const auto result = sync::exportChanges(*f.c, {f.uid('p', a)}, 500);
    EXPECT_TRUE(result.rows.empty());
    EXPECT_TRUE(result.coveredSites.empty());
    // The export itself clears the entries it found unchanged, so they are not examined again next
    // time.
    EXPECT_EQ(f.count("SELECT count(*) FROM dx_queue"), 0);
    EXPECT_EQ(f.count("SELECT count(*) FROM dx_scope"), 1); // an agreed site stays shared
}

// Unlike an agreed site, this one has no base row to be removed from, so there is nothing to send
// and its scope entry goes along with its queue entry.
TEST_F(SyncStoreTest, ASiteMadeAndDeletedBeforeAnyAgreementLeavesTheScope) {
    const qint64 a = f.site("A");
    const QString uid = f.uid('p', a);
    f.c->execute("DELETE FROM projects WHERE id=?", {a});
    const auto result = sync::exportChanges(*f.c, {uid}, std::nullopt);
    EXPECT_TRUE(result.rows.empty());
    EXPECT_EQ(f.count("SELECT count(*) FROM dx_scope"), 0);
    EXPECT_EQ(f.count("SELECT count(*) FROM dx_queue"), 0);
}

TEST_F(SyncStoreTest, TheLimitDefersTheSiteThatFillsItAndEveryLaterOne) {
    const qint64 a = f.site("A");
    const qint64 w = f.worker(a, "An");
    // With the site and its worker this makes 700 queued records, 200 more than the limit used
    // below.
    f.markDays(a, w, 698);
    const qint64 b = f.site("B");
    f.worker(b, "Bình");
    int queueReads = 0;
    // Pages are counted by the opening words of the queue query, so rewording that statement in
    // the store means changing this prefix too. The comparison adds 1 or 0.
    f.c->setAfterStatement([&](const QString& sql) { queueReads += sql.startsWith("SELECT uid,phase FROM dx_queue"); });
    const QString sa = f.uid('p', a), sb = f.uid('p', b);
    const auto result = sync::exportChanges(*f.c, {sa, sb}, 500);
    EXPECT_EQ(result.rows.size(), 500u);
    // Site A appears in both lists: 500 of its rows are exported, so it is covered, and 200
    // remain, so it is deferred. Site B is only deferred.
    EXPECT_EQ(result.deferredSites, (std::vector<QString>{sa, sb}));
    EXPECT_EQ(result.coveredSites, (std::vector<QString>{sa}));
    EXPECT_EQ(queueReads, 1); // site B was not read
    // Parents first: the site, then its worker, then marks.
    EXPECT_EQ(keysOf(result.rows)[0], sa.toStdString());
    EXPECT_EQ(keysOf(result.rows)[1], f.uid('w', w).toStdString());
}

TEST_F(SyncStoreTest, WithoutALimitASiteIsReadCompletelyInPages) {
    const qint64 a = f.site("A");
    const qint64 w = f.worker(a, "An");
    f.markDays(a, w, 1198);
    int queueReads = 0;
    f.c->setAfterStatement([&](const QString& sql) { queueReads += sql.startsWith("SELECT uid,phase FROM dx_queue"); });
    const auto result = sync::exportChanges(*f.c, {f.uid('p', a)}, std::nullopt);
    EXPECT_EQ(result.rows.size(), 1200u);
    EXPECT_TRUE(result.deferredSites.empty());
    // 1200 records need three reads, as pages of 500, 500 and 200 do.
    EXPECT_EQ(queueReads, 3);
}

TEST_F(SyncStoreTest, QueuedSitesNameOnlyNeverAgreedSites) {
    const qint64 a = f.site("Nhà kho");
    f.agreeAll();
    const qint64 b = f.site("Cầu cảng");
    // Puts the agreed site back in the queue, so that both sites are listed and differ only in
    // whether they were ever agreed.
    f.c->execute("UPDATE projects SET location='X' WHERE id=?", {a});
    auto sites = sync::queuedSites(*f.c);
    ASSERT_EQ(sites.size(), 2u);
    std::map<QString, std::optional<QString>> byUid;
    for (const auto& s : sites)
        byUid[s.uid] = s.name;
    // An agreed site is listed without a name; only the new one carries it. The list itself is
    // ordered by uid.
    EXPECT_EQ(byUid[f.uid('p', a)], std::nullopt);
    EXPECT_EQ(byUid[f.uid('p', b)], QString("Cầu cảng"));
    EXPECT_LT(sites[0].uid, sites[1].uid);
}

TEST_F(SyncStoreTest, BaseRowsForAddsTheSitesAndWorkersReferredTo) {
    const qint64 a = f.site("A");
    const qint64 w = f.worker(a, "An");
    const qint64 d = f.mark(a, w, "2025-03-05");
    f.agreeAll();
    const std::string du = f.uid('d', d).toStdString();
    RowMap change;
    // A null row is a removal and names no worker or site itself, so those references have to be
    // found through the mark's base row. The result is three rows: mark, worker and site.
    change.set(du, nullptr);
    const RowMap base = sync::baseRowsFor(*f.c, change, {});
    EXPECT_EQ(base.size(), 3u);
    EXPECT_TRUE(base.contains(f.uid('w', w).toStdString()));
    EXPECT_TRUE(base.contains(f.uid('p', a).toStdString()));
    RowMap broken;
    // A row must be an object or null; a bare number is refused.
    broken.set(du, 5);
    EXPECT_THROW(sync::baseRowsFor(*f.c, broken, {}), base::FormatError);
}

TEST_F(SyncStoreTest, ABatchThatFailsLeavesNothingBehind) {
    EXPECT_THROW(sync::runBatch(*f.c,
                                [](sync::Batch& b) {
                                    b.add("INSERT INTO dx_scope VALUES (?)", {"p1"});
                                    // The repeated uid makes the second insert fail, which must
                                    // also undo the first and leave no transaction open.
                                    b.add("INSERT INTO dx_scope VALUES (?)", {"p1"});
                                }),
                 db::SqlError);
    EXPECT_EQ(f.count("SELECT count(*) FROM dx_scope"), 0);
    EXPECT_FALSE(f.c->inTransaction());
}

// Inside an open transaction a batch is part of it: its rows commit with the
// caller's, and its failure fails the caller's transaction as a whole.
TEST_F(SyncStoreTest, ABatchInsideAnOpenTransactionBelongsToIt) {
    f.c->transaction([&] {
        f.c->execute("INSERT INTO dx_scope VALUES (?)", {"p0"});
        sync::runBatch(*f.c, [](sync::Batch& b) { b.add("INSERT INTO dx_scope VALUES (?)", {"p1"}); });
        // The batch must not commit the transaction it was called in; that is left to the caller.
        EXPECT_TRUE(f.c->inTransaction());
    });
    EXPECT_EQ(f.count("SELECT count(*) FROM dx_scope"), 2);
    EXPECT_THROW(f.c->transaction([&] {
        f.c->execute("INSERT INTO dx_scope VALUES (?)", {"p2"});
        sync::runBatch(*f.c, [](sync::Batch& b) {
            b.add("INSERT INTO dx_scope VALUES (?)", {"p3"});
            // p0 was committed above, so this insert fails. Both p2, added by the caller, and p3,
            // added by the batch, are undone, and the count stays at 2.
            b.add("INSERT INTO dx_scope VALUES (?)", {"p0"});
        });
    }),
                 db::SqlError);
    EXPECT_EQ(f.count("SELECT count(*) FROM dx_scope"), 2);
    EXPECT_FALSE(f.c->inTransaction());
}

// The records of a list of uids are looked up by uid, each from the index
// alone: not by walking every key of their kind, which grows with the file.
TEST_F(SyncStoreTest, RecordsAreFoundByTheirUidsFromTheIndexAlone) {
    const qint64 a = f.site("A");
    const qint64 w = f.worker(a, "An");
    f.markDays(a, w, 3);
    const std::vector<std::string> uids = dayUids(f);
    // The marks were never agreed and so are still queued, which is why both forms of the query
    // return all three.
    for (const bool queuedOnly : {false, true}) {
        QString sql;
        f.c->setAfterStatement([&](const QString& statement) { sql = statement; });
        EXPECT_EQ(sync::currentRows(*f.c, uids, queuedOnly).size(), 3u);
        // The callback holds a reference to sql, which ends with this pass of the loop, so it is
        // removed before then. This also keeps the EXPLAIN statement from replacing the captured
        // text.
        f.c->setAfterStatement({});
        // The captured text still has its placeholders, so the uids are bound again, one for each.
        QVariantList args;
        for (const auto& uid : uids)
            args << QString::fromStdString(uid);
        QStringList plan;
        for (const auto& row : f.c->query("EXPLAIN QUERY PLAN " + sql, args))
            plan << row.value("detail").toString();
        // This is SQLite's own plan wording, with the alias and index name from the store's query.
        // COVERING means the index holds everything needed and the table is not read. The closing
        // bracket is left out so that further index terms may follow.
        EXPECT_TRUE(plan.join('\n').contains("SEARCH ids USING COVERING INDEX dx_keys_uid (uid=?"))
            << queuedOnly << ' ' << plan.join('\n').toStdString();
    }
}

TEST_F(SyncStoreTest, NoStatementCarriesMoreThanFiveHundredUids) {
    const qint64 a = f.site("A");
    const qint64 w = f.worker(a, "An");
    f.markDays(a, w, 1200);
    const std::vector<std::string> uids = dayUids(f);
    int statements = 0, widest = 0;
    f.c->setAfterStatement([&](const QString& sql) {
        ++statements;
        // Each uid is bound to its own question mark, so counting them in the text gives the
        // number of uids carried.
        widest = std::max(widest, int(sql.count('?')));
    });
    EXPECT_EQ(sync::currentRows(*f.c, uids, false).size(), 1200u);
    // 1200 uids are split into 500, 500 and 200.
    EXPECT_EQ(statements, 3);
    EXPECT_EQ(widest, 500);
    // Reset, because the 500 already reached would hide whatever the next two calls do.
    widest = 0;
    sync::baseRows(*f.c, uids);
    sync::dropQueued(*f.c, uids);
    EXPECT_EQ(widest, 500);
    // All 1200 marks have left the queue; the site and the worker were not in the list and remain.
    EXPECT_EQ(f.count("SELECT count(*) FROM dx_queue"), 2);
}
