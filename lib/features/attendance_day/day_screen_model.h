#pragma once
// The attendance day screen's state: the shown day of the Current site, its
// edit buffer and the cards of the shown workers (one row per card).
//
// Lives on the UI thread. The stored rows and the workers arrive through the
// context's live values; saving and clearing are awaited on the database's
// worker, so the UI thread never waits on the file. A dirty buffer is never
// replaced by a rebuild: rows that change underneath (a sync, another
// screen) do not overwrite unsaved marks.
#include "features/attendance_day/day_edit_buffer.h"
#include "ui/app_context.h"
#include "ui/screen_action.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QJSValue>
#include <QQmlEngine>

#include <qcoro/qcorotask.h>

namespace dx::attendance_day {

class DayScreenModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant siteId READ siteId WRITE setSiteId NOTIFY siteIdChanged)
    Q_PROPERTY(dx::db::Load::Status status READ status NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString shownDateKey READ shownDateKey NOTIFY stateChanged)
    Q_PROPERTY(QString shownDateText READ shownDateText NOTIFY stateChanged)
    Q_PROPERTY(QDateTime shownDayStart READ shownDayStart NOTIFY stateChanged)
    Q_PROPERTY(bool showsToday READ showsToday NOTIFY stateChanged)
    Q_PROPERTY(QString dateTitle READ dateTitle NOTIFY stateChanged)
    Q_PROPERTY(QString dateSubtitle READ dateSubtitle NOTIFY stateChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY stateChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY stateChanged)
    Q_PROPERTY(int dayVersion READ dayVersion NOTIFY stateChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY stateChanged)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY stateChanged)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY stateChanged)
    Q_PROPERTY(int morningCount READ morningCount NOTIFY stateChanged)
    Q_PROPERTY(int afternoonCount READ afternoonCount NOTIFY stateChanged)
    Q_PROPERTY(int eveningCount READ eveningCount NOTIFY stateChanged)
    Q_PROPERTY(int presentCount READ presentCount NOTIFY stateChanged)
    Q_PROPERTY(bool dirty READ dirty NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool hasStoredRows READ hasStoredRows NOTIFY stateChanged)
