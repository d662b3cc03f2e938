#pragma once
// Today's date as a local calendar day, kept current across midnight.
// Lives on the UI thread; the clock is injected so tests can set the time.
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>

namespace dx::attendance {

class TodayProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(QDate date READ date NOTIFY dateChanged)
public:
    using Clock = std::function<QDateTime()>;
    explicit TodayProvider(Clock clock = &QDateTime::currentDateTime, QObject* parent = nullptr);

    QDate date() const { return date_; }
    // Reads the clock again (after a resume on another day, or at midnight).
    Q_INVOKABLE void invalidate();
    // Whether the held day is no longer the clock's day (a computer that slept over midnight).
    bool isStale() const { return clock_().date() != date_; }
    // On return to the application: reads the clock again when the day has changed.
    Q_INVOKABLE void checkRollover() {
        if (isStale())
            invalidate();
    }

signals:
    void dateChanged();

private:
    void build();
    Clock clock_;
    QDate date_;
    QTimer midnight_;
};

} // namespace dx::attendance
