/*
 * Joins two watched lists of one site, workers and money items, into the rows that QML shows. A
 * change in either list, in the query or in the site leads to refilter(), which rebuilds the names
 * and the shown rows together inside one model reset. The accessors read the watched lists anew on
 * each call, while data() reads only what the last refilter() stored. Workers therefore feed the
 * form's options as soon as they arrive, but cards wait for both lists.
 */
#include "features/money_items/money_items_model.h"

#include "base/formatting.h"
#include "domain/money/money_rules.h"

namespace dx::money_items {

namespace {
// The delivered list, or an empty one while it loads or after a failure.
template <class T>
const std::vector<T>& deliveredOrEmpty(const std::shared_ptr<db::Watched<std::vector<T>>>& watched) {
    // Static because a reference to it is returned and has to outlive the call.
    static const std::vector<T> none;
    return watched && watched->status() == db::LoadStatus::Ready && watched->value() ? *watched->value() : none;
}
} // namespace

// The form treats a map with "id" as an item to edit and reads type, workerId, date, amount and
// note under these keys. The date stays ISO text, and a missing note becomes an invalid QVariant
// rather than an empty string.
QVariantMap moneyItemToMap(const db::MoneyItem& item) {
    return {{QStringLiteral("id"), item.id},
            {QStringLiteral("projectId"), item.projectId},
            {QStringLiteral("workerId"), item.workerId},
            {QStringLiteral("date"), item.date},
            {QStringLiteral("type"), item.type},
            {QStringLiteral("amount"), item.amount},
            {QStringLiteral("note"), item.note ? QVariant(*item.note) : QVariant()}};
}

MoneyItemsModel::MoneyItemsModel(QObject* parent) : QAbstractListModel(parent) {}

const std::vector<db::WorkerRecord>& MoneyItemsModel::workers() const { return deliveredOrEmpty(workers_); }
const std::vector<db::MoneyItem>& MoneyItemsModel::items() const { return deliveredOrEmpty(items_); }

void MoneyItemsModel::setSiteId(const QVariant& id) {
    // Null has to be caught first, as toLongLong() would turn it into site 0.
    const std::optional<qint64> next =
        id.isNull() || !id.isValid() ? std::nullopt : std::optional<qint64>(id.toLongLong());
    if (next == siteId_)
        return;
    siteId_ = next;
    // Releasing the pointers alone would not stop the signals while another owner keeps a list
    // alive, so the old site's connections are cut first.
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    workers_.reset();
    items_.reset();
    if (siteId_) {
        auto* context = ui::AppContext::instance();
        workers_ = context->workersOfSite(*siteId_);
        items_ = context->moneyItemsOfSite(*siteId_);
        connections_ << connect(workers_.get(), &db::WatchedQuery::changed, this, &MoneyItemsModel::refilter)
                     << connect(items_.get(), &db::WatchedQuery::changed, this, &MoneyItemsModel::refilter);
    }
    // The search belongs to the site it was typed for.
    if (!query_.isEmpty()) {
        // Cleared directly, since setQuery() would run a refilter of its own before siteIdChanged.
        query_.clear();
        emit queryChanged();
    }
    emit siteIdChanged();
    // Needed even with the connections in place: lists that are already delivered show at once,
    // and with no site the old cards go away.
    refilter();
}

void MoneyItemsModel::setQuery(const QString& query) {
    if (query == query_)
        return;
    query_ = query;
    emit queryChanged();
    refilter();
}

db::LoadStatus MoneyItemsModel::status() const {
    // No site also reads as Loading, since neither list exists then.
    if (!workers_ || !items_)
        return db::LoadStatus::Loading;
    // Failure is tested before loading: when the workers failed and the items are still loading,
    // the screen shows the failure at once instead of waiting.
    if (workers_->status() == db::LoadStatus::Failed || items_->status() == db::LoadStatus::Failed)
        return db::LoadStatus::Failed;
    if (workers_->status() == db::LoadStatus::Loading || items_->status() == db::LoadStatus::Loading)
        return db::LoadStatus::Loading;
    return db::LoadStatus::Ready;
}

QString MoneyItemsModel::errorText() const {
    if (workers_ && workers_->status() == db::LoadStatus::Failed)
        return workers_->errorText();
    if (items_ && items_->status() == db::LoadStatus::Failed)
        return items_->errorText();
    return {};
}

QVariantList MoneyItemsModel::workerOptions() const {
    QVariantList options;
    for (const auto& w : workers())
        options << QVariantMap{{QStringLiteral("id"), w.id},
                               {QStringLiteral("fullName"), w.fullName},
                               {QStringLiteral("label"), money::workerOptionLabel(w)}};
    return options;
}

// An id that is not in names_ gives an empty string.
QString MoneyItemsModel::workerName(qint64 workerId) const { return names_.value(workerId); }

void MoneyItemsModel::refilter() {
    // The reset opens before names_ is touched, because data() reads both names_ and shown_ and
    // views must not see one changed without the other.
    beginResetModel();
    names_.clear();
    for (const auto& w : workers())
        names_.insert(w.id, w.fullName);
    shown_.clear();
    // Folded once for the whole pass, as every item is matched against the same text.
    const QString folded = base::foldForSearch(query_);
    // Cards show once both lists are there, so no card lacks its worker's name.
    if (status() == db::LoadStatus::Ready) {
        for (const auto& item : items()) {
            if (money::itemMatches(item, workerName(item.workerId), folded))
                shown_.push_back(item);
        }
    }
    endResetModel();
    // Status, error text, counts and worker options all notify through this signal, so it is sent
    // even when the rows come out the same.
    emit listChanged();
}

void MoneyItemsModel::retry() {
    // Both lists are reloaded, whichever of them failed; without a site this does nothing.
    if (workers_)
        workers_->reload();
    if (items_)
        items_->reload();
}

// A flat list: rows have no children, so a valid parent has 0.
int MoneyItemsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shown_.size()); }

QVariant MoneyItemsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(shown_.size()))
        return {};
    // Rows index the filtered copy, not items(), so they stay in step with the last reset even if
    // the watched list has since changed.
    const auto& item = shown_[std::size_t(index.row())];
    switch (role) {
    case IdRole: return item.id;
    case WorkerNameRole: return workerName(item.workerId);
    case DateTextRole: return base::shortDate(QDate::fromString(item.date, Qt::ISODate));
    case TypeLabelRole: return money::typeLabel(item.type);
    case IsAdvanceRole: return money::isAdvance(item);
    case AmountRole: return item.amount;
    case AmountTextRole: return money::signedAmountText(item);
    case NoteRole: return item.note ? QVariant(*item.note) : QVariant();
    // Hands over the whole record, so QML can pass it to the form without reading each role.
    case ItemRole: return moneyItemToMap(item);
    default: return {};
    }
}

QHash<int, QByteArray> MoneyItemsModel::roleNames() const {
    // QML refers to roles by these names, so renaming one means changing the delegates that read
    // it.
    return {{IdRole, "itemId"},
            {WorkerNameRole, "workerName"},
            {DateTextRole, "dateText"},
            {TypeLabelRole, "typeLabel"},
            {IsAdvanceRole, "isAdvance"},
            {AmountRole, "amount"},
            {AmountTextRole, "amountText"},
            {NoteRole, "note"},
            {ItemRole, "item"}};
}

} // namespace dx::money_items
