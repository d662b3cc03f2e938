/*
 * Checks the attendance rules that need no database: the units earned for shifts, the editing of
 * marks, the day key and the provider of today's date. Units come from a site's weights and shift
 * counts, where a single mark is the case of counts 0 or 1. The provider takes its clock as a
 * function, so the tests decide what time it is and watch for the signal sent when the date moves
 * on.
 */
#include "domain/attendance/attendance.h"
#include "domain/attendance/today.h"
#include "test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace dx;
using namespace dx::attendance;

namespace {
// Fills only the four numbers used for day units; the defaults equal those of the projects table.
db::SiteRecord site(double m = 0.5, double a = 0.5, double e = 0.5, double x = 1.5) {
    db::SiteRecord s;
    s.morningWeight = m;
    s.afternoonWeight = a;
    s.eveningWeight = e;
    s.eveningMultiplier = x;
    return s;
}
} // namespace

TEST(DayUnits, Table) {
    struct Case {
        const char* label;
        db::SiteRecord site;
        qint64 m, a, e;
        double expected;
    };
    // The evening counts as weight times multiplier. All three shifts give 0.5 + 0.5 + 0.5 * 1.5 =
    // 1.75, and the period gives 22 * 0.5 + 20 * 0.5 + 5 * 0.75 = 24.75. In doubles 0.1 + 0.2 is
    // slightly more than 0.3, so the exact comparison holds only because the result is rounded.
    const Case cases[] = {
        {"all three shifts", site(), 1, 1, 1, 1.75},
        {"morning only", site(), 1, 0, 0, 0.5},
        {"evening only", site(), 0, 0, 1, 0.75},
        {"morning and afternoon", site(), 1, 1, 0, 1.0},
        {"no shift", site(), 0, 0, 0, 0.0},
        {"no float noise", site(0.1, 0.2), 1, 1, 0, 0.3},
        {"rounded to millionths", site(0.5, 0.5, 0.333, 1.333), 0, 0, 1, 0.443889},
        {"a period's counts", site(), 22, 20, 5, 24.75},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        EXPECT_EQ(dayUnits(k.site, k.m, k.a, k.e), k.expected);
    }
    EXPECT_EQ(dayUnits(site(), AttendanceMark{true, false, true, std::nullopt}), 1.25);
}

TEST(AttendanceMark, WithShiftAndWithNote) {
    const AttendanceMark noted{false, false, false, QStringLiteral("về sớm")};
    // The mark passed in is const and stays as it was; the changed copy keeps the note and the
    // other shifts.
    const auto morning = withShift(noted, Shift::Morning, true);
    EXPECT_TRUE(morning.morning);
    EXPECT_FALSE(morning.afternoon || morning.evening);
    EXPECT_EQ(morning.note, noted.note);
    EXPECT_FALSE(withShift(morning, Shift::Morning, false).morning);

    EXPECT_EQ(withNote(morning, QStringLiteral("   ")).note, std::nullopt);
    EXPECT_EQ(withNote(morning, std::nullopt).note, std::nullopt);
    EXPECT_EQ(withNote(morning, QStringLiteral(" nghỉ trưa ")).note, QStringLiteral("nghỉ trưa"));
    EXPECT_TRUE(withNote(morning, QStringLiteral("x")).morning);
}

TEST(DayKey, SameCalendarDayBuiltAtDifferentTimesIsEqual) {
    const DayKey a{QDateTime(QDate(2025, 3, 5), QTime(8, 0)).date(), 2};
    const DayKey b{QDateTime(QDate(2025, 3, 5), QTime(23, 30)).date(), 2};
    EXPECT_EQ(a, b);
    // Equal keys must hash alike, or a lookup in a hash table would miss a day already stored.
    EXPECT_EQ(std::hash<DayKey>()(a), std::hash<DayKey>()(b));
    EXPECT_NE(a, (DayKey{a.date, 3}));
}

TEST(TodayProvider, RollsOverAtMidnightOfTheLastDayOfTheYear) {
    // The clock starts one second before midnight and runs with real time.
    const QDateTime start(QDate(2026, 12, 31), QTime(23, 59, 59));
    // Elapsed time is added to the fixed start, so midnight comes after about one second; the wait
    // allows three.
    QElapsedTimer elapsed;
    elapsed.start();
    TodayProvider today([&] { return start.addMSecs(elapsed.elapsed()); });
    EXPECT_EQ(today.date(), QDate(2026, 12, 31));
    QSignalSpy changed(&today, &TodayProvider::dateChanged);
    EXPECT_TRUE(test::waitUntil([&] { return today.date() == QDate(2027, 1, 1); }, 3000));
    EXPECT_EQ(changed.count(), 1);
}

TEST(TodayProvider, RolloverCheckReadsTheClockOnlyWhenTheDayChanged) {
    QDateTime now(QDate(2026, 3, 1), QTime(22, 0));
    // The clock reads the variable by reference, so assigning to it moves the time without any
    // waiting.
    TodayProvider today([&] { return now; });
    QSignalSpy changed(&today, &TodayProvider::dateChanged);
    today.checkRollover();
    EXPECT_EQ(changed.count(), 0);
    now = QDateTime(QDate(2026, 3, 3), QTime(7, 0)); // slept over two midnights
    // The new time alone changes nothing but staleness; the check then moves the date. Skipping
    // two midnights gives one signal, not one per day.
    EXPECT_TRUE(today.isStale());
    today.checkRollover();
    EXPECT_EQ(today.date(), QDate(2026, 3, 3));
    EXPECT_EQ(changed.count(), 1);
}
