#pragma once
// The small value types and rules that attendance and pay rest on: the
// attendance mark, the day key and the day units rule.
#include "db/records.h"
#include "db/stores.h"

#include <QDate>

#include <optional>

namespace dx::attendance {

// What one worker did on one day: the three shifts and a note that is never blank.
using AttendanceMark = db::AttendanceMark;

enum class Shift { Morning, Afternoon, Evening };

AttendanceMark markFrom(const db::AttendanceRecord& record);
// A copy with one shift set to value; the other shifts and the note stay.
AttendanceMark withShift(AttendanceMark mark, Shift shift, bool value);
// A copy whose note is the text trimmed, or none when nothing is left.
AttendanceMark withNote(AttendanceMark mark, const std::optional<QString>& note);

// Which day of which site. Dates are local calendar days, so equal days compare equal.
struct DayKey {
    QDate date;
    qint64 siteId = 0;
    bool operator==(const DayKey&) const = default;
};

// The work units of m morning, a afternoon and e evening shifts at a site,
// rounded to millionths (halves away from zero), so no float noise shows.
double dayUnits(const db::SiteRecord& site, qint64 m, qint64 a, qint64 e);
double dayUnits(const db::SiteRecord& site, const AttendanceMark& mark);

} // namespace dx::attendance

template <>
struct std::hash<dx::attendance::DayKey> {
    std::size_t operator()(const dx::attendance::DayKey& k) const noexcept {
        return std::hash<qint64>()(k.date.toJulianDay() * 1000003 + k.siteId);
    }
};
