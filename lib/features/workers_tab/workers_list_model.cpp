#include "features/workers_tab/workers_list_model.h"

#include "base/formatting.h"

namespace dx::workers_tab {

QVariantMap workerToMap(const db::WorkerRecord& w) {
    return {{QStringLiteral("id"), w.id},
            {QStringLiteral("projectId"), w.projectId},
            {QStringLiteral("fullName"), w.fullName},
            {QStringLiteral("role"), w.role},
            {QStringLiteral("phone"), w.phone ? QVariant(*w.phone) : QVariant()},
            {QStringLiteral("dailyRate"), w.dailyRate},
            {QStringLiteral("isActive"), w.isActive}};
}

WorkersListModel::WorkersListModel(QObject* parent) : QAbstractListModel(parent) {}

const std::vector<db::WorkerRecord>& WorkersListModel::all() const {
    static const std::vector<db::WorkerRecord> none;
    return workers_ && workers_->status() == db::LoadStatus::Ready && workers_->value() ? *workers_->value() : none;
}

void WorkersListModel::setSiteId(const QVariant& id) {
    const std::optional<qint64> next =
        id.isNull() || !id.isValid() ? std::nullopt : std::optional<qint64>(id.toLongLong());
    if (next == siteId_)
        return;
    siteId_ = next;
    disconnect(connection_);
    workers_.reset();
    if (siteId_) {
        workers_ = ui::AppContext::instance()->workersOfSite(*siteId_);
        connection_ = connect(workers_.get(), &db::WatchedQuery::changed, this, &WorkersListModel::refilter);
    }
    emit siteIdChanged();
    if (!query_.isEmpty()) {
        query_.clear();
        emit queryChanged();
    }
    refilter();
}

void WorkersListModel::setQuery(const QString& query) {
    if (query == query_)
        return;
    query_ = query;
    emit queryChanged();
    refilter();
}

db::LoadStatus WorkersListModel::status() const { return workers_ ? workers_->status() : db::LoadStatus::Loading; }

int WorkersListModel::activeCount() const {
    const auto& list = all();
    return int(std::count_if(list.begin(), list.end(), [](const auto& w) { return w.isActive; }));
}

void WorkersListModel::refilter() {
    beginResetModel();
    shown_.clear();
    const QString folded = base::foldForSearch(query_);
    for (const auto& w : all()) {
        if (folded.isEmpty() ||
            base::foldForSearch(w.fullName + QLatin1Char(' ') + w.role + QLatin1Char(' ') + w.phone.value_or(QString()))
                .contains(folded))
            shown_.push_back(w);
    }
    endResetModel();
    emit listChanged();
}

void WorkersListModel::retry() {
    if (workers_)
        workers_->reload();
}

int WorkersListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shown_.size()); }

QVariant WorkersListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(shown_.size()))
        return {};
    const auto& w = shown_[std::size_t(index.row())];
    switch (role) {
    case IdRole: return w.id;
    case FullNameRole: return w.fullName;
    case RoleRole: return w.role;
    case PhoneRole: return w.phone ? QVariant(*w.phone) : QVariant();
    case DailyRateRole: return w.dailyRate;
    case IsActiveRole: return w.isActive;
    case WorkerRole: return workerToMap(w);
    default: return {};
    }
}

QHash<int, QByteArray> WorkersListModel::roleNames() const {
    return {{IdRole, "workerId"},         {FullNameRole, "fullName"}, {RoleRole, "role"},    {PhoneRole, "phone"},
            {DailyRateRole, "dailyRate"}, {IsActiveRole, "isActive"}, {WorkerRole, "worker"}};
}

} // namespace dx::workers_tab
