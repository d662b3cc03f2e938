/*
 * Feeds a list of worker cards for one site and one day, and edits, saves and clears that day's
 * attendance. Changes of site, date or watched query lead to rebuild(), which settles the date,
 * watches its queries, keeps or replaces the edit buffer, and lets refilter() publish the cards.
 * Edits go to the buffer only and put a hold on the sync controller, which a successful save or
 * clear releases. While a write runs, action_ is busy and edits are refused. Nearly all state is
 * shared through rebuild(), so its order of steps matters.
 */
#include "features/attendance_day/day_screen_model.h"

#include "base/formatting.h"
#include "domain/payroll/wage.h"
#include "ui/log.h"
#include "ui/qml_values.h"

#include <qcoro/qcorofuture.h>

namespace dx::attendance_day {

using namespace attendance;

namespace {

// An index other than 0 or 1 counts as the evening.
Shift shiftOf(int index) {
    switch (index) {
    case 0: return Shift::Morning;
    case 1: return Shift::Afternoon;
    default: return Shift::Evening;
    }
}

bool shiftValue(const AttendanceMark& m, Shift s) {
    switch (s) {
    case Shift::Morning: return m.morning;
    case Shift::Afternoon: return m.afternoon;
    case Shift::Evening: return m.evening;
    }
    return false;
}

bool anyShift(const AttendanceMark& m) { return m.morning || m.afternoon || m.evening; }

} // namespace

const QDate& DayScreenModel::firstDate() {
    static const QDate d(1900, 1, 1);
    return d;
}

const QDate& DayScreenModel::lastDate() {
    static const QDate d(2200, 12, 31);
    return d;
}

// The connections are made first, then rebuild() gives a defined state; with no site set yet that
// is Loading with no cards.
DayScreenModel::DayScreenModel(QObject* parent) : QAbstractListModel(parent), context_(ui::AppContext::instance()) {
    connect(context_->today(), &TodayProvider::dateChanged, this, &DayScreenModel::rebuild);
    // The site's weights change units and pay on every card.
    connect(context_->sitesState(), &ui::SitesState::currentChanged, this, [this] {
        // Without cards there is no last row to name. Only the two roles that depend on the
        // weights are announced.
        if (!shown_.empty())
            emit dataChanged(index(0), index(int(shown_.size()) - 1), {UnitsTextRole, PayTextRole});
    });
    rebuild();
}

// Releases the hold, so the sync controller is not left holding for an object that is gone.
DayScreenModel::~DayScreenModel() { hold(false); }

void DayScreenModel::setSiteId(const QVariant& id) {
    const std::optional<qint64> next = ui::idFromQml(id);
    if (next == siteId_)
        return;
    siteId_ = next;
    emit siteIdChanged();
    // The chosen date survives a change of site. The buffer does not, since its key names the old
    // site and rebuild() compares keys.
    rebuild();
}

// Null unless the app's current site is the one shown here; data() then reckons 0 units.
const db::SiteRecord* DayScreenModel::site() const {
    const auto& current = context_->sitesState()->current();
    return current && siteId_ && current->id == *siteId_ ? &*current : nullptr;
}

// The pointer leads into active_, which rebuild() clears and refills, so it must not be kept
// across a rebuild. Inactive workers are not found.
const db::WorkerRecord* DayScreenModel::worker(qint64 id) const {
    const auto it = activeIndex_.find(id);
    return it == activeIndex_.end() ? nullptr : &active_[it->second];
}

bool DayScreenModel::showsToday() const { return shownDate_.isValid() && shownDate_ == context_->today()->date(); }

QString DayScreenModel::dateTitle() const {
    if (!shownDate_.isValid())
        return {};
    return showsToday() ? QStringLiteral("Hôm nay") : base::weekdayName(shownDate_);
}

QString DayScreenModel::dateSubtitle() const {
    if (!shownDate_.isValid())
        return {};
    if (showsToday())
        return base::weekdayName(shownDate_) + QStringLiteral(", ") + base::shortDate(shownDate_);
    return base::shortDate(shownDate_);
}

// Asks the stored rows, not the buffer, so unsaved marks do not count.
bool DayScreenModel::hasStoredRows() const { return day_ && day_->value() && !day_->value()->empty(); }

void DayScreenModel::watch(const attendance::DayKey& key) {
    if (watchedKey_ == key)
        return;
    // The worker list depends on the site alone, so moving to another day keeps its query and
    // connection.
    if (!watchedKey_ || watchedKey_->siteId != key.siteId) {
        disconnect(workersConnection_);
        workers_ = context_->workersOfSite(key.siteId);
        workersConnection_ = connect(workers_.get(), &db::WatchedQuery::changed, this, &DayScreenModel::rebuild);
    }
    // Without this, changes to the day shown before would go on triggering rebuilds.
    disconnect(dayConnection_);
    day_ = context_->dayAttendance(key);
    dayConnection_ = connect(day_.get(), &db::WatchedQuery::changed, this, &DayScreenModel::rebuild);
    watchedKey_ = key;
}

void DayScreenModel::rebuild() {
    // Every outcome but the wait for rows ends here. The status must be set before refilter(),
    // which shows cards only when it is Ready, and stateChanged comes last so listeners see the
    // finished state.
    const auto finish = [this](db::LoadStatus status, QString error) {
        status_ = status;
        errorText_ = std::move(error);
        refilter();
        emit stateChanged();
    };
    if (!siteId_) {
        shownDate_ = QDate();
        active_.clear();
        activeIndex_.clear();
        return finish(db::LoadStatus::Loading, {});
    }
    // A date picked by the user wins, then the day of unsaved marks, then today. Someone who is
    // still marking the 5th when midnight passes therefore stays on the 5th.
    if (chosenDate_)
        shownDate_ = *chosenDate_;
    else if (buffer_ && buffer_->dirty() && loadedKey_)
        shownDate_ = loadedKey_->date;
    else
        shownDate_ = context_->today()->date();
    const attendance::DayKey key{shownDate_, *siteId_};
    watch(key);

    // Failures are checked before values, so a failed query shows its error even if it still has
    // an earlier value.
    if (workers_->status() == db::LoadStatus::Failed)
        return finish(db::LoadStatus::Failed, workers_->errorText());
    if (day_->status() == db::LoadStatus::Failed)
        return finish(db::LoadStatus::Failed, day_->errorText());
    if (!workers_->value() || !day_->value())
        return finish(db::LoadStatus::Loading, {});
    // After a save or a clear the day query may still hold the rows from before the write.
    // Building from them would bring the old marks back for a moment, so this waits for the
    // query's next change, leaving the cards as they are.
    if (awaitingRows_ && day_->running())
        return;
    awaitingRows_ = false;

    active_.clear();
    activeIndex_.clear();
    for (const auto& w : *workers_->value()) {
        if (!w.isActive)
            continue;
        // The size before the append is the worker's position, so the order of these two lines
        // matters.
        activeIndex_.emplace(w.id, active_.size());
        active_.push_back(w);
    }
    // Fresh rows from the queries must not overwrite unsaved marks, nor marks being written right
    // now. A clean, idle buffer is replaced by what is stored.
    const bool keep = loadedKey_ == key && buffer_ && (buffer_->dirty() || action_.busy());
    if (!keep) {
        // Only a newly loaded day clears the search and raises the version. A refresh of the same
        // day replaces the buffer and keeps what the user typed.
        if (loadedKey_ != key || !buffer_) {
            searchText_.clear();
            ++dayVersion_;
        }
        buffer_.emplace(active_, *day_->value());
        loadedKey_ = key;
    }
    counts_ = buffer_->counts();
    finish(db::LoadStatus::Ready, {});
}

void DayScreenModel::refilter() {
    std::vector<qint64> next;
    // In any other state the list becomes empty, whatever active_ still holds.
    if (status_ == db::LoadStatus::Ready) {
        const QString query = base::foldForSearch(searchText_);
        next.reserve(active_.size());
        for (const auto& w : active_) {
            // Both sides are folded the same way before comparing, and an empty query matches
            // everyone.
            if (query.isEmpty() || base::foldForSearch(w.fullName).contains(query))
                next.push_back(w.id);
        }
    }
    if (next == shown_) {
        // Same cards: only their contents may have changed, so delegates stay.
        if (!shown_.empty())
            emit dataChanged(index(0), index(int(shown_.size()) - 1));
        return;
    }
    // The ids and the row lookup change together inside the reset, since emitRowChanged() relies
    // on shownRow_ matching shown_.
    beginResetModel();
    shown_ = std::move(next);
    shownRow_.clear();
    for (std::size_t i = 0; i < shown_.size(); ++i)
        shownRow_.emplace(shown_[i], int(i));
    endResetModel();
}

void DayScreenModel::setSearchText(const QString& text) {
    if (text == searchText_)
        return;
    searchText_ = text;
    refilter();
    emit stateChanged();
}

namespace {
// Text not in this exact form gives an invalid date, which the callers test for.
QDate fromKey(const QString& key) { return QDate::fromString(key, QStringLiteral("yyyy-MM-dd")); }
} // namespace

QString DayScreenModel::shownDateKey() const { return shownDate_.isValid() ? base::dateKey(shownDate_) : QString(); }
QString DayScreenModel::shownDateText() const { return shownDate_.isValid() ? base::shortDate(shownDate_) : QString(); }
QString DayScreenModel::loadedDateText() const { return loadedKey_ ? base::shortDate(loadedKey_->date) : QString(); }
QString DayScreenModel::dayBefore() const { return base::dateKey(shownDate_.addDays(-1)); }
QString DayScreenModel::dayAfter() const { return base::dateKey(shownDate_.addDays(1)); }

bool DayScreenModel::changesDay(const QString& dateKey) const {
    const QDate date = fromKey(dateKey);
    if (!date.isValid() || date < firstDate() || date > lastDate())
        return false;
    // Compared with the loaded day, not the shown one: while a day is still loading nothing is
    // loaded, so even its own date counts as a change.
    return !loadedKey_ || loadedKey_->date != date;
}

void DayScreenModel::showDate(const QString& dateKey) {
    if (changesDay(dateKey))
        showDate(fromKey(dateKey));
}

void DayScreenModel::showDate(const QDate& date) {
    if (!date.isValid() || (loadedKey_ && loadedKey_->date == date))
        return;
    chosenDate_ = date;
    // Drops the buffer with any unsaved marks and does not ask; leaveState() is where a caller
    // learns that it should. The sync hold is left alone here.
    loadedKey_.reset();
    buffer_.reset();
    rebuild();
}

void DayScreenModel::hold(bool on) {
    // Repeated calls with the same value do nothing, so each edit can simply ask for the hold.
    if (holding_ == on)
        return;
    holding_ = on;
    context_->syncController()->setHold(this, on);
}

void DayScreenModel::emitRowChanged(qint64 workerId) {
    counts_ = buffer_->counts();
    // A worker hidden by the search has no row to announce, but the totals still change.
    if (const auto it = shownRow_.find(workerId); it != shownRow_.end())
        emit dataChanged(index(it->second), index(it->second));
    emit stateChanged();
}

void DayScreenModel::toggleShift(qint64 workerId, int shift) {
    // Edits stop during a write: markSaved() clears the dirty flag when it ends, and a mark
    // changed meanwhile could be taken for saved.
    if (action_.busy() || !buffer_)
        return;
    const AttendanceMark* mark = buffer_->mark(workerId);
    if (!mark)
        return;
    const Shift s = shiftOf(shift);
    hold(true);
    // withShift gets the old mark with the shift flipped. The result is a new value, complete
    // before setMark() replaces what `mark` points to.
    buffer_->setMark(workerId, attendance::withShift(*mark, s, !shiftValue(*mark, s)));
    emitRowChanged(workerId);
}

void DayScreenModel::setNote(qint64 workerId, const QString& note) {
    if (action_.busy() || !buffer_)
        return;
    const AttendanceMark* mark = buffer_->mark(workerId);
    if (!mark)
        return;
    // The hold is taken before the buffer turns dirty, as in toggleShift().
    hold(true);
    buffer_->setMark(workerId, attendance::withNote(*mark, note));
    emitRowChanged(workerId);
}

QString DayScreenModel::noteOf(qint64 workerId) const {
    const AttendanceMark* mark = buffer_ ? buffer_->mark(workerId) : nullptr;
    return mark && mark->note ? *mark->note : QString();
}

QString DayScreenModel::fullNameOf(qint64 workerId) const {
    const auto* w = worker(workerId);
    return w ? w->fullName : QString();
}

void DayScreenModel::markAll() {
    if (action_.busy() || !buffer_)
        return;
    hold(true);
    // Reaches every worker of the buffer, including those the search hides; only the visible cards
    // are announced.
    buffer_->markAllDaytime();
    counts_ = buffer_->counts();
    if (!shown_.empty())
        emit dataChanged(index(0), index(int(shown_.size()) - 1));
    emit stateChanged();
}

DayScreenModel::Leave DayScreenModel::leaveState() const {
    // Tested before the dirty flag, because the buffer stays dirty until a running save has
    // succeeded.
    if (action_.busy())
        return Leave::Refuse;
    return buffer_ && buffer_->dirty() ? Leave::Ask : Leave::Go;
}

// Releases the sync hold only. The marks themselves go when showDate() resets the buffer.
void DayScreenModel::discardChanges() { hold(false); }

void DayScreenModel::savingChanged() {
    if (!shown_.empty())
        emit dataChanged(index(0), index(int(shown_.size()) - 1), {EditableRole});
    emit stateChanged();
}

void DayScreenModel::save(const QJSValue& done) {
    // The coroutine takes parameters and captures nothing: parameters are copied into its frame,
    // while captures would die with this temporary lambda at the first suspension. The QPointer
    // turns null if the model is destroyed during the save.
    [](QPointer<DayScreenModel> self, QJSValue done) -> QCoro::Task<> {
        auto saving = self->saveDay();
        const bool ok = co_await saving;
        // The screen's callback goes with the screen.
        if (self && done.isCallable())
            done.call({QJSValue(ok)});
    }(this, done);
}

QCoro::Task<bool> DayScreenModel::saveDay() {
    if (action_.busy() || !buffer_ || !loadedKey_ || buffer_->empty())
        co_return false;
    QPointer<DayScreenModel> self(this);
    // A copy, so the date written and the date in the message agree even if loadedKey_ changes
    // during the wait.
    const attendance::DayKey key = *loadedKey_;
    auto running = action_.run([this, key](ui::ScreenAction& act) -> QCoro::Task<> {
        auto writing = act.wait(context_->attendance().upsertDay(key.siteId, key.date, buffer_->marks()));
        co_await writing;
        // Reached only when the write succeeded. After a failure the exception skips these lines,
        // so the buffer stays dirty, the hold stays on and the user can save again.
        buffer_->markSaved();
        // If the day query is already reloading, rebuild() has to wait for the new rows.
        awaitingRows_ = day_ && day_->running();
        hold(false);
        if (auto* messages = context_->messages())
            messages->show(QStringLiteral("Đã lưu chấm công ngày ") + base::shortDate(key.date) + QStringLiteral("."));
    });
    const bool written = co_await running;
    // The model may have been destroyed during the wait, so no member is touched before this test.
    if (self)
        rebuild();
    co_return written;
}

void DayScreenModel::clearDay(const QString& dateKey, qint64 siteId) {
    const QDate date = fromKey(dateKey);
    // Day and site come from the arguments, not from what is shown. An unreadable date is ignored.
    if (date.isValid())
        clearStoredDay(attendance::DayKey{date, siteId});
}

QCoro::Task<bool> DayScreenModel::clearStoredDay(attendance::DayKey key) {
    if (action_.busy())
        co_return false;
    QPointer<DayScreenModel> self(this);
    auto running = action_.run([this, key](ui::ScreenAction& act) -> QCoro::Task<> {
        auto deleting = act.wait(context_->attendance().deleteDay(key.siteId, key.date));
        co_await deleting;
        context_->dayAttendance(key)->invalidate();
        hold(false);
        // Without key and buffer rebuild() cannot keep the old marks and loads the day anew. This
        // happens only after the delete succeeded, so a failure leaves the marks in place.
        loadedKey_.reset();
        buffer_.reset();
        awaitingRows_ = day_ && day_->running();
        if (auto* messages = context_->messages())
            messages->show(QStringLiteral("Đã bỏ chấm ngày ") + base::shortDate(key.date) + QStringLiteral("."));
    });
    const bool cleared = co_await running;
    if (self)
        rebuild();
    co_return cleared;
}

void DayScreenModel::retry() {
    // Both queries are null until a site has been watched for the first time.
    if (workers_)
        workers_->reload();
    if (day_)
        day_->reload();
}

// A flat list: rows have no children, so a valid parent has none.
int DayScreenModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shown_.size()); }

