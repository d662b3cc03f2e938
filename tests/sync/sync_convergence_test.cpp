// The phone and the computer over two real files: scripted and randomised
// edits on both sides, sessions until idle, conflicts answered; afterwards
// both files hold the same rows of every shared site, every change that only
// one side made is on both, nothing outside the scope moved, and a step that
// fails at any statement leaves both files as they were.
#include "sync_pair_harness.h"

#include <gtest/gtest.h>

#include <random>

using namespace dx;
using sync::Json;
using sync::RowMap;

namespace {

// Makes random edits to one file. Both editors and the conflict answers draw from the generator
// passed in, so a seed fixes the whole run. The file and the generator are held by reference and
// must outlive the editor.
class Editor {
public:
    Editor(test::PairedFile& f, std::mt19937& rng) : f(f), rng(rng) {}

    std::vector<qint64> ids(const QString& sql) {
        std::vector<qint64> out;
        for (const auto& row : f.c->query(sql))
            out.push_back(row.at(0).toLongLong());
        return out;
    }
    template <class T>
    bool pick(const std::vector<T>& from, T& out) {
        // The guard must come before the draw: with an empty vector, size() - 1 would wrap to the
        // largest size_t. On false, out keeps its old value.
        if (from.empty())
            return false;
        out = from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
        return true;
    }
    // Gives 0 to n - 1, so n must be at least 1.
    int roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    // Only four dates, 2025-03-01 to 2025-03-04, so that both sides often hit the same worker on
    // the same day.
    QString day() { return QDate(2025, 3, 1).addDays(roll(4)).toString(Qt::ISODate); }

    std::vector<qint64> sharedSites() {
        // The join with dx_scope leaves out private sites, so edit() never touches them.
        return ids("SELECT k.local_id FROM dx_keys k JOIN dx_scope s USING(uid) WHERE k.kind='p'");
    }
    std::vector<qint64> workersOf(qint64 site) {
        // Deactivated workers are not filtered out, so they can still receive marks, money or a
        // new phone number.
        return ids("SELECT id FROM workers WHERE project_id=" + QString::number(site));
    }

    // One random edit of a shared site.
    void edit() {
        qint64 site = 0, worker = 0, id = 0;
        if (!pick(sharedSites(), site))
            return;
        // A site may have lost its workers. The cases that need one then do nothing, so a call to
        // edit() does not guarantee a change.
        const bool hasWorker = pick(workersOf(site), worker);
        switch (roll(12)) {
        case 0: f.worker(site, "Thợ " + QString::number(roll(1000))); break;
        case 1:
            // Three possible numbers, 090 to 092, make it likely that the two sides write either
            // the same value or competing ones.
            if (hasWorker)
                f.c->execute("UPDATE workers SET phone=? WHERE id=?", {"09" + QString::number(roll(3)), worker});
            break;
        case 2:
            if (hasWorker)
                f.c->execute("UPDATE workers SET is_active=0 WHERE id=?", {worker});
            break;
        case 3:
            // Rarer than the other edits: the case comes up once in 12 and then passes one time in
            // three, so about 1 in 36 calls, which keeps enough workers for the rest.
            if (hasWorker && roll(3) == 0)
                f.c->execute("DELETE FROM workers WHERE id=?", {worker});
            break;
        case 4:
        // Two case labels give attendance twice the weight of the other edits. A second mark for
        // the same site, worker and day overwrites the first instead of failing on the unique key.
        case 5:
            if (hasWorker)
                f.c->execute(
                    "INSERT INTO attendance_logs (project_id, worker_id, work_date, morning, afternoon, evening) "
                    "VALUES (?,?,?,?,?,?) ON CONFLICT(project_id, worker_id, work_date) DO UPDATE SET "
                    "morning=excluded.morning, afternoon=excluded.afternoon, evening=excluded.evening",
                    {site, worker, day(), roll(2), roll(2), roll(2)});
            break;
        case 6:
            if (pick(ids("SELECT id FROM attendance_logs WHERE project_id=" + QString::number(site)), id))
                f.c->execute("DELETE FROM attendance_logs WHERE id=?", {id});
            break;
        case 7:
            if (hasWorker)
                f.money(site, worker, day(), roll(2) ? "ADVANCE" : "BONUS", 1000 * (1 + roll(500)));
            break;
        case 8:
            if (pick(ids("SELECT id FROM adjustments WHERE project_id=" + QString::number(site)), id))
                f.c->execute("UPDATE adjustments SET amount=? WHERE id=?", {1000 * (1 + roll(500)), id});
            break;
        case 9:
            if (pick(ids("SELECT id FROM adjustments WHERE project_id=" + QString::number(site)), id))
                f.c->execute("DELETE FROM adjustments WHERE id=?", {id});
            break;
        case 10:
            f.c->execute("UPDATE projects SET location=? WHERE id=?", {"Khu " + QString::number(roll(3)), site});
            break;
        case 11:
            // Also about 1 in 36 calls. The three possible names repeat, so several sites, even on
            // different sides, can share a name while being separate records.
            if (roll(3) == 0) {
                const qint64 fresh = f.site("Công trình " + QString::number(roll(3)));
                f.worker(fresh, "Mới");
            }
            break;
        }
    }

