/*
 * Copies and edits one day's attendance marks and turns them into day units. The edit functions
 * take the mark by value and return the changed copy, so the caller's own mark stays as it was.
 */
#include "domain/attendance/attendance.h"

#include <cmath>

namespace dx::attendance {

AttendanceMark markFrom(const db::AttendanceRecord& r) { return {r.morning, r.afternoon, r.evening, r.note}; }

AttendanceMark withShift(AttendanceMark mark, Shift shift, bool value) {
    switch (shift) {
    case Shift::Morning: mark.morning = value; break;
    case Shift::Afternoon: mark.afternoon = value; break;
    case Shift::Evening: mark.evening = value; break;
    }
    return mark;
}

// The old note is dropped first, so a missing or blank note clears it.
AttendanceMark withNote(AttendanceMark mark, const std::optional<QString>& note) {
    mark.note.reset();
    if (note) {
        const QString trimmed = note->trimmed();
        if (!trimmed.isEmpty())
            mark.note = trimmed;
    }
    return mark;
}

double dayUnits(const db::SiteRecord& site, qint64 m, qint64 a, qint64 e) {
    // The order of operations is fixed: both machines must get the same bits.
    const double p = double(m) * site.morningWeight;
    const double q = double(a) * site.afternoonWeight;
    const double s = p + q;
    const double r = (double(e) * site.eveningWeight) * site.eveningMultiplier;
    const double t = s + r;
    // Rounds to six decimals through a whole number of millionths: a sum of 0.33333333 becomes
    // 333333.33, then 333333, and returns as 0.333333.
    const double u = t * 1'000'000.0;
    const auto micro = static_cast<qint64>(std::round(u)); // std::round: halves away from zero
    return double(micro) / 1'000'000.0;
}

double dayUnits(const db::SiteRecord& site, const AttendanceMark& mark) {
    return dayUnits(site, mark.morning ? 1 : 0, mark.afternoon ? 1 : 0, mark.evening ? 1 : 0);
}

} // namespace dx::attendance
