// Spreadsheet import speed, run on demand: build/tests/benchmarks/import_bench
// Reads a 10,000-row workbook written by openpyxl, adds 10,000 valid rows in
// one transaction, builds the template; and, for comparison, times openpyxl
// itself reading the same file (inside Python, without its start-up). The
// read of the workbook also shows openpyxl's read-only time, measured in the
// same run, and the ratio of the two (openpyxl_readonly_ms, ratio).
#include "base/errors.h"
#include "domain/worker_import/import_template.h"
#include "domain/worker_import/worker_import.h"
#include "workbooks.h"
#include "xlsx/xlsx_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using namespace dx;

namespace {

template <class T>
T wait(QFuture<T> f) {
    while (!f.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(50);
    }
    return f.result();
}

// The 10,000-row workbook, written once.
struct Crew {
    QTemporaryDir dir;
    QString path = dir.filePath("crew.xlsx");
    QByteArray bytes;
    Crew() {
        const char* family[] = {"Nguyễn", "Trần", "Lê", "Phạm", "Hoàng", "Vũ", "Đỗ", "Bùi"};
        const char* given[] = {"Văn An", "Thị Bình", "Minh Khang", "Thu Hà", "Đức Thắng", "Quốc Việt"};
        QJsonArray rows{QJsonArray{"Họ tên", "Vị trí", "Mức lương", "Số điện thoại"}};
        for (int i = 0; i < 10'000; ++i) {
            rows.append(QJsonArray{QString("%1 %2 %3").arg(family[i % 8], given[i % 6]).arg(i),
                                   i % 3 ? "Thợ phụ" : "Thợ chính", 300000 + (i % 40) * 5000,
                                   QString("09%1").arg(10'000'000 + i, 8, 10, QChar('0'))});
        }
        bytes = test::writeWorkbook(
            QJsonObject{{"path", path}, {"sheets", QJsonArray{QJsonObject{{"title", "Nhân công"}, {"rows", rows}}}}});
    }
};

Crew& crew() {
    static Crew c;
    return c;
}

// Seconds openpyxl takes to load the crew workbook and go through its first
// sheet's rows, timed inside Python (without its start-up).
double openpyxlSeconds(bool readOnly) {
    const QString script = QStringLiteral("import sys, time, openpyxl\n"
                                          "t = time.perf_counter()\n"
                                          "wb = openpyxl.load_workbook(sys.argv[1], read_only=%1)\n"
                                          "n = sum(1 for row in wb.worksheets[0].iter_rows(values_only=True))\n"
                                          "print(time.perf_counter() - t)\n")
                               .arg(readOnly ? "True" : "False");
    QTemporaryDir dir;
    QFile file(dir.filePath("time_openpyxl.py"));
    file.open(QIODevice::WriteOnly);
    file.write(script.toUtf8());
    file.close();
    QProcess python;
    python.start("/usr/bin/python3", {file.fileName(), crew().path});
    python.waitForFinished(120000);
    return python.readAllStandardOutput().trimmed().toDouble();
}

// openpyxl in read-only mode on the same file, best of three, in milliseconds;
// measured once per run of this program.
double openpyxlReadOnlyMs() {
    static const double ms = [] {
        double best = 0;
        for (int i = 0; i < 3; ++i) {
            const double t = openpyxlSeconds(true) * 1000;
            best = i == 0 ? t : std::min(best, t);
        }
        return best;
    }();
    return ms;
}

// Reading and checking the workbook, with openpyxl's read-only time on the
// same file in the same run and how many times faster this is.
void ReadWorkbookOf10000Rows(benchmark::State& state) {
    const QByteArray& bytes = crew().bytes;
    const double openpyxl = openpyxlReadOnlyMs();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto result = worker_import::readWorkbook(bytes);
        if (result.validRows.size() != 10'000)
            state.SkipWithError("not 10,000 valid rows");
        benchmark::DoNotOptimize(result);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                      double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["file_kib"] = double(bytes.size()) / 1024;
    state.counters["openpyxl_readonly_ms"] = openpyxl;
    state.counters["ratio"] = openpyxl / ms;
}
BENCHMARK(ReadWorkbookOf10000Rows)->Unit(benchmark::kMillisecond);

// The reader alone: the archive, the sheet list and the sheet's cells.
void ReadCellsOf10000Rows(benchmark::State& state) {
    const QByteArray& bytes = crew().bytes;
    for (auto _ : state) {
        auto sheet = xlsx::Workbook::open(bytes).sheet(0);
        benchmark::DoNotOptimize(sheet);
    }
}
BENCHMARK(ReadCellsOf10000Rows)->Unit(benchmark::kMillisecond);

void OpenpyxlReadsTheSameWorkbook(benchmark::State& state) {
    for (auto _ : state)
        state.SetIterationTime(openpyxlSeconds(state.range(0) != 0));
    state.SetLabel(state.range(0) ? "read_only=True" : "read_only=False");
}
BENCHMARK(OpenpyxlReadsTheSameWorkbook)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void Add10000RowsInOneTransaction(benchmark::State& state) {
    QTemporaryDir dir;
    db::Database database(dir.filePath("bench.db"));
    wait(database.execute("INSERT INTO projects (id, name) VALUES (1, 'Công trình')"));
    const auto result = worker_import::readWorkbook(crew().bytes);
    for (auto _ : state) {
        const int added = wait(worker_import::addImportedWorkers(database, 1, result));
        if (added != 10'000)
            state.SkipWithError("not 10,000 added");
        state.PauseTiming();
        wait(database.execute("DELETE FROM workers"));
        state.ResumeTiming();
    }
}
BENCHMARK(Add10000RowsInOneTransaction)->Unit(benchmark::kMillisecond);

// An archive that records 256 MiB of unpacked parts is refused from its directory alone.
void RefuseAZipBomb(benchmark::State& state) {
    QTemporaryDir dir;
    const QByteArray bomb = test::writeWorkbook(
        QJsonObject{{"path", dir.filePath("bomb.xlsx")},
                    {"sheets", QJsonArray{QJsonObject{{"title", "A"}, {"rows", QJsonArray{QJsonArray{"x"}}}}}},
                    {"zero_part", 256 * 1024 * 1024}});
    for (auto _ : state) {
        try {
            worker_import::readWorkbook(bomb);
            state.SkipWithError("read");
        } catch (const base::FormatError&) {
        }
    }
    state.counters["file_kib"] = double(bomb.size()) / 1024;
}
BENCHMARK(RefuseAZipBomb)->Unit(benchmark::kMicrosecond);

void BuildTemplate(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(worker_import::buildTemplate(QDir::tempPath()));
}
BENCHMARK(BuildTemplate)->Unit(benchmark::kMillisecond);

} // namespace
