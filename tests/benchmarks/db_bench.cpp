// Database speed, run on demand: build/tests/benchmarks/db_bench
#include "db/database.h"
#include "db/stores.h"
#include "write_floor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace dx::db;

namespace {

// Keeps the event loop running while a database call is under way, with a 50 µs sleep between
// rounds so that it doesn't take a full core. A failed call throws from result() or
// waitForFinished(), so a broken write can't pass as a fast one.
template <class T>
T wait(QFuture<T> f) {
    while (!f.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(50);
    }
    if constexpr (!std::is_void_v<T>)
        return f.result();
    else
        f.waitForFinished();
}

struct Site {
    // Must stay ahead of db, which takes its path from here and, being destroyed first, closes the
    // file before the folder is removed.
    QTemporaryDir dir;
    Database db{dir.filePath("bench.db")};
    std::vector<qint64> workers;
    explicit Site(int workerCount) {
        // The lambda fills the members by reference, so the constructor has to wait for the
        // transaction before anyone reads the ids.
        wait(db.transaction([&](Connection& c) {
            c.execute("INSERT INTO projects (name) VALUES ('Công trình')");
            for (int i = 0; i < workerCount; ++i) {
                c.execute("INSERT INTO workers (project_id, full_name, daily_rate) VALUES (1, ?, 350000)",
                          {QStringLiteral("Thợ %1").arg(i)});
                workers.push_back(c.lastInsertRowId());
            }
            // Paired with the site shared, so the triggers do their full work.
            c.execute("INSERT INTO dx_link(singleton,pair,include_new) VALUES(1,'bench',1)");
            c.execute("INSERT INTO dx_scope SELECT uid FROM dx_keys WHERE kind='p'");
        }));
    }
};

void UpsertDayOf500Workers(benchmark::State& state) {
    Site site(500);
    AttendanceStore store(site.db);
    int day = 0;
    for (auto _ : state) {
        DayMarks marks;
        for (qint64 id : site.workers)
            marks.emplace_back(id, AttendanceMark{true, (id + day) % 2 == 0, false, std::nullopt});
        // The day wraps after 300 rounds. As 300 is even, round 301 writes 1 January again with
        // the same marks as round 1: an update of existing rows instead of an insert.
        wait(store.upsertDay(1, QDate(2025, 1, 1).addDays(day++ % 300), std::move(marks)));
    }
}
BENCHMARK(UpsertDayOf500Workers)->Unit(benchmark::kMillisecond);

// The day screen's write path for 100 days of 100 workers, beside the floor:
// the same rows written by one bare prepared statement in one transaction, on
// another range of days of the same file (counters: medians of the rounds).
void TenThousandAttendanceRowsInOneTransaction(benchmark::State& state) {
    Site site(100);
    int round = 0;
    std::vector<double> store, floor;
    for (auto _ : state) {
        // Each round owns 200 days: the store writes days 0 to 99 and the floor days 100 to 199.
        // Round 1 starts at day 200, so neither side meets rows of the other or of an earlier
        // round.
        const QDate start = QDate(2020, 1, 1).addDays(200 * round++);
        QElapsedTimer clock;
        clock.start();
        wait(site.db.transaction([&](Connection& c) {
            for (int d = 0; d < 100; ++d)
                AttendanceStore::upsertDay(c, 1, start.addDays(d), [&] {
                    // The marks are built inside the measured span and count towards the store's
                    // time; those for the floor are prepared before its call.
                    DayMarks m;
                    for (qint64 id : site.workers)
                        m.emplace_back(id, AttendanceMark{true, true, d % 3 == 0, std::nullopt});
                    return m;
                }());
        }));
        store.push_back(double(clock.nsecsElapsed()) / 1e6);

        // The floor is measured with the benchmark's clock stopped, so it shows up in the counters
        // only.
        state.PauseTiming();
        std::vector<dx::test::FloorMark> marks;
        for (int d = 0; d < 100; ++d)
            for (qint64 id : site.workers)
                marks.push_back(
                    {1, id, start.addDays(100 + d).toString(Qt::ISODate).toUtf8(), 1, 1, d % 3 == 0 ? 1 : 0});
        floor.push_back(dx::test::writeFloorMs(site.db, marks));
        state.ResumeTiming();
    }
    const auto median = [](std::vector<double> v) {
        // Sorts its own copy, so the samples keep their order. With five rounds it takes index 2,
        // the middle one.
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["store_ms"] = median(store);
    state.counters["floor_ms"] = median(floor);
    state.counters["store_to_floor"] = median(floor) > 0 ? median(store) / median(floor) : 0;
}
BENCHMARK(TenThousandAttendanceRowsInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(5);

void WatchedQueryRerunAfterWrite(benchmark::State& state) {
    Site site(200);
    WorkersStore workers(site.db);
    std::unique_ptr<Watched<std::vector<WorkerRecord>>> crew(workers.watchOfSite(1));
    int updates = 0;
    QObject::connect(crew.get(), &WatchedQuery::changed, [&] { ++updates; });
    // The first change is the initial load; waiting for it here keeps it out of the timing.
    while (updates == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    double rate = 1;
    for (auto _ : state) {
        // Read before the write, because wait() runs the event loop and the update may arrive
        // inside it. Taken afterwards, the count could already include that update and the loop
        // below would wait for one that never comes.
        const int before = updates;
        // The rate rises each round, so the row gets a new value every time.
        wait(site.db.execute("UPDATE workers SET daily_rate = ? WHERE id = 1", {rate++}));
        while (updates == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}
BENCHMARK(WatchedQueryRerunAfterWrite)->Unit(benchmark::kMicrosecond);

} // namespace
