#include "features/attendance_day/day_screen_model.h"
#include "test_support.h"
#include "ui/app_context.h"

#include <QSemaphore>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace dx;
using namespace dx::attendance;
using namespace dx::attendance_day;

namespace {

// A context over a temporary file whose clock stands at the given day, with
// one site (id 1) and its workers; the model shows that site.
class DayScreen : public ::testing::Test {
protected:
    void SetUp() override { start(QDate(2025, 3, 5)); }

    void start(QDate today) {
        model.reset();
        context.reset();
        now = QDateTime(today, QTime(9, 0));
        context = std::make_unique<ui::AppContext>(
            ui::AppContext::Overrides{std::make_shared<platform::FilePreferencesStore>(dir.filePath("p.json")),
                                      std::nullopt, dir.filePath("dorvanex.db"), [this] { return now; }});
        ui::AppContext::setInstance(context.get());
        exec("INSERT OR IGNORE INTO projects (id, name) VALUES (1, 'Nhà kho')");
        exec("INSERT OR IGNORE INTO workers (id, project_id, full_name, role, daily_rate, is_active) VALUES "
             "(1, 1, 'Nguyễn Văn An', 'Thợ xây', 300000, 1), (2, 1, 'Trần Bình', 'Phụ hồ', 250000, 1), "
             "(3, 1, 'Lê Đức Cường', 'Thợ sắt', 350000, 1)");
        ASSERT_TRUE(test::waitUntil([&] { return context->sitesState()->current().has_value(); }));
        model = std::make_unique<attendance_day::DayScreenModel>();
        model->setSiteId(1);
        ready();
    }

    void TearDown() override {
        model.reset();
        ui::AppContext::setInstance(nullptr);
    }

    void exec(const QString& sql) { test::await(context->database().execute(sql)); }
    db::Rows rows(const QString& sql) { return test::await(context->database().query(sql)); }
    void ready() {
        ASSERT_TRUE(test::waitUntil([&] { return model->status() == db::LoadStatus::Ready; }));
    }
    bool save() {
        auto task = model->saveDay();
        bool done = false, ok = false;
        task.then([&](bool r) {
            ok = r;
            done = true;
        });
        EXPECT_TRUE(test::waitUntil([&] { return done; }));
        test::settle(50);
        return ok;
    }
    bool clear(QDate date) {
        auto task = model->clearStoredDay(DayKey{date, 1});
        bool done = false, ok = false;
        task.then([&](bool r) {
            ok = r;
            done = true;
        });
        EXPECT_TRUE(test::waitUntil([&] { return done; }));
        test::settle(50);
        return ok;
    }
    QVariant role(int row, DayScreenModel::Role r) { return model->data(model->index(row), r); }
    int rowOf(qint64 workerId) {
        for (int i = 0; i < model->rowCount(); ++i)
            if (role(i, DayScreenModel::WorkerIdRole).toLongLong() == workerId)
                return i;
        return -1;
    }
    QTemporaryDir dir;
    QDateTime now;
    std::unique_ptr<ui::AppContext> context;
    std::unique_ptr<attendance_day::DayScreenModel> model;
};

class SpyingDayScreen : public DayScreen {
protected:
    void SetUp() override {
        DayScreen::SetUp();
        spy = std::make_unique<QSignalSpy>(context->messages(), &ui::MessageHub::shown);
    }
    QString lastMessage() { return spy->isEmpty() ? QString() : spy->last().first().toString(); }
    std::unique_ptr<QSignalSpy> spy;
};

} // namespace