    test::PairedFile& f;
    std::mt19937& rng;
};

// The queued records of a file with their present values (absent: deleted).
struct Touched {
    std::map<std::string, std::string> siteOf;
    RowMap values;
};
// Must be called before the sessions run, because they empty the queue. The site of each record is
// kept too, so that expectConverged() can skip records of sites that were held.
Touched touched(test::PairedFile& f) {
    Touched t;
    std::vector<std::string> uids;
    for (const auto& row : f.c->query("SELECT uid, site_uid FROM dx_queue")) {
        uids.push_back(row.at(0).toString().toStdString());
        t.siteOf[uids.back()] = row.at(1).toString().toStdString();
    }
    t.values = sync::currentRows(*f.c, uids, false);
    return t;
}

// Answers every open conflict of either side the same way on both.
void answerConflicts(test::SyncPair& pair, std::mt19937& rng) {
    // All answers are gathered first and written afterwards. If both files list the same conflict
    // id, the later draw replaces the earlier one, and both sides still receive a single answer.
    Json choices = Json::object();
    for (auto* f : {&pair.computer, &pair.phone})
        for (const auto& item : sync::readStatus(*f->c).conflicts) {
            const char* options[] = {"phone", "pc", "both"};
            // The answer "both" is drawn only when the conflict offers it; otherwise the range
            // stops at index 1, "pc".
            choices[item.id.toStdString()] = options[std::uniform_int_distribution<int>(0, item.both ? 2 : 1)(rng)];
        }
    for (auto* f : {&pair.computer, &pair.phone}) {
        // Starts from the choices already stored, so answers to other conflicts are kept.
        Json mine = sync::readStatus(*f->c).choices;
        for (const auto& [id, v] : choices.items())
            mine[id] = v;
        sync::writeBuffer(*f->c, "choices", mine);
    }
}

// Sessions until one ends idle with nothing left on either side.
std::set<std::string> syncUntilIdle(test::SyncPair& pair, std::mt19937& rng) {
    std::set<std::string> held;
    // The cap turns sides that never settle into a test failure instead of an endless loop.
    for (int i = 0; i < 40; ++i) {
        const auto log = pair.session();
        // Collected over all sessions, since a site held in the first one may be free by the time
        // the files are idle.
        held.insert(log.held.begin(), log.held.end());
        const auto pc = sync::readStatus(*pair.computer.c), phone = sync::readStatus(*pair.phone.c);
        // An idle session alone is not enough: either side may still have queued changes or a
        // conflict waiting for an answer.
        if (log.endedIdle && pc.pending == 0 && phone.pending == 0 && pc.conflicts.empty() && phone.conflicts.empty())
            return held;
        answerConflicts(pair, rng);
    }
    ADD_FAILURE() << "no idle session";
    return held;
}

// Joins every column of the site's rows into one string, so that a change to any value shows up in
// a plain comparison.
QString privateRows(test::PairedFile& f, qint64 site) {
    QString out;
    for (const char* sql :
         {"SELECT * FROM projects WHERE id=?", "SELECT * FROM workers WHERE project_id=?",
          "SELECT * FROM attendance_logs WHERE project_id=?", "SELECT * FROM adjustments WHERE project_id=?"})
        for (const auto& row : f.c->query(sql, {site}))
            for (const auto& v : row.values())
                out += v.toString() + '|';
    return out;
}

class Convergence : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        // Two shared sites on the computer, one private site on each side.
        auto& pc = pair.computer;
        for (const char* name : {"Nhà kho", "Cầu cảng"}) {
            const qint64 s = pc.site(name);
            const qint64 w1 = pc.worker(s, "An"), w2 = pc.worker(s, "Bình");
            pc.mark(s, w1, "2025-03-01");
            pc.money(s, w2, "2025-03-01", "ADVANCE", 200000);
        }
        for (auto* f : {&pair.computer, &pair.phone}) {
            // Switched off while the private site is created, which keeps it out of the shared
            // set, and switched on again for the sites that the edits create later.
            f->c->execute("UPDATE dx_link SET include_new=0");
            const qint64 s = f->site("Riêng");
            f->mark(s, f->worker(s, "Riêng"), "2025-03-01");
            f->c->execute("UPDATE dx_link SET include_new=1");
            privateSite[f] = s;
            privateBefore[f] = privateRows(*f, s);
        }
    }
    // Both Touched arguments may be empty; then only the equality of the files and the private
    // rows are checked.
    void expectConverged(const std::set<std::string>& held, const Touched& pcEdits, const Touched& phoneEdits) {
        const RowMap a = test::SyncPair::sharedRows(pair.computer), b = test::SyncPair::sharedRows(pair.phone);
        EXPECT_EQ(a.size(), b.size());
        EXPECT_TRUE(a == b) << a.toJson().dump().substr(0, 2000) << "\n" << b.toJson().dump().substr(0, 2000);
        EXPECT_EQ(pair.computer.count("SELECT count(*) FROM dx_scope"),
                  pair.phone.count("SELECT count(*) FROM dx_scope"));
        // A change that only one side made is on both.
        for (const auto* side : {&pcEdits, &phoneEdits}) {
            const Touched& other = side == &pcEdits ? phoneEdits : pcEdits;
            for (const auto& [uid, site] : side->siteOf) {
                // A record queued on both sides may end with either value, and in a held site the
                // random answer decides, so neither has a predictable result.
                if (other.siteOf.count(uid) || held.count(site))
                    continue;
                // A null pointer means the record does not exist. If only the phone deleted a
                // worker, want is null and got must be null as well. Looking in the computer's
                // rows is enough, as they were compared with the phone's above.
                const Json* want = side->values.find(uid);
                const Json* got = a.find(uid);
                EXPECT_TRUE((!want && !got) || (want && got && *want == *got)) << uid;
            }
        }
        for (auto* f : {&pair.computer, &pair.phone})
            EXPECT_EQ(privateRows(*f, privateSite[f]), privateBefore[f]);
    }

    // Declared before pair, which opens their paths, and therefore destroyed after it.
    test::TempDatabase a, b;
    test::SyncPair pair{a.path(), b.path()};
    std::map<test::PairedFile*, qint64> privateSite;
    std::map<test::PairedFile*, QString> privateBefore;
};

} // namespace

