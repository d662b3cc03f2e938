// Spreadsheet import speed, run on demand: build/tests/benchmarks/import_bench
// Reads a 10,000-row workbook written by openpyxl, adds 10,000 valid rows in
// one transaction, builds the template; and, for comparison, times openpyxl
// itself reading the same file (inside Python, without its start-up).
#include "app/import/import_template.h"
#include "app/import/worker_import.h"
#include "db/errors.h"
#include "platform/xlsx_reader.h"
#include "workbooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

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
        bytes = test::writeWorkbook(QJsonObject{{"path", path}, {"sheets", QJsonArray{QJsonObject{{"title", "Nhân công"}, {"rows", rows}}}}});
    }
};

Crew& crew() {
    static Crew c;
    return c;
}

void ReadWorkbookOf10000Rows(benchmark::State& state) {
    const QByteArray& bytes = crew().bytes;
    for (auto _ : state) {
        auto result = workers::readWorkbook(bytes);
        if (result.validRows.size() != 10'000)
            state.SkipWithError("not 10,000 valid rows");
        benchmark::DoNotOptimize(result);
    }
    state.counters["file_kib"] = double(bytes.size()) / 1024;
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
    const QString script = QStringLiteral(
        "import sys, time, openpyxl\n"
        "t = time.perf_counter()\n"
        "wb = openpyxl.load_workbook(sys.argv[1], read_only=%1)\n"
        "n = sum(1 for row in wb.worksheets[0].iter_rows(values_only=True))\n"
        "print(time.perf_counter() - t)\n")
                               .arg(state.range(0) ? "True" : "False");
    QTemporaryDir dir;
    QFile file(dir.filePath("time_openpyxl.py"));
    file.open(QIODevice::WriteOnly);
    file.write(script.toUtf8());
    file.close();
    for (auto _ : state) {
        QProcess python;
        python.start("/usr/bin/python3", {file.fileName(), crew().path});
        python.waitForFinished(120000);
        state.SetIterationTime(python.readAllStandardOutput().trimmed().toDouble());
    }
    state.SetLabel(state.range(0) ? "read_only=True" : "read_only=False");
}
BENCHMARK(OpenpyxlReadsTheSameWorkbook)->Arg(0)->Arg(1)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void Add10000RowsInOneTransaction(benchmark::State& state) {
    QTemporaryDir dir;
    db::Database database(dir.filePath("bench.db"));
    wait(database.execute("INSERT INTO projects (id, name) VALUES (1, 'Công trình')"));
    const auto result = workers::readWorkbook(crew().bytes);
    for (auto _ : state) {
        const int added = wait(workers::addImportedWorkers(database, 1, result));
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
    const QByteArray bomb = test::writeWorkbook(QJsonObject{
        {"path", dir.filePath("bomb.xlsx")},
        {"sheets", QJsonArray{QJsonObject{{"title", "A"}, {"rows", QJsonArray{QJsonArray{"x"}}}}}},
        {"zero_part", 256 * 1024 * 1024}});
    for (auto _ : state) {
        try {
            workers::readWorkbook(bomb);
            state.SkipWithError("read");
        } catch (const FormatError&) {
        }
    }
    state.counters["file_kib"] = double(bomb.size()) / 1024;
}
BENCHMARK(RefuseAZipBomb)->Unit(benchmark::kMicrosecond);

void BuildTemplate(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(workers::buildTemplate(QDir::tempPath()));
}
BENCHMARK(BuildTemplate)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