TEST_F(SpyingDayScreen, SavingWithoutEditsWritesAnAbsentRowPerActiveWorker) {
    EXPECT_FALSE(model->hasStoredRows());
    EXPECT_EQ(model->activeCount(), 3);
    ASSERT_TRUE(save());
    const auto stored = rows("SELECT worker_id, morning, afternoon, evening, note FROM attendance_logs "
                             "WHERE project_id = 1 AND work_date = '2025-03-05' ORDER BY worker_id");
    ASSERT_EQ(stored.size(), 3u);
    for (const auto& r : stored) {
        EXPECT_EQ(r.value("morning").toLongLong() + r.value("afternoon").toLongLong() + r.value("evening").toLongLong(),
                  0);
        EXPECT_TRUE(r.value("note").isNull());
    }
    EXPECT_EQ(lastMessage(), QStringLiteral("Đã lưu chấm công ngày 05/03/2025."));
    ASSERT_TRUE(test::waitUntil([&] { return model->hasStoredRows(); }));
    EXPECT_FALSE(model->dirty());
}

TEST_F(DayScreen, SavingTwiceKeepsTheFirstRowsIdWithTheLatestMarks) {
    model->toggleShift(1, 0);
    ASSERT_TRUE(save());
    const qint64 firstId = rows("SELECT id FROM attendance_logs WHERE worker_id = 1").front().value("id").toLongLong();
    ASSERT_TRUE(test::waitUntil([&] { return model->hasStoredRows(); }));
    model->toggleShift(1, 0);
    model->toggleShift(1, 2);
    ASSERT_TRUE(save());
    const auto after = rows("SELECT id, morning, evening FROM attendance_logs WHERE worker_id = 1");
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.front().value("id").toLongLong(), firstId);
    EXPECT_EQ(after.front().value("morning").toLongLong(), 0);
    EXPECT_EQ(after.front().value("evening").toLongLong(), 1);
}

TEST_F(DayScreen, AnInactiveWorkersRowSurvivesASaveAndGoesWithClearADay) {
    ASSERT_TRUE(save());
    exec("UPDATE attendance_logs SET evening = 1 WHERE worker_id = 3");
    exec("UPDATE workers SET is_active = 0 WHERE id = 3");
    ASSERT_TRUE(test::waitUntil([&] { return model->activeCount() == 2; }));
    model->toggleShift(1, 1);
    ASSERT_TRUE(save());
    EXPECT_EQ(rows("SELECT evening FROM attendance_logs WHERE worker_id = 3").front().value("evening").toLongLong(), 1);
    ASSERT_TRUE(clear(QDate(2025, 3, 5)));
    EXPECT_TRUE(rows("SELECT id FROM attendance_logs").empty());
    ASSERT_TRUE(test::waitUntil([&] { return !model->hasStoredRows(); }));
    EXPECT_FALSE(model->dirty());
}

TEST_F(SpyingDayScreen, AFailedSaveKeepsTheMarksDirtyAndTheHold) {
    exec("CREATE TRIGGER refuse BEFORE INSERT ON attendance_logs BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    model->toggleShift(2, 0);
    EXPECT_TRUE(context->syncController()->blocked());
    EXPECT_FALSE(save());
    EXPECT_TRUE(model->dirty());
    EXPECT_FALSE(model->saving());
    EXPECT_TRUE(role(rowOf(2), DayScreenModel::MorningRole).toBool());
    EXPECT_TRUE(context->syncController()->blocked());
    EXPECT_EQ(lastMessage(), base::errorText(std::make_exception_ptr(std::runtime_error("x"))));
    EXPECT_EQ(model->leaveState(), DayScreenModel::Leave::Ask);

    exec("DROP TRIGGER refuse");
    ASSERT_TRUE(save());
    EXPECT_FALSE(context->syncController()->blocked());
    EXPECT_EQ(rows("SELECT morning FROM attendance_logs WHERE worker_id = 2").front().value("morning").toLongLong(), 1);
}

TEST_F(DayScreen, MarkAllKeepsEveningsAndNotesAndReachesHiddenWorkers) {
    model->toggleShift(3, 2);
    model->setNote(3, QStringLiteral("  Về sớm  "));
    model->setSearchText(QStringLiteral("van an"));
    ASSERT_EQ(model->rowCount(), 1); // "Nguyễn Văn An" only
    model->markAll();
    const auto* buffer = model->buffer();
    for (qint64 id : {1, 2, 3}) {
        EXPECT_TRUE(buffer->mark(id)->morning) << id;
        EXPECT_TRUE(buffer->mark(id)->afternoon) << id;
    }
    EXPECT_TRUE(buffer->mark(3)->evening);
    EXPECT_EQ(buffer->mark(3)->note, QStringLiteral("Về sớm"));
    EXPECT_FALSE(buffer->mark(1)->evening);
    EXPECT_EQ(model->presentCount(), 3);
    EXPECT_EQ(model->eveningCount(), 1);
}

TEST_F(DayScreen, SearchFoldsCaseAndDiacriticsOnBothSides) {
    model->setSearchText(QStringLiteral("duc cuong"));
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(role(0, DayScreenModel::FullNameRole).toString(), QStringLiteral("Lê Đức Cường"));
    model->setSearchText(QStringLiteral("không ai"));
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->activeCount(), 3);
}

