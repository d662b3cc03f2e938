/*
 * Turns the watched site query into a list model and derives the current site from its rows and
 * the user's selection. Each delivery replaces the rows within a model reset; each selection is
 * also written to the preferences. Both then recompute the current site, and currentChanged goes
 * out only when the derived record differs.
 */
#include "ui/sites_state.h"

#include "ui/log.h"

namespace dx::ui {

std::optional<db::SiteRecord> currentSiteRule(const std::vector<db::SiteRecord>& sites,
                                              std::optional<qint64> selected) {
    // A selected id that matches no row falls through to the rules below. With site 1 COMPLETED
    // and site 2 not, selecting 9 gives site 2, while selecting 1 gives site 1 although it is
    // completed.
    if (selected) {
        for (const auto& s : sites)
            if (s.id == *selected)
                return s;
    }
    for (const auto& s : sites)
        if (s.status != QLatin1String("COMPLETED"))
            return s;
    if (!sites.empty())
        return sites.front();
    return std::nullopt;
}

QVariantMap siteToMap(const db::SiteRecord& s) {
    return {{QStringLiteral("id"), s.id},
            {QStringLiteral("name"), s.name},
            {QStringLiteral("location"), s.location ? QVariant(*s.location) : QVariant()},
            {QStringLiteral("morningWeight"), s.morningWeight},
            {QStringLiteral("afternoonWeight"), s.afternoonWeight},
            {QStringLiteral("eveningWeight"), s.eveningWeight},
            {QStringLiteral("eveningMultiplier"), s.eveningMultiplier},
            {QStringLiteral("status"), s.status},
            {QStringLiteral("createdAt"), s.createdAt}};
}

SitesState::SitesState(db::Database& database, platform::PreferencesStore* preferences,
                       std::optional<qint64> initialSiteId, QObject* parent)
    : QAbstractListModel(parent), preferences_(preferences), selected_(initialSiteId) {
    db::SitesStore store(database);
    // The watch is owned here and outlives the store, which is only a local of this constructor.
    watched_.reset(store.watchAll());
    connect(watched_.get(), &db::WatchedQuery::changed, this, &SitesState::onDelivered);
}

// The list is flat: a valid parent is a row, and rows have no children.
int SitesState::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(sites_.size()); }

QVariant SitesState::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(sites_.size()))
        return {};
    const auto& s = sites_[std::size_t(index.row())];
    switch (role) {
    case IdRole: return s.id;
    case Qt::DisplayRole:
    case NameRole: return s.name;
    // A site without a location gives an invalid QVariant, which QML sees as undefined.
    case LocationRole: return s.location ? QVariant(*s.location) : QVariant();
    case StatusRole: return s.status;
    case MorningWeightRole: return s.morningWeight;
    case AfternoonWeightRole: return s.afternoonWeight;
    case EveningWeightRole: return s.eveningWeight;
    case EveningMultiplierRole: return s.eveningMultiplier;
    case CreatedAtRole: return s.createdAt;
    default: return {};
    }
}

QHash<int, QByteArray> SitesState::roleNames() const {
    return {{IdRole, "siteId"},
            {NameRole, "name"},
            {LocationRole, "location"},
            {StatusRole, "status"},
            {MorningWeightRole, "morningWeight"},
            {AfternoonWeightRole, "afternoonWeight"},
            {EveningWeightRole, "eveningWeight"},
            {EveningMultiplierRole, "eveningMultiplier"},
            {CreatedAtRole, "createdAt"}};
}

db::LoadStatus SitesState::status() const { return watched_->status(); }

QString SitesState::errorText() const { return watched_->errorText(); }

void SitesState::onDelivered() {
    // Views must hear of the reset before sites_ changes, or they would hold indexes to rows that
    // are gone.
    beginResetModel();
    // A failed query shows no sites: the Current site is then none.
    sites_ = watched_->status() == db::LoadStatus::Ready && watched_->value() ? *watched_->value()
                                                                              : std::vector<db::SiteRecord>{};
    endResetModel();
    emit statusChanged();
    // Runs once the new rows are in place and before listDelivered, so a listener to that signal
    // finds current() already derived from the new list.
    recompute();
    if (watched_->status() == db::LoadStatus::Ready)
        emit listDelivered();
}

void SitesState::recompute() {
    auto next = currentSiteRule(sites_, selected_);
    if (next == current_)
        return;
    current_ = std::move(next);
    emit currentChanged();
}

void SitesState::select(const QVariant& siteId) {
    if (siteId.isNull() || !siteId.isValid())
        select(std::optional<qint64>());
    else
        select(std::optional<qint64>(siteId.toLongLong()));
}

void SitesState::select(std::optional<qint64> siteId) {
    const bool changed = siteId != selected_;
    selected_ = siteId;
    // Without a preferences store the selection lives in memory only. The write happens even when
    // the id is unchanged; only the signal below depends on a change.
    if (preferences_) {
        try {
            if (siteId)
                preferences_->setValue(QStringLiteral("projectId"), QJsonValue(double(*siteId)));
            else
                preferences_->remove(QStringLiteral("projectId"));
        } catch (...) {
            // Not reported: the next start begins with the older id, or none.
            base::logFailure(lcUi(), std::current_exception(), "chosen site not stored");
        }
    }
    // Emitted before recompute(), so a listener to this signal still reads the previous current().
    if (changed)
        emit selectionChanged();
    recompute();
}

void SitesState::retry() { watched_->reload(); }

QVariantMap SitesState::siteAt(int row) const {
    // QML may pass any row, so one out of range gives an empty map.
    if (row < 0 || row >= int(sites_.size()))
        return {};
    return siteToMap(sites_[std::size_t(row)]);
}

} // namespace dx::ui
