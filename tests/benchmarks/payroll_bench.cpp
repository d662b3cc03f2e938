// Pay summaries and the payslip PDF, run on demand: build/tests/benchmarks/payroll_bench
#include "base/formatting.h"
#include "db/database.h"
#include "domain/payroll/payslip_document.h"
#include "domain/payroll/period_summary.h"
#include "domain/payroll/site_month_summary.h"
#include "peak_memory.h"
#include "test_support.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace dx;
using namespace dx::payroll;

namespace {

// Waits with the event loop running; bounded, so a lost future ends the run.
template <class T>
T wait(QFuture<T> f) {
    return test::await(std::move(f), 600000);
}

const QDate kFirst(2024, 5, 1);

// Sites of workers, each worker marked on every day of May 2024 (one shift
// pattern per worker), and money items spread over the month.
struct Crew {
    QTemporaryDir dir;
    db::Database db{dir.filePath("bench.db")};
    Crew(int sites, int workersPerSite, int days, int moneyItemsPerSite) {
        wait(db.transaction([&](db::Connection& c) {
            for (int s = 1; s <= sites; ++s) {
                c.execute("INSERT INTO projects (id, name) VALUES (?, ?)", {s, QStringLiteral("Công trình %1").arg(s)});
                std::vector<qint64> ids;
                for (int w = 0; w < workersPerSite; ++w) {
                    c.execute("INSERT INTO workers (project_id, full_name, daily_rate, is_active) VALUES (?, ?, ?, ?)",
                              {s, QStringLiteral("Thợ %1").arg(w), 300000 + 1000 * w, w % 10 != 9 ? 1 : 0});
                    ids.push_back(c.lastInsertRowId());
                }
                for (int d = 0; d < days; ++d) {
                    const QString date = base::dateKey(kFirst.addDays(d));
                    for (std::size_t w = 0; w < ids.size(); ++w)
                        c.execute("INSERT INTO attendance_logs (project_id, worker_id, work_date, morning, afternoon, "
                                  "evening, note) VALUES (?, ?, ?, ?, ?, ?, ?)",
                                  {s, ids[w], date, 1, (d + w) % 3 != 0 ? 1 : 0, (d + w) % 5 == 0 ? 1 : 0,
                                   (d + w) % 11 == 0 ? QVariant(QStringLiteral("Về sớm")) : QVariant()});
                }
                for (int m = 0; m < moneyItemsPerSite; ++m)
                    c.execute(
                        "INSERT INTO adjustments (project_id, worker_id, date, type, amount) VALUES (?, ?, ?, ?, ?)",
                        {s, ids[m % ids.size()], base::dateKey(kFirst.addDays(m % days)),
                         m % 2 ? QStringLiteral("ADVANCE") : QStringLiteral("BONUS"), 50000 + m});
            }
        }));
    }
    db::SiteRecord site(qint64 id) {
        return wait(db.run([id](db::Connection& c) {
            return db::SiteRecord::fromRow(c.query("SELECT * FROM projects WHERE id = ?", {id}).at(0));
        }));
    }
};

void PeriodSummaryOf200WorkersOver31Days(benchmark::State& state) {
    Crew crew(1, 200, 31, 400);
    const PeriodKey key{"2024-05-01", crew.site(1), "2024-05-31"};
    for (auto _ : state) {
        auto summary = wait(crew.db.run([&](db::Connection& c) { return buildPeriodSummary(c, key); }));
        benchmark::DoNotOptimize(summary.workers.data());
    }
}
BENCHMARK(PeriodSummaryOf200WorkersOver31Days)->Unit(benchmark::kMillisecond);

void SiteMonthSummaryOf50SitesOf40Workers(benchmark::State& state) {
    Crew crew(50, 40, 31, 0);
    for (auto _ : state) {
        auto map = wait(crew.db.run([](db::Connection& c) { return readSiteMonthSummaries(c, QDate(2024, 5, 20)); }));
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(SiteMonthSummaryOf50SitesOf40Workers)->Unit(benchmark::kMillisecond);

void PayslipDocumentOf100WorkersFor31Days(benchmark::State& state) {
    Crew crew(1, 100, 31, 200);
    const PeriodKey key{"2024-05-01", crew.site(1), "2024-05-31"};
    const auto summary = wait(crew.db.run([&](db::Connection& c) { return buildPeriodSummary(c, key); }));
    const PayslipAssets assets = loadPayslipAssets();
    const double before = test::peakResidentMegabytes();
    qint64 bytes = 0;
    int pages = 0;
    for (auto _ : state) {
        const auto doc = assemblePayslipDocument(summary, summary.workers, assets);
        bytes = doc.bytes.size();
        pages = doc.pageCount;
    }
    state.counters["pages"] = pages;
    state.counters["pdf_MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = test::peakResidentMegabytes();
    state.counters["peak_rss_growth_MB"] = test::peakResidentMegabytes() - before;
}
BENCHMARK(PayslipDocumentOf100WorkersFor31Days)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Laying out text needs a GUI application; no window is shown.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