public:
    // What the leave check must do.
    enum class Leave { Refuse, Ask, Go };
    Q_ENUM(Leave)
    enum Role {
        WorkerIdRole = Qt::UserRole + 1,
        FullNameRole,
        DetailRole,
        MorningRole,
        AfternoonRole,
        EveningRole,
        NoteRole,
        AnyShiftRole,
        UnitsTextRole,
        PayTextRole,
        EditableRole,
    };

    static const QDate& firstDate();
    static const QDate& lastDate();

    explicit DayScreenModel(QObject* parent = nullptr);
    ~DayScreenModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariant siteId() const { return siteId_ ? QVariant(*siteId_) : QVariant(); }
    void setSiteId(const QVariant& id);
    db::LoadStatus status() const { return status_; }
    QString errorText() const { return errorText_; }
    QDate shownDate() const { return shownDate_; }
    // The shown day at local midnight, as the date picker takes it.
    QDateTime shownDayStart() const { return shownDate_.startOfDay(); }
    // Dates reach QML as "yyyy-MM-dd" keys, so no time zone can shift them.
    QString shownDateKey() const;
    QString shownDateText() const;
    bool showsToday() const;
    QString dateTitle() const;
    QString dateSubtitle() const;
    bool canGoBack() const { return shownDate_.isValid() && shownDate_ > firstDate(); }
    bool canGoForward() const { return shownDate_.isValid() && shownDate_ < lastDate(); }
    // Changes whenever another day or site is loaded (the search field's identity).
    int dayVersion() const { return dayVersion_; }
    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    int activeCount() const { return int(active_.size()); }
    int shownCount() const { return int(shown_.size()); }
    int morningCount() const { return counts_.morning; }
    int afternoonCount() const { return counts_.afternoon; }
    int eveningCount() const { return counts_.evening; }
    int presentCount() const { return counts_.present; }
    bool dirty() const { return buffer_ && buffer_->dirty(); }
    bool saving() const { return action_.busy(); }
    bool hasStoredRows() const;

    // shortDate of the loaded day (for the leave question), empty when none.
    Q_INVOKABLE QString loadedDateText() const;
    Q_INVOKABLE QString dayBefore() const;
    Q_INVOKABLE QString dayAfter() const;
    // Whether moving to that day would change the loaded day (the same day changes nothing).
    Q_INVOKABLE bool changesDay(const QString& dateKey) const;
    // Shows that day (after the leave check has allowed it): the buffer is dropped.
    Q_INVOKABLE void showDate(const QString& dateKey);
    void showDate(const QDate& date);

    // Flips one shift (0 morning, 1 afternoon, 2 evening) of a worker's mark.
    Q_INVOKABLE void toggleShift(qint64 workerId, int shift);
    // Replaces the note of a worker's mark; an empty or blank text removes it.
    Q_INVOKABLE void setNote(qint64 workerId, const QString& note);
    Q_INVOKABLE QString noteOf(qint64 workerId) const;
    Q_INVOKABLE QString fullNameOf(qint64 workerId) const;
    Q_INVOKABLE void markAll();

    Q_INVOKABLE Leave leaveState() const;
    // "Bỏ thay đổi": the hold goes; the caller then drops the unsaved marks.
    Q_INVOKABLE void discardChanges();
    // Saves the day; done(bool) is called with true when the day was written.
    Q_INVOKABLE void save(const QJSValue& done = QJSValue());
    // Deletes the stored rows of that day (after the question was confirmed).
    Q_INVOKABLE void clearDay(const QString& dateKey, qint64 siteId);
    Q_INVOKABLE void retry();

    // The operations behind the invokables, for callers that await them.
    QCoro::Task<bool> saveDay();
    QCoro::Task<bool> clearStoredDay(attendance::DayKey key);
    // The current marks (tests and the benchmark read them).
    const DayEditBuffer* buffer() const { return buffer_ ? &*buffer_ : nullptr; }

signals:
    void siteIdChanged();
    void stateChanged();

private:
    void rebuild();
    void watch(const attendance::DayKey& key);
    void refilter();
    void emitRowChanged(qint64 workerId);
    // Saving began or ended: the cards' editability and the state change.
    void savingChanged();
    void hold(bool on);
    const db::SiteRecord* site() const;
    const db::WorkerRecord* worker(qint64 id) const;

    ui::AppContext* context_;
    std::optional<qint64> siteId_;
    std::optional<QDate> chosenDate_;
    std::optional<attendance::DayKey> loadedKey_;
    std::optional<DayEditBuffer> buffer_;
    std::optional<attendance::DayKey> watchedKey_;
    std::shared_ptr<ui::AppContext::SiteWorkers> workers_;
    std::shared_ptr<ui::AppContext::DayAttendance> day_;
    QMetaObject::Connection workersConnection_;
    QMetaObject::Connection dayConnection_;
    db::LoadStatus status_ = db::LoadStatus::Loading;
    QString errorText_;
    QDate shownDate_;
    QString searchText_;
    int dayVersion_ = 0;
    bool holding_ = false;
    // A save or clear finished before the day's rows were read again: the
    // shown state waits for them instead of flashing the old rows.
    bool awaitingRows_ = false;
    std::vector<db::WorkerRecord> active_;
    std::unordered_map<qint64, std::size_t> activeIndex_;
    std::vector<qint64> shown_;
    std::unordered_map<qint64, int> shownRow_;
    DayEditBuffer::Counts counts_;
    // Saving and clearing, one at a time; a failure shows in the Message bar.
    ui::ScreenAction action_{this, [this] { savingChanged(); }, context_->messages()};
};

} // namespace dx::attendance_day
