// One sync session that carries 10,000 changed rows from the computer's queue
// to the phone's tables, paged into 500-row exchange steps, over two real
// files: time and peak memory. build/tests/benchmarks/sync_bench
#include "peak_memory.h"
#include "sync_pair_harness.h"

#include <benchmark/benchmark.h>

using namespace dx;

namespace {

void TenThousandRowsFromQueueToApplied(benchmark::State& state) {
    const double before = test::peakResidentMegabytes();
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        test::TempDatabase a, b;
        test::SyncPair pair(a.path(), b.path());
        auto& pc = *pair.computer.c;
        pc.transaction([&] {
            const qint64 site = pair.computer.site("Nhà kho");
            std::vector<qint64> workers;
            for (int w = 0; w < 40; ++w)
                workers.push_back(pair.computer.worker(site, "Thợ " + QString::number(w)));
            // With the site and its 40 workers, 10,000 queued rows.
            const QDate start(2024, 1, 1);
            for (int i = 0; i < 10000 - 41; ++i)
                pair.computer.mark(site, workers[size_t(i % 40)], start.addDays(i / 40).toString(Qt::ISODate));
        });
        state.ResumeTiming();
        const auto log = pair.session(100);
        steps = log.exchanges;
        state.PauseTiming();
        if (pair.phone.count("SELECT count(*) FROM attendance_logs") + 41 != 10000)
            state.SkipWithError("not every row arrived");
        state.ResumeTiming();
    }
    state.counters["exchange_steps"] = steps;
    state.counters["peak_rss_MB"] = test::peakResidentMegabytes();
    state.counters["peak_rss_growth_MB"] = test::peakResidentMegabytes() - before;
}
BENCHMARK(TenThousandRowsFromQueueToApplied)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