TEST_P(Convergence, RandomEditsOnBothSidesConverge) {
    std::mt19937 rng(GetParam());
    // The first sync carries the two shared sites to the phone, which starts with only its private
    // one.
    expectConverged(syncUntilIdle(pair, rng), {}, {});
    ASSERT_EQ(test::SyncPair::sharedRows(pair.phone).size(), 10u); // 2 sites, 4 workers, 2 marks, 2 money items

    Editor pcEditor(pair.computer, rng), phoneEditor(pair.phone, rng);
    int heldSites = 0, edited = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 25; ++i) {
            pcEditor.edit();
            phoneEditor.edit();
        }
        // Outside the scope: private sites change but are never sent.
        for (auto* f : {&pair.computer, &pair.phone}) {
            f->c->execute("UPDATE projects SET location=? WHERE id=?", {"R" + QString::number(round), privateSite[f]});
            // Taken again after the deliberate change, so the later comparison shows only what the
            // sessions did to the private site.
            privateBefore[f] = privateRows(*f, privateSite[f]);
        }
        const Touched pcEdits = touched(pair.computer), phoneEdits = touched(pair.phone);
        const auto held = syncUntilIdle(pair, rng);
        expectConverged(held, pcEdits, phoneEdits);
        heldSites += int(held.size());
        // Counts queued records per side, so one edited on both sides counts twice and one edited
        // repeatedly on one side counts once.
        edited += int(pcEdits.siteOf.size() + phoneEdits.siteOf.size());
        // The checks inside expectConverged() do not stop the test, so this ends it at the first
        // round that diverged.
        if (HasFailure())
            return;
    }
    // The rounds really changed records on both sides and met conflicts.
    EXPECT_GT(edited, 100);
    EXPECT_GT(heldSites, 0);
    std::printf("edited %d records, %d sites held by conflicts\n", edited, heldSites);
}

