/*
 * Holds a day's marks in a vector that keeps the workers' order, with a map from worker id to
 * position in it. Entries are added only while the buffer is built, so the positions stay right
 * through later edits. Edits set the dirty flag and only markSaved() clears it.
 */
#include "features/attendance_day/day_edit_buffer.h"

namespace dx::attendance_day {

using namespace attendance;

DayEditBuffer::DayEditBuffer(const std::vector<db::WorkerRecord>& activeWorkers,
                             const std::vector<db::AttendanceRecord>& stored) {
    std::unordered_map<qint64, const db::AttendanceRecord*> byWorker;
    byWorker.reserve(stored.size());
    for (const auto& row : stored)
        byWorker.emplace(row.workerId, &row);
    marks_.reserve(activeWorkers.size());
    index_.reserve(activeWorkers.size());
    for (const auto& worker : activeWorkers) {
        // A repeated worker would otherwise get a second mark that the index never reaches but
        // counts() adds in.
        if (index_.contains(worker.id))
            continue;
        const auto it = byWorker.find(worker.id);
        // The size before the append is the position the new mark gets, so this must come first.
        index_.emplace(worker.id, marks_.size());
        marks_.emplace_back(worker.id, it == byWorker.end() ? AttendanceMark{} : markFrom(*it->second));
    }
}

const AttendanceMark* DayEditBuffer::mark(qint64 workerId) const {
    const auto it = index_.find(workerId);
    return it == index_.end() ? nullptr : &marks_[it->second].second;
}

bool DayEditBuffer::setMark(qint64 workerId, AttendanceMark mark) {
    const auto it = index_.find(workerId);
    if (it == index_.end())
        return false;
    marks_[it->second].second = std::move(mark);
    // Set even when the new mark equals the old one; nothing is compared.
    dirty_ = true;
    return true;
}

void DayEditBuffer::markAllDaytime() {
    for (auto& [id, mark] : marks_) {
        mark.morning = true;
        mark.afternoon = true;
    }
    dirty_ = true;
}

DayEditBuffer::Counts DayEditBuffer::counts() const {
    Counts c;
    for (const auto& [id, mark] : marks_) {
        c.morning += mark.morning;
        c.afternoon += mark.afternoon;
        c.evening += mark.evening;
        // A worker counts once however many shifts are set: morning and evening add 1 to each of
        // those and 1 to present.
        c.present += (mark.morning || mark.afternoon || mark.evening);
    }
    return c;
}

} // namespace dx::attendance_day
