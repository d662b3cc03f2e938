// Runs the phone's background sync task once, as the background-work
// scheduler would, for one data folder:
//
//   phone_task FOLDER [TASK_NAME]
//
// FOLDER holds the task's database file "dorvanex.db" and its secure store
// "secure-store.json" (a JSON object of key -> text, the Link record under
// its usual key). TASK_NAME defaults to "dorvanex.lan.exchange". Prints
// "answer <true|false>", "outcome <how the run ended>" and "peak_rss_kb <n>"
// on stdout. SIGTERM, or 10 minutes, ask the running task to stop. A dev and
// test tool: the real scheduler lives on the phone.
#include "file_secure_store.h"
#include "peak_memory.h"
#include "sync/background_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>

using namespace dx;

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

volatile std::sig_atomic_t stopSignal = 0;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: phone_task FOLDER [TASK_NAME]\n");
        return 2;
    }
    const QDir folder(args.at(0));
    const QString taskName = args.value(1, sync::kExchangeTaskName);

    platform::SystemNetworkInterfaces interfaces;
    test::FileSecureStore store(folder.filePath(QStringLiteral("secure-store.json")));
    sync::BackgroundTaskEnvironment environment;
    environment.databasePath = folder.filePath(QStringLiteral("dorvanex.db"));
    environment.secureStore = &store;
    environment.networkInterfaces = &interfaces;

    environment.report = [](const QString& outcome) { say(QStringLiteral("outcome ") + outcome); };

    platform::RunOnceScheduler scheduler(taskName);
    // SIGTERM asks the running task to stop, as the scheduler does when it
    // shuts its worker down; the handler only sets a flag that a timer reads.
    std::signal(SIGTERM, [](int) { stopSignal = 1; });
    QTimer stopPoll;
    QObject::connect(&stopPoll, &QTimer::timeout, [&] {
        if (stopSignal)
            scheduler.requestStop();
    });
    stopPoll.start(50);
    // As a phone's scheduler, no run lasts beyond 10 minutes: then the task is asked to stop.
    QTimer::singleShot(10 * 60 * 1000, &app, [&] { scheduler.requestStop(); });
    scheduler.onFinished = [&] {
        const auto answer = scheduler.answer();
        say(QStringLiteral("answer ") +
            (answer ? (*answer ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("none")));
        say(QStringLiteral("peak_rss_kb ") + QString::number(test::peakResidentKilobytes()));
        QCoreApplication::exit(answer ? 0 : 1);
    };
    QTimer::singleShot(0, &app, [&] { sync::syncDispatcher(scheduler, environment); });
    return app.exec();
}
