#pragma once
// The marks of one shown day while the user edits them, before they are saved.
// A plain value owned by the day screen's model; UI thread only.
#include "domain/attendance/attendance.h"

#include <unordered_map>
#include <vector>

namespace dx::attendance_day {

class DayEditBuffer {
public:
    struct Counts {
        int morning = 0;
        int afternoon = 0;
        int evening = 0;
        int present = 0;
    };

    DayEditBuffer() = default;
    // One entry per active worker, in the given order, read from the stored
    // row of that worker or empty when there is none. Starts clean.
    DayEditBuffer(const std::vector<db::WorkerRecord>& activeWorkers, const std::vector<db::AttendanceRecord>& stored);

    bool dirty() const { return dirty_; }
    void markSaved() { dirty_ = false; }
    bool empty() const { return marks_.empty(); }
    int size() const { return int(marks_.size()); }

    // The mark of a worker of the buffer, or none for a worker it does not cover.
    const attendance::AttendanceMark* mark(qint64 workerId) const;
    // Replaces the mark of a covered worker and makes the buffer dirty; false
    // (and nothing changed) for a worker the buffer does not cover.
    bool setMark(qint64 workerId, attendance::AttendanceMark mark);
    // Morning and afternoon for everyone, evenings and notes kept; dirty even
    // when nothing changed.
    void markAllDaytime();

    Counts counts() const;
    // The marks as they are now, for a save that must not see later edits.
    const db::DayMarks& marks() const { return marks_; }

private:
    db::DayMarks marks_;
    std::unordered_map<qint64, std::size_t> index_;
    bool dirty_ = false;
};

} // namespace dx::attendance_day
