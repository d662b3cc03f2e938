/*
 * Feeds the payslips list from a watched period summary and exports payslips from it. A change of
 * site, date or chosen period leads to rekey, which swaps the provider when the key differs; the
 * provider's changes lead to refresh, which updates the rows and emits changed for the properties.
 * The selection is stored inversely, as the ids in excluded_, so workers who newly appear start
 * out selected. exportSet copies the summary, builds the document and then waits for
 * previewClosed, with busy_ set throughout.
 */
#include "features/payslips/payslips_tab_model.h"

#include "base/formatting.h"
#include "ui/log.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

namespace dx::payslips {

using namespace payroll;

PayslipsTabModel::PayslipsTabModel(QObject* parent) : QAbstractListModel(parent), context_(ui::AppContext::instance()) {
    auto* sites = context_->sitesState();
    connect(sites, &ui::SitesState::currentChanged, this, &PayslipsTabModel::rekey);
    // The current site's record may change (its weights) while its id stays.
    connect(sites, &ui::SitesState::listDelivered, this, &PayslipsTabModel::rekey);
    // Without a chosen period the tab follows the month of today.
    connect(context_->today(), &attendance::TodayProvider::dateChanged, this, &PayslipsTabModel::rekey);
    // Called once directly, so that a site already current is loaded without waiting for a signal.
    rekey();
}

PayslipsTabModel::~PayslipsTabModel() {
    // An export waiting for its preview ends without touching the tab.
    closing_ = true;
    // The answer may resume exportSet while this destructor runs. Its QPointer is not yet null
    // then, as QObject clears it later, so closing_ has to be set before.
    previewOpen_.give(false);
}

QDate PayslipsTabModel::periodStart() const {
    if (chosen_)
        return chosen_->first;
    const QDate today = context_->today()->date();
    return QDate(today.year(), today.month(), 1);
}

QDate PayslipsTabModel::periodEnd() const {
    if (chosen_)
        return chosen_->second;
    // The last day comes from the next month's first: 1 February goes to 1 March and back to 28 or
    // 29 February, whatever the month's length.
    return periodStart().addMonths(1).addDays(-1);
}

QString PayslipsTabModel::periodLabel() const {
    return QStringLiteral("Kỳ lương  ") + base::shortDate(periodStart()) + QStringLiteral(" - ") +
           base::shortDate(periodEnd());
}

// Works out which summary the tab needs from the current site and the effective period. Without a
// site the key is empty, the provider is released and refresh clears the rows.
void PayslipsTabModel::rekey() {
    const auto& site = context_->sitesState()->current();
    std::optional<payroll::PeriodKey> next;
    if (site)
        next = payroll::PeriodKey{base::dateKey(periodStart()), *site, base::dateKey(periodEnd())};
    // The connected signals also come when nothing relevant has changed; an equal key keeps the
    // provider and its loaded summary.
    if (next == key_)
        return;
    key_ = next;
    // The provider is shared and may live on elsewhere, so letting go of it would not by itself
    // stop its signals from reaching this model.
    disconnect(providerConnection_);
    provider_.reset();
    if (key_) {
        provider_ = ui::PayrollProviders::of(*context_).periodSummary(*key_);
        providerConnection_ = connect(provider_.get(), &db::WatchedQuery::changed, this, &PayslipsTabModel::refresh);
    }
    // The new provider may already hold a value, and if not, the former period's rows must go.
    refresh();
}

void PayslipsTabModel::refresh() {
    std::vector<qint64> ids;
    if (const auto* s = summary()) {
        ids.reserve(s->workers.size());
        for (const auto& w : s->workers)
            ids.push_back(w.worker.id);
    }
    // The same workers in the same order: the rows stay (and the list keeps
    // its place), only their values change.
    if (ids == rowIds_) {
        // Without rows the last index would be -1, so nothing is emitted for an empty list.
        if (!ids.empty())
            emit dataChanged(index(0), index(int(ids.size()) - 1));
    } else {
        beginResetModel();
        rowIds_ = std::move(ids);
        endResetModel();
    }
    emit changed();
}

// Null unless the provider is Ready. The pointer belongs to the provider, so it must not be kept
// across a wait or a change of provider.
const PeriodSummary* PayslipsTabModel::summary() const {
    if (!provider_ || provider_->status() != db::LoadStatus::Ready)
        return nullptr;
    return provider_->value();
}

db::LoadStatus PayslipsTabModel::status() const {
    if (!provider_)
        return db::LoadStatus::Loading;
    switch (provider_->status()) {
    case db::LoadStatus::Failed: return db::LoadStatus::Failed;
    // Ready without a value still counts as Loading, so a Ready status here means that summary()
    // is not null.
    case db::LoadStatus::Ready: return provider_->value() ? db::LoadStatus::Ready : db::LoadStatus::Loading;
    default: return db::LoadStatus::Loading;
    }
}

QString PayslipsTabModel::errorText() const {
    return provider_ && provider_->status() == db::LoadStatus::Failed ? provider_->errorText() : QString();
}

int PayslipsTabModel::workerCount() const {
    const auto* s = summary();
    return s ? int(s->workers.size()) : 0;
}

// Counts the summary's workers instead of subtracting the size of excluded_, which may hold ids
// the summary lacks, as it is kept when the site changes. With 5 workers and 3 excluded ids, one
// of them not listed, 3 are selected, not 2.
int PayslipsTabModel::selectedCount() const {
    const auto* s = summary();
    if (!s)
        return 0;
    return int(std::count_if(s->workers.begin(), s->workers.end(),
                             [&](const WorkerPaySummary& w) { return isSelected(w.worker.id); }));
}

int PayslipsTabModel::selectAllState() const {
    const int n = selectedCount();
    // Tested first, so that an empty list (0 of 0) is unchecked rather than checked.
    if (n == 0)
        return Qt::Unchecked;
    return n == workerCount() ? Qt::Checked : Qt::PartiallyChecked;
}

QString PayslipsTabModel::selectAllLabel() const {
    return QStringLiteral("Chọn tất cả (%1/%2)").arg(selectedCount()).arg(workerCount());
}

bool PayslipsTabModel::hasMarkedDates() const {
    const auto* s = summary();
    return s && !s->markedDates.isEmpty();
}

QVariantMap PayslipsTabModel::totals() const {
    const auto* s = summary();
    if (!s)
        return {};
    try {
        const PeriodTotals t = periodTotals(*s);
        return {{QStringLiteral("pay"), base::moneyText(t.pay)},
                {QStringLiteral("units"), base::numberText(t.units)},
                {QStringLiteral("advances"), base::moneyText(t.advances)},
                {QStringLiteral("netPay"), base::moneyText(t.netPay)},
                {QStringLiteral("line"), QString::number(s->markedDates.size()) +
                                             QStringLiteral(" ngày đã chấm  •  Thưởng, phụ cấp ") +
                                             base::moneyText(t.bonuses)}};
    } catch (const std::exception& e) {
        // A sum out of range is shown in each tile rather than wrapped.
        const QString text = base::errorText(e, ui::lcUi());
        return {{QStringLiteral("pay"), text},
                {QStringLiteral("units"), base::numberText(0)},
                {QStringLiteral("advances"), text},
                {QStringLiteral("netPay"), text},
                {QStringLiteral("line"), text}};
    }
}

void PayslipsTabModel::choosePeriod(QDate start, QDate end) {
    if (!start.isValid() || !end.isValid())
        return;
    chosen_ = std::make_pair(start, end);
    excluded_.clear();
    rekey();
    // rekey emits nothing when the key stays equal, as when the running month itself is chosen,
    // yet hasChosenPeriod and the selection may have changed.
    emit changed();
}

void PayslipsTabModel::backToThisMonth() {
    chosen_.reset();
    excluded_.clear();
    rekey();
    emit changed();
}

void PayslipsTabModel::selectionChanged() {
    // Only the selected role is named, so views need not read the pay texts again.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
    emit changed();
}

void PayslipsTabModel::toggleAll() {
    const auto* s = summary();
    if (!s)
        return;
    if (selectedCount() == workerCount()) {
        for (const auto& w : s->workers)
            excluded_.insert(w.worker.id);
    } else {
        // Also forgets ids that are not in the summary.
        excluded_.clear();
    }
    selectionChanged();
}

void PayslipsTabModel::toggleWorker(qint64 workerId) {
    // remove() tells whether the id was there, so a single lookup decides between taking the
    // worker back in and leaving them out.
    if (!excluded_.remove(workerId))
        excluded_.insert(workerId);
    selectionChanged();
}

void PayslipsTabModel::retry() {
    if (provider_)
        provider_->reload();
}

void PayslipsTabModel::exportSelected() {
    const auto* s = summary();
    if (!s)
        return;
    QSet<qint64> ids;
    for (const auto& w : s->workers)
        if (isSelected(w.worker.id))
            ids.insert(w.worker.id);
    exportSet(ids);
}

void PayslipsTabModel::exportWorker(qint64 workerId) { exportSet({workerId}); }

// Does nothing while another export runs, for an empty set or without a ready summary. The ids are
// taken by value because the coroutine goes on after its caller has returned.
QCoro::Task<> PayslipsTabModel::exportSet(QSet<qint64> workerIds) {
    const auto* s = summary();
    if (busy_ || workerIds.isEmpty() || !s)
        co_return;
    // A copy, as the provider may replace its summary while the document is being built.
    const PeriodSummary period = *s;
    QPointer<PayslipsTabModel> self(this);
    busy_ = true;
    emit changed();
    try {
        auto building = payroll::buildPayslipDocument(period, workerIds);
        payroll::PayslipDocument document = co_await building;
        if (!self || closing_)
            co_return;
        // Asked before the signal, so that a preview closing while the signal is still being
        // handled finds the question open.
        auto closed = previewOpen_.ask();
        auto* file = new PayslipFile(std::move(document));
        // The file has no parent; with this ownership the QML engine's garbage collector deletes
        // it once nothing there refers to it.
        QJSEngine::setObjectOwnership(file, QJSEngine::JavaScriptOwnership);
        emit previewRequested(file);
        co_await closed;
    } catch (...) {
        if (self && !closing_)
            context_->messages()->show(base::errorText(std::current_exception(), ui::lcUi()));
    }
    if (self && !closing_) {
        busy_ = false;
        emit changed();
    }
}

// A flat list: rows have no children, so a valid parent gives 0.
int PayslipsTabModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rowIds_.size()); }

