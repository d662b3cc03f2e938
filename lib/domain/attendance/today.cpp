/*
 * Keeps the clock's current day and a one-shot timer set for the next midnight; each timeout reads
 * the clock, sets the timer again and signals only if the day differs.
 */
#include "domain/attendance/today.h"

#include <QTimeZone>

namespace dx::attendance {

TodayProvider::TodayProvider(Clock clock, QObject* parent) : QObject(parent), clock_(std::move(clock)) {
    midnight_.setSingleShot(true);
    midnight_.setTimerType(Qt::PreciseTimer);
    connect(&midnight_, &QTimer::timeout, this, &TodayProvider::invalidate);
    build();
}

void TodayProvider::build() {
    const QDateTime now = clock_();
    date_ = now.date();
    // Next midnight by the calendar, so month and year carry over.
    const QDateTime next(date_.addDays(1), QTime(0, 0), now.timeZone());
    // At least 1 ms, so the interval is never zero or negative.
    midnight_.start(std::chrono::milliseconds(std::max<qint64>(1, now.msecsTo(next))));
}

void TodayProvider::invalidate() {
    const QDate before = date_;
    build();
    if (date_ != before)
        emit dateChanged();
}

} // namespace dx::attendance
