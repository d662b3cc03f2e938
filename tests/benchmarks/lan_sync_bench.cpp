// The phone's background task against the computer's endpoint over TLS
// between two network namespaces: 10,000 changed rows go from the phone's
// file to the computer's in one run of the task, then 10,000 rows changed on
// the computer come back in the next. Time of each run (the phone's program
// started and ended included), the floor (the same rows written in one
// transaction by a Database object) and peak memory of both sides. Then an
// initial two-way sync of about 25,000 rows in one run.
//
// Needs root and iproute2 (it makes and removes its own namespaces; nothing
// leaves them); prints why and does nothing otherwise.
// build/tests/benchmarks/lan_sync_bench
#include "file_secure_store.h"
#include "lan_test_support.h"
#include "peak_memory.h"
#include "sync/lan_endpoint.h"
#include "sync/sync_session.h"
#include "sync_data_fixtures.h"
#include "write_floor.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace dx;
using namespace dx::sync;

namespace {

const QString kComputer = QStringLiteral("192.168.77.1");
const QString kPair = QString(43, u'p');
QString computerNamespace, phoneNamespace;

int ip(const QString& line) {
    QProcess process;
    process.start(QStringLiteral("ip"), line.split(u' '));
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(2000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void removeNamespaces() {
    ip(QStringLiteral("netns del ") + computerNamespace);
    ip(QStringLiteral("netns del ") + phoneNamespace);
}

// The two namespaces and the veth pair between them; the phone's end is named
// as a phone's Wi-Fi interface. False (and nothing left behind) when they cannot be made.
bool makeNamespaces() {
    const QString id = QString::number(::getpid());
    computerNamespace = QStringLiteral("dxbc") + id;
    phoneNamespace = QStringLiteral("dxbp") + id;
    const QString vc = QStringLiteral("dxbv") + id;
    const QStringList steps{
        "netns add " + computerNamespace,
        "netns add " + phoneNamespace,
        "link add " + vc + " netns " + computerNamespace + " type veth peer name wlan0 netns " + phoneNamespace,
        "-n " + computerNamespace + " link set lo up",
        "-n " + phoneNamespace + " link set lo up",
        "-n " + computerNamespace + " addr add 192.168.77.1/24 dev " + vc,
        "-n " + phoneNamespace + " addr add 192.168.77.2/24 dev wlan0",
        "-n " + computerNamespace + " link set " + vc + " up",
        "-n " + phoneNamespace + " link set wlan0 up",
    };
    for (const QString& step : steps) {
        if (ip(step) != 0) {
            std::fprintf(stderr, "cannot set up the namespaces (needs root and iproute2): ip %s\n",
                         step.toUtf8().constData());
            removeNamespaces();
            return false;
        }
    }
    return true;
}

// This process (all threads made from now on) moves into the computer's namespace.
bool enterComputerNamespace() {
    const QByteArray path = ("/var/run/netns/" + computerNamespace).toUtf8();
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool entered = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    return entered;
}

double kilobytesOf(const QByteArray& status, const char* key) {
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble();
    return 0;
}

struct TaskRun {
    double milliseconds = 0;
    double phonePeakMegabytes = 0;
    QString outcome;
};

// One run of the phone's task program in the phone's namespace, while this
// thread's event loop serves it; bounded at 5 minutes.
TaskRun runTask(const QString& folder) {
    QProcess phone;
    phone.setProgram(QStringLiteral("ip"));
    phone.setArguments({"netns", "exec", phoneNamespace, QStringLiteral(DX_PHONE_TASK), folder});
    QElapsedTimer clock;
    clock.start();
    // The event loop waits for the program's end and meanwhile serves the
    // phone without pauses of its own.
    QEventLoop loop;
    QObject::connect(&phone, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&phone, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    phone.start();
    if (phone.state() != QProcess::NotRunning)
        loop.exec();
    TaskRun run;
    run.milliseconds = double(clock.elapsed());
    if (phone.state() != QProcess::NotRunning) {
        phone.kill(); // by its PID
        phone.waitForFinished(2000);
    }
    const QByteArray output = phone.readAllStandardOutput();
    run.phonePeakMegabytes = kilobytesOf(output.mid(output.indexOf("peak_rss_kb")), "peak_rss_kb") / 1024.0;
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith("outcome "))
            run.outcome = QString::fromUtf8(line.mid(8));
    return run;
}

qint64 count(const QString& path, const QString& sql) {
    auto c = db::Connection::open(path);
    return c->scalar(sql).toLongLong();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The floor of either run: the same 10,000 rows (a site, its 40 workers and
// 9,959 marks) written in one transaction by a Database object on a fresh
// paired file whose triggers share the new site.
double writeFloor() {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("dorvanex.db"));
    test::preparePairedFile(path, kPair);
    db::Database database(path);
    std::vector<test::FloorMark> marks;
    const QDate start(2024, 1, 1);
    for (int i = 0; i < 10000 - 41; ++i)
        marks.push_back({1, 1 + i % 40, start.addDays(i / 40).toString(Qt::ISODate).toUtf8(), 1, 0, 0});
    QElapsedTimer clock;
    clock.start();
    test::await(database.transaction([](db::Connection& c) {
        c.execute("INSERT INTO projects (id, name, created_at) VALUES (1, 'Nhà kho', 1700000000)");
        for (int w = 0; w < 40; ++w)
            c.execute("INSERT INTO workers (id, project_id, full_name, daily_rate) VALUES (?, 1, ?, 300000)",
                      {w + 1, "Thợ " + QString::number(w)});
    }));
    const double ms = double(clock.nsecsElapsed()) / 1e6 + test::writeFloorMs(database, marks);
    database.close();
    return ms;
}

// The phone's secure store in its data folder, with the link to the computer.
void storePhoneLink(const QString& folder) {
    test::FileSecureStore store(QDir(folder).filePath(QStringLiteral("secure-store.json")));
    store
        .write(kLinkStorageKey,
               QString::fromStdString(serialise(linkToJson(test::testLink(kComputer, "wlan0", false)))))
        .waitForFinished();
}

void TenThousandRowsThereAndBack(benchmark::State& state) {
    const double before = test::peakResidentMegabytes();
    TaskRun there, back;
    std::vector<double> thereMs, backMs, floorMs;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir phoneFolder, computerFolder;
        const QString phonePath = QDir(phoneFolder.path()).filePath(QStringLiteral("dorvanex.db"));
        const QString computerPath = QDir(computerFolder.path()).filePath(QStringLiteral("dorvanex.db"));
        // With the site and its 40 workers, 10,000 queued rows on the phone.
        test::preparePairedFile(phonePath, kPair, [](test::PairedFile& f) {
            f.c->transaction([&] {
                const qint64 site = f.site("Nhà kho");
                std::vector<qint64> workers;
                for (int w = 0; w < 40; ++w)
                    workers.push_back(f.worker(site, "Thợ " + QString::number(w)));
                const QDate start(2024, 1, 1);
                for (int i = 0; i < 10000 - 41; ++i)
                    f.mark(site, workers[size_t(i % 40)], start.addDays(i / 40).toString(Qt::ISODate));
            });
        });
        test::preparePairedFile(computerPath, kPair);
        storePhoneLink(phoneFolder.path());
        db::Database computer(computerPath);
        LanEndpoint endpoint(NetworkChoice{"vethc", kComputer}, test::testIdentity(),
                             test::testLink(kComputer, "vethc"), LanEndpointHooks{}, sessionRunner(computer));
        endpoint.start();
        state.ResumeTiming();

        there = runTask(phoneFolder.path());
        thereMs.push_back(there.milliseconds);

        state.PauseTiming();
        if (count(computerPath, "SELECT count(*) FROM attendance_logs") != 10000 - 41)
            state.SkipWithError(("not every row reached the computer: " + there.outcome).toUtf8().constData());
        // Every row changed on the computer goes back.
        {
            auto c = db::Connection::open(computerPath);
            c->transaction([&] {
                c->execute("UPDATE attendance_logs SET evening=1");
                c->execute("UPDATE workers SET daily_rate=daily_rate+10000");
                c->execute("UPDATE projects SET location='Kho mới'");
            });
        }
        state.ResumeTiming();

        back = runTask(phoneFolder.path());
        backMs.push_back(back.milliseconds);

        state.PauseTiming();
        if (count(phonePath, "SELECT count(*) FROM attendance_logs WHERE evening=1") != 10000 - 41)
            state.SkipWithError(("not every row came back: " + back.outcome).toUtf8().constData());
        endpoint.close();
        computer.close();
        floorMs.push_back(writeFloor());
        state.ResumeTiming();
    }
    // Medians of the rounds.
    state.counters["phone_to_computer_ms"] = median(thereMs);
    state.counters["computer_to_phone_ms"] = median(backMs);
    state.counters["floor_ms"] = median(floorMs);
    state.counters["phone_peak_rss_MB"] = std::max(there.phonePeakMegabytes, back.phonePeakMegabytes);
    state.counters["computer_peak_rss_MB"] = test::peakResidentMegabytes();
    state.counters["computer_peak_rss_growth_MB"] = test::peakResidentMegabytes() - before;
}
BENCHMARK(TenThousandRowsThereAndBack)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first sync of two files that were paired with data on both sides:
// about 12,300 rows of one site on the phone and as many of another site on
// the computer, all queued; one run of the phone's task takes each side's
// rows to the other.
void InitialTwoWaySyncOf25000Rows(benchmark::State& state) {
    const auto fill = [](const QString& siteName) {
        return [siteName](test::PairedFile& f) {
            f.c->transaction([&] {
                const qint64 site = f.site(siteName);
                std::vector<qint64> workers;
                for (int w = 0; w < 40; ++w)
                    workers.push_back(f.worker(site, "Thợ " + QString::number(w)));
                const QDate start(2024, 1, 1);
                for (int i = 0; i < 12300 - 41; ++i)
                    f.mark(site, workers[size_t(i % 40)], start.addDays(i / 40).toString(Qt::ISODate), 1, i % 2);
            });
        };
    };
    std::vector<double> runs;
    QString outcome;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir phoneFolder, computerFolder;
        const QString phonePath = QDir(phoneFolder.path()).filePath(QStringLiteral("dorvanex.db"));
        const QString computerPath = QDir(computerFolder.path()).filePath(QStringLiteral("dorvanex.db"));
        test::preparePairedFile(phonePath, kPair, fill(QStringLiteral("Nhà kho")));
        test::preparePairedFile(computerPath, kPair, fill(QStringLiteral("Nhà phố")));
        storePhoneLink(phoneFolder.path());
        db::Database computer(computerPath);
        LanEndpoint endpoint(NetworkChoice{"vethc", kComputer}, test::testIdentity(),
                             test::testLink(kComputer, "vethc"), LanEndpointHooks{}, sessionRunner(computer));
        endpoint.start();
        state.ResumeTiming();

        const TaskRun run = runTask(phoneFolder.path());

        state.PauseTiming();
        runs.push_back(run.milliseconds);
        outcome = run.outcome;
        const qint64 expected = 2 * (12300 - 41);
        if (count(computerPath, "SELECT count(*) FROM attendance_logs") != expected ||
            count(phonePath, "SELECT count(*) FROM attendance_logs") != expected)
            state.SkipWithError(("the two files did not meet: " + run.outcome).toUtf8().constData());
        endpoint.close();
        computer.close();
        state.ResumeTiming();
    }
    state.counters["two_way_ms"] = median(runs);
    state.counters["rows"] = 2 * 12300;
}
BENCHMARK(InitialTwoWaySyncOf25000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (::geteuid() != 0 || !makeNamespaces()) {
        std::fprintf(stderr, "lan_sync_bench: network namespaces cannot be made here; nothing measured\n");
        return 0;
    }
    if (!enterComputerNamespace()) {
        std::fprintf(stderr, "lan_sync_bench: cannot enter the computer's namespace\n");
        removeNamespaces();
        return 1;
    }
    int code = 0;
    {
        QCoreApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            code = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    removeNamespaces();
    return code;
}