QVariant PayslipsTabModel::data(const QModelIndex& index, int role) const {
    const auto* s = summary();
    // The summary can change before refresh has brought rowIds_ into line, so the row is checked
    // against both lengths.
    if (!s || !index.isValid() || index.row() >= int(s->workers.size()) || index.row() >= int(rowIds_.size()))
        return {};
    const auto& w = s->workers[std::size_t(index.row())];
    switch (role) {
    case WorkerIdRole: return w.worker.id;
    case FullNameRole: return w.worker.fullName;
    case SubtitleRole: return w.worker.isActive ? w.worker.role : w.worker.role + QStringLiteral(" • Đã nghỉ");
    case UnitsTextRole: return base::numberText(w.units) + QStringLiteral(" công");
    case PayTextRole: return base::moneyText(w.pay);
    case BonusesTextRole: return base::moneyText(w.bonuses);
    case AdvancesTextRole: return base::moneyText(w.advances);
    // A net pay that cannot be computed puts the error's text in its own cell, and the exception
    // does not reach the view.
    case NetPayTextRole: try { return base::moneyText(payroll::netPay(w));
        } catch (const std::exception& e) {
            return base::errorText(e, ui::lcUi());
        }
    case SelectedRole: return isSelected(w.worker.id);
    default: return {};
    }
}

QHash<int, QByteArray> PayslipsTabModel::roleNames() const {
    return {{WorkerIdRole, "workerId"},         {FullNameRole, "fullName"},     {SubtitleRole, "subtitle"},
            {UnitsTextRole, "unitsText"},       {PayTextRole, "payText"},       {BonusesTextRole, "bonusesText"},
            {AdvancesTextRole, "advancesText"}, {NetPayTextRole, "netPayText"}, {SelectedRole, "selected"}};
}

} // namespace dx::payslips