// Runs each TEST_P of this fixture once per seed, including the one defined further down.
INSTANTIATE_TEST_SUITE_P(Seeds, Convergence, ::testing::Values(1u, 2u, 3u, 4u));

TEST_F(Convergence, AStepThatFailsAtAnyStatementLeavesBothFilesAsTheyWere) {
    // A fixed seed, since a TEST_F has no parameter to read.
    std::mt19937 rng(7);
    syncUntilIdle(pair, rng);
    // Changes on both sides, one of them a conflict.
    auto& pc = pair.computer;
    auto& phone = pair.phone;
    // Each shared site has a worker named An, so this and the next line give two records different
    // numbers on the two sides.
    pc.c->execute("UPDATE workers SET phone='0901' WHERE full_name='An'");
    phone.c->execute("UPDATE workers SET phone='0902' WHERE full_name='An'");
    Editor(pc, rng).edit();
    Editor(phone, rng).edit();
    // Row ids are local to a file, so the computer's site 1 is found on the phone through its uid.
    phone.worker(phone.localId(pc.uid('p', 1)), "Dũng");

    int failures = 0;
    pair.around = [&](test::PairedFile& file, const std::function<void()>& step) {
        // Runs the step again and again, failing after statement k, until it finishes with fewer
        // than k. A step of three statements fails for k = 1, 2 and 3 and completes at k = 4,
        // adding three to failures.
        for (int k = 1;; ++k) {
            const QString beforePc = test::dumpFile(*pc.c), beforePhone = test::dumpFile(*phone.c);
            int n = 0;
            file.c->setAfterStatement([&](const QString&) {
                if (++n == k)
                    throw std::runtime_error("injected");
            });
            try {
                step();
                file.c->setAfterStatement({});
                return;
            } catch (const std::runtime_error& e) {
                // The hook refers to n and k of this iteration, so it must be removed before they
                // go out of scope, and before the dumps run statements of their own.
                file.c->setAfterStatement({});
                // Real errors are passed on, so they are not mistaken for the injected one.
                if (std::string(e.what()) != "injected")
                    throw;
            }
            ++failures;
            ASSERT_EQ(test::dumpFile(*pc.c), beforePc) << "statement " << k;
            // Both files are compared although the step runs on one. A failed ASSERT leaves only
            // this lambda, not the test.
            ASSERT_EQ(test::dumpFile(*phone.c), beforePhone) << "statement " << k;
        }
    };
    syncUntilIdle(pair, rng);
    EXPECT_GT(failures, 50);
    expectConverged({}, {}, {});
}

// The phone keeps being edited while its requests and the replies travel, so
// replies meet phone data that changed after the request was built.
TEST_P(Convergence, EditsOnThePhoneDuringSessionsStillConverge) {
    std::mt19937 rng(GetParam());
    syncUntilIdle(pair, rng);
    Editor pcEditor(pair.computer, rng), phoneEditor(pair.phone, rng);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Limits the edits per round; without a limit new changes could keep the queue from
        // emptying and no session would end idle.
        int budget = 30;
        pair.around = [&](test::PairedFile& file, const std::function<void()>& step) {
            // An edit is made before about half of the phone's steps while the budget lasts. The
            // computer's steps are never preceded by one.
            if (&file == &pair.phone && budget > 0 && phoneEditor.roll(2) == 0) {
                --budget;
                phoneEditor.edit();
            }
            step();
        };
        for (int i = 0; i < 20; ++i) {
            pcEditor.edit();
            phoneEditor.edit();
        }
        syncUntilIdle(pair, rng);
        // Restores plain steps before budget goes out of scope. The second sync then delivers any
        // edit that came too late for the first.
        pair.around = [](test::PairedFile&, const std::function<void()>& step) { step(); };
        syncUntilIdle(pair, rng);
        // No one-sided changes are passed, because edits made during the sessions leave no fixed
        // moment at which to record them.
        expectConverged({}, {}, {});
        if (HasFailure())
            return;
    }
}