QVariant DayScreenModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(shown_.size()))
        return {};
    const qint64 id = shown_[std::size_t(index.row())];
    const db::WorkerRecord* w = worker(id);
    // shown_ is refreshed after active_ during a rebuild, so an id may for a moment have no worker
    // behind it.
    if (!w)
        return {};
    // A worker made active after the buffer was built has no mark yet: an
    // empty, read-only card until the day is saved or loaded again.
    const AttendanceMark* covered = buffer_ ? buffer_->mark(id) : nullptr;
    const AttendanceMark mark = covered ? *covered : AttendanceMark{};
    switch (role) {
    case WorkerIdRole: return id;
    case FullNameRole: return w->fullName;
    case DetailRole: return w->role + QStringLiteral(" • ") + base::shortMoney(w->dailyRate) + QStringLiteral("/ngày");
    case MorningRole: return mark.morning;
    case AfternoonRole: return mark.afternoon;
    case EveningRole: return mark.evening;
    case NoteRole: return mark.note ? QVariant(*mark.note) : QVariant(QString());
    case AnyShiftRole: return anyShift(mark);
    case UnitsTextRole:
    case PayTextRole: {
        const auto* s = site();
        const double units = s ? attendance::dayUnits(*s, mark) : 0.0;
        if (role == UnitsTextRole)
            return base::numberText(units) + QStringLiteral(" công");
        // A wage that cannot be reckoned shows its error text on that card, so the exception does
        // not escape into the view asking for the data.
        try {
            return base::moneyText(payroll::wageAmount(units, w->dailyRate));
        } catch (...) {
            return base::errorText(std::current_exception(), ui::lcUi());
        }
    }
    // Cards without a mark in the buffer stay read-only, matching toggleShift() and setNote(),
    // which ignore such workers.
    case EditableRole: return covered != nullptr && !action_.busy();
    }
    return {};
}

QHash<int, QByteArray> DayScreenModel::roleNames() const {
    return {
        {WorkerIdRole, "workerId"}, {FullNameRole, "fullName"},   {DetailRole, "detail"},
        {MorningRole, "morning"},   {AfternoonRole, "afternoon"}, {EveningRole, "evening"},
        {NoteRole, "note"},         {AnyShiftRole, "anyShift"},   {UnitsTextRole, "unitsText"},
        {PayTextRole, "payText"},   {EditableRole, "editable"},
    };
}

} // namespace dx::attendance_day
