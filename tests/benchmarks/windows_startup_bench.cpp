// Start-up of the Windows program under Wine, run on demand:
// build/tests/benchmarks/windows_startup_bench
// The deployed Dorvanex.exe on a private Xvfb server (Qt's software renderer,
// as in the Wine tests): time from starting the process to its first frame,
// and the peak resident memory of its Wine process (VmHWM) once it shows its
// dashboard. Every start gets a fresh Documents folder: a first start with a
// new database. Wine's own start (its server, explorer) is part of the time;
// the prefix is made before the first run.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include "wine_support.h"
#include "x_display.h"

namespace {

const QString kBuild = QStringLiteral(DX_WINDOWS_APP);
const QString kPrefix = QStringLiteral(DX_WINEPREFIX);

QProcessEnvironment environment(const QString& display) {
    QProcessEnvironment env = dx::test::wineEnvironment(kPrefix, display);
    env.insert(QStringLiteral("HOME"), kPrefix + QStringLiteral("-home"));
    env.insert(QStringLiteral("DORVANEX_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    return env;
}

int wine(const QStringList& arguments, const QString& display) {
    QProcess process;
    process.setProcessEnvironment(environment(display));
    process.start(QStringLiteral(DX_WINE64), arguments);
    process.waitForFinished(120000);
    dx::test::waitForWineServer(QStringLiteral(DX_WINESERVER), kPrefix);
    return process.exitCode();
}

// The Unix process of the running Dorvanex.exe under Wine; 0 when none.
long programPid() {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const long pid = entry.toLong(&number);
        if (!number)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // The program itself, not the cmd that started it (which names it too).
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').value(0).endsWith("\\Dorvanex.exe"))
            return pid;
    }
    return 0;
}

long peakKib(long pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void BM_WindowsProgramToFirstFrame(benchmark::State& state) {
    dx::test::XServer server(QSize(1280, 800));
    if (server.display().isEmpty()) {
        state.SkipWithError("no Xvfb server");
        return;
    }
    if (!QFile::exists(kPrefix + QStringLiteral("/system.reg"))) {
        QDir().mkpath(kPrefix + QStringLiteral("-home"));
        wine({QStringLiteral("wineboot"), QStringLiteral("--init")}, server.display());
        wine({"reg", "add", "HKCU\\Environment", "/v", "QT_QUICK_BACKEND", "/d", "software", "/f"}, server.display());
    }
    const QString program =
        QStringLiteral("Z:") + QString(kBuild + QStringLiteral("/Dorvanex/Dorvanex.exe")).replace('/', '\\');
    double totalMs = 0, peakMib = 0;
    for (auto _ : state) {
        QTemporaryDir documents;
        const QString link = kPrefix + QStringLiteral("/drive_c/users/") + qEnvironmentVariable("USER", "root") +
                             QStringLiteral("/Documents");
        QFile::remove(link);
        QFile::link(documents.path(), link);

        QProcess process;
        process.setProcessEnvironment(environment(server.display()));
        process.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral(DX_WINE64), {QStringLiteral("cmd"), QStringLiteral("/c"), program});
        QByteArray seen;
        while (!seen.contains("dorvanex: first frame shown") && timer.elapsed() < 120000 &&
               process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(50);
            seen += process.readAll();
        }
        const double ms = static_cast<double>(timer.elapsed());
        if (!seen.contains("dorvanex: first frame shown")) {
            state.SkipWithError("no first frame");
            process.kill();
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        totalMs += ms;
        QThread::msleep(1500); // the dashboard's lists arrive
        peakMib = std::max(peakMib, peakKib(programPid()) / 1024.0);
        process.kill();
        process.waitForFinished(10000);
        dx::test::waitForWineServer(QStringLiteral(DX_WINESERVER), kPrefix, /*kill=*/true);
    }
    state.counters["first_frame_ms"] = totalMs / std::max<double>(1, state.iterations());
    state.counters["peak_mib"] = peakMib;
}
BENCHMARK(BM_WindowsProgramToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
