// The attendance day screen with a crew of 500, run on demand:
// build/tests/benchmarks/attendance_bench
// - saving a day through the screen's model (the write runs on the database's
//   worker; the UI thread only waits in the event loop);
// - a toggle in the model alone (buffer, counts and the one changed row);
// - a toggle on the real screen, offscreen, until the next frame is drawn.
#include "app/app_start.h"
#include "features/attendance_day/day_screen_model.h"
#include "ui/app_context.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include "app/qml_plugins.h"

using namespace dx;

namespace {

constexpr int kWorkers = 500;

// Runs the event loop in slices of up to 5 ms until done() holds or boundMs has passed. The answer
// is a fresh call of done(), so false means the time ran out.
bool spin(const std::function<bool()>& done, int boundMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < boundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// One context over a temporary folder with a site of 500 active workers.
struct Crew {
    // Declared before the context so that it is destroyed after it: the database file is closed
    // before its folder is deleted.
    QTemporaryDir dir;
    std::unique_ptr<ui::AppContext> context;
    Crew() {
        context = std::make_unique<ui::AppContext>(ui::AppContext::Overrides{
            std::make_shared<platform::FilePreferencesStore>(dir.filePath("p.json")), 1, dir.filePath("d.db"), {}});
        // The models and the screen are created without being handed a context, so the shared
        // instance has to be in place before any of them.
        ui::AppContext::setInstance(context.get());
        // One transaction for all the rows, so there is one commit instead of 501. The database is
        // new, and the site gets id 1 explicitly because the workers and the models refer to it.
        auto write = context->database().transaction([](db::Connection& c) {
            c.execute("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho')");
            for (int i = 1; i <= kWorkers; ++i)
                c.execute(
                    "INSERT INTO workers (project_id, full_name, role, daily_rate) VALUES (1, ?, 'Thợ xây', 400000)",
                    {QStringLiteral("Nhân công %1").arg(i, 3, 10, QLatin1Char('0'))});
        });
        spin([&] { return write.isFinished(); });
        // The stored rows aren't enough: the context's site state must also have picked up the
        // current site before a model is used.
        spin([&] { return context->sitesState()->current().has_value(); });
    }
    // Runs before the members are destroyed, so the shared pointer never refers to a dead context.
    ~Crew() { ui::AppContext::setInstance(nullptr); }
};

void SaveDayOf500(benchmark::State& state) {
    Crew crew;
    attendance_day::DayScreenModel model;
    model.setSiteId(1);
    spin([&] { return model.status() == db::LoadStatus::Ready; });
    qint64 worker = 1;
    for (auto _ : state) {
        // Gives ids 2, 3 and so on up to 500, then 1, as 500 % 500 + 1 is 1. The toggle changes
        // the day each round, so saveDay() has something to write.
        model.toggleShift(worker++ % kWorkers + 1, 0);
        bool done = false;
        auto task = model.saveDay();
        task.then([&](bool) { done = true; });
        spin([&] { return done; });
        // Waiting until the model is clean and shows stored rows isn't part of the save, so the
        // clock stands still. It does have to happen before the next toggle, which would otherwise
        // meet a model still settling.
        state.PauseTiming();
        spin([&] { return !model.dirty() && model.hasStoredRows(); }, 2000);
        state.ResumeTiming();
    }
}
// Real time is needed because the write happens on another thread; the CPU time of this one would
// leave it out.
BENCHMARK(SaveDayOf500)->Unit(benchmark::kMillisecond)->UseRealTime();

void ToggleInTheModelOf500(benchmark::State& state) {
    Crew crew;
    attendance_day::DayScreenModel model;
    model.setSiteId(1);
    spin([&] { return model.status() == db::LoadStatus::Ready; });
    int row = 0;
    for (auto _ : state) {
        const qint64 id = model.data(model.index(row), attendance_day::DayScreenModel::WorkerIdRole).toLongLong();
        model.toggleShift(id, 1);
        // Reads the pay text as a view would after the change, and keeps the compiler from
        // dropping the unused result.
        benchmark::DoNotOptimize(model.data(model.index(row), attendance_day::DayScreenModel::PayTextRole));
        row = (row + 1) % kWorkers;
    }
}
BENCHMARK(ToggleInTheModelOf500)->Unit(benchmark::kMicrosecond);

void ToggleOnTheScreenOf500(benchmark::State& state) {
    Crew crew;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQuickWindow window;
    window.resize(1280, 800);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Dorvanex.Ui\nimport Dorvanex.AttendanceDay\n"
                      "Item { anchors.fill: parent; Component.onCompleted: Ui.host = this\n"
                      "  AttendanceDayScreen { objectName: 'screen'; anchors.fill: parent } }",
                      QUrl(QStringLiteral("qrc:/bench.qml")));
    auto* root = qobject_cast<QQuickItem*>(component.create());
    if (!root) {
        state.SkipWithError(component.errorString().toUtf8().constData());
        return;
    }
    // A QQuickItem is drawn only as part of a window's item tree. This sets the visual parent, not
    // the owner, hence the delete at the end.
    root->setParentItem(window.contentItem());
    window.show();
    auto* screen = root->findChild<QQuickItem*>(QStringLiteral("screen"));
    auto* model = screen->property("model").value<attendance_day::DayScreenModel*>();
    spin([&] { return model->status() == db::LoadStatus::Ready; });
    bool swapped = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    // Lets the first frame pass before the timing, so that building the scene isn't charged to the
    // first toggle.
    spin([&] { return swapped; }, 5000);
    qint64 worker = 0;
    for (auto _ : state) {
        // Cleared before the toggle, or the previous round's frame would end the wait at once.
        swapped = false;
        // The first rows are the ones on screen.
        const qint64 id =
            model->data(model->index(int(worker++ % 4)), attendance_day::DayScreenModel::WorkerIdRole).toLongLong();
        model->toggleShift(id, 2);
        // Asks for a frame explicitly, so the wait doesn't depend on the toggle having changed
        // something visible.
        window.update();
        spin([&] { return swapped; }, 5000);
    }
    // The items go while the window and the engine, both locals declared earlier, still exist.
    delete root;
}
BENCHMARK(ToggleOnTheScreenOf500)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Both variables must be set before QGuiApplication is built: it picks the platform plugin in
    // its constructor, and "offscreen" needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    QGuiApplication app(argc, argv);
    app::prepareToolkit();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