TEST_F(DayScreen, CardShowsUnitsAndPayOfTheDay) {
    const int row = rowOf(1);
    EXPECT_EQ(role(row, DayScreenModel::UnitsTextRole).toString(), QStringLiteral("0 công"));
    EXPECT_FALSE(role(row, DayScreenModel::AnyShiftRole).toBool());
    model->toggleShift(1, 0);
    model->toggleShift(1, 2);
    // 0.5 + 0.5 × 1.5 = 1.25 units at 300,000.
    EXPECT_EQ(role(row, DayScreenModel::UnitsTextRole).toString(), base::numberText(1.25) + QStringLiteral(" công"));
    EXPECT_EQ(role(row, DayScreenModel::PayTextRole).toString(), base::moneyText(qint64(375000)));
    EXPECT_TRUE(role(row, DayScreenModel::AnyShiftRole).toBool());
}

TEST_F(DayScreen, ADirtyBufferIsNeverReplacedByABackgroundWrite) {
    exec("INSERT INTO attendance_logs (project_id, worker_id, work_date, morning) VALUES (1, 2, '2025-03-05', 1)");
    ASSERT_TRUE(test::waitUntil([&] { return role(rowOf(2), DayScreenModel::MorningRole).toBool(); }));
    // Clean: a write elsewhere (a sync) shows up.
    exec("UPDATE attendance_logs SET evening = 1 WHERE worker_id = 2");
    ASSERT_TRUE(test::waitUntil([&] { return role(rowOf(2), DayScreenModel::EveningRole).toBool(); }));
    // Dirty: the user's marks stay.
    model->toggleShift(1, 1);
    exec("UPDATE attendance_logs SET morning = 0, evening = 0 WHERE worker_id = 2");
    test::settle(200);
    EXPECT_TRUE(role(rowOf(2), DayScreenModel::MorningRole).toBool());
    EXPECT_TRUE(role(rowOf(1), DayScreenModel::AfternoonRole).toBool());
    EXPECT_TRUE(model->dirty());
}

TEST_F(DayScreen, DayArithmeticAndLimits) {
    struct Case {
        QDate shown;
        const char* before;
        const char* after;
        bool canGoBack, canGoForward;
    };
    const Case cases[] = {
        {QDate(2024, 3, 1), "2024-02-29", "2024-03-02", true, true},
        {QDate(2025, 12, 31), "2025-12-30", "2026-01-01", true, true},
        {QDate(1900, 1, 1), "1899-12-31", "1900-01-02", false, true},
        {QDate(2200, 12, 31), "2200-12-30", "2201-01-01", true, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.shown.toString().toStdString());
        model->showDate(k.shown);
        ready();
        EXPECT_EQ(model->dayBefore(), QString::fromLatin1(k.before));
        EXPECT_EQ(model->dayAfter(), QString::fromLatin1(k.after));
        EXPECT_EQ(model->canGoBack(), k.canGoBack);
        EXPECT_EQ(model->canGoForward(), k.canGoForward);
        EXPECT_FALSE(model->showsToday());
        EXPECT_EQ(model->dateSubtitle(), base::shortDate(k.shown));
    }
    EXPECT_FALSE(model->changesDay(QStringLiteral("2200-12-31"))); // shown already
    EXPECT_FALSE(model->changesDay(QStringLiteral("2201-01-01"))); // outside the calendar
}

TEST_F(DayScreen, TodayIsNamedAndUnsavedMarksKeepTheirDayAfterMidnight) {
    EXPECT_EQ(model->dateTitle(), QStringLiteral("Hôm nay"));
    EXPECT_EQ(model->dateSubtitle(), base::weekdayName(QDate(2025, 3, 5)) + QStringLiteral(", 05/03/2025"));
    model->toggleShift(1, 0);
    now = QDateTime(QDate(2025, 3, 6), QTime(0, 0, 5));
    context->today()->invalidate();
    EXPECT_EQ(model->shownDateKey(), QStringLiteral("2025-03-05"));
    EXPECT_EQ(model->dateTitle(), base::weekdayName(QDate(2025, 3, 5)));
    EXPECT_TRUE(model->dirty());
}

TEST_F(DayScreen, LeaveStateAndDiscard) {
    EXPECT_EQ(model->leaveState(), DayScreenModel::Leave::Go);
    model->toggleShift(1, 0);
    EXPECT_EQ(model->leaveState(), DayScreenModel::Leave::Ask);
    // The database's worker waits at a gate, so the save stays in progress
    // until the test lets it go.
    QSemaphore gate;
    auto held = context->database().run([&gate](db::Connection&) { gate.acquire(); });
    auto task = model->saveDay();
    EXPECT_TRUE(model->saving());
    EXPECT_EQ(model->leaveState(), DayScreenModel::Leave::Refuse);
    model->toggleShift(2, 0); // read-only while saving
    EXPECT_FALSE(model->buffer()->mark(2)->morning);
    gate.release();
    ASSERT_TRUE(test::waitUntil([&] { return !model->saving(); }));
    EXPECT_EQ(model->leaveState(), DayScreenModel::Leave::Go);

    // "Bỏ thay đổi" then coming back shows the stored marks.
    model->toggleShift(3, 0);
    EXPECT_TRUE(context->syncController()->blocked());
    model->discardChanges();
    EXPECT_FALSE(context->syncController()->blocked());
    model->showDate(QStringLiteral("2025-03-04"));
    ready();
    EXPECT_FALSE(model->buffer()->mark(1)->morning);
    model->showDate(QStringLiteral("2025-03-05"));
    ready();
    EXPECT_TRUE(model->buffer()->mark(1)->morning);
    EXPECT_FALSE(model->buffer()->mark(3)->morning);
}

TEST_F(DayScreen, TheModelReleasesItsHoldWhenItGoes) {
    model->toggleShift(1, 0);
    EXPECT_TRUE(context->syncController()->blocked());
    model.reset();
    EXPECT_FALSE(context->syncController()->blocked());
}

TEST_F(SpyingDayScreen, ClearingDropsUnsavedMarks) {
    model->toggleShift(1, 0);
    ASSERT_TRUE(save());
    ASSERT_TRUE(test::waitUntil([&] { return model->hasStoredRows(); }));
    model->toggleShift(2, 0);
    ASSERT_TRUE(clear(QDate(2025, 3, 5)));
    EXPECT_EQ(lastMessage(), QStringLiteral("Đã bỏ chấm ngày 05/03/2025."));
    ready();
    ASSERT_TRUE(test::waitUntil([&] { return !model->hasStoredRows(); }));
    EXPECT_FALSE(model->dirty());
    EXPECT_FALSE(model->buffer()->mark(1)->morning);
    EXPECT_FALSE(model->buffer()->mark(2)->morning);
    EXPECT_FALSE(context->syncController()->blocked());
}
