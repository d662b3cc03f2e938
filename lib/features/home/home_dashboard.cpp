/*
 * Joins the site list with each site's monthly summary to build the home dashboard's cards and the
 * company-wide figures. Free functions do the matching, ordering and arithmetic on plain data, and
 * the list model feeds them from the shared providers. Changes in sites, Current site, summaries,
 * search text or the show-all switch all lead to recompute, which replaces the selection, updates
 * the figures and then emits changed. The card values themselves are worked out on demand in data.
 */
#include "features/home/home_dashboard.h"

#include "base/formatting.h"
#include "domain/attendance/attendance.h"
#include "domain/payroll/wage.h"
#include "ui/log.h"
#include "ui/payroll_providers.h"

#include <algorithm>
#include <cmath>

namespace dx::home {

namespace {

// Position in the card order; a status outside the three comes first.
int statusRank(const QString& status) {
    if (status == u"ACTIVE")
        return 0;
    if (status == u"PREPARING")
        return 1;
    if (status == u"COMPLETED")
        return 2;
    // Below 0, so such a site sorts ahead of the active ones.
    return -1;
}

// The pointer leads into the map passed in and is valid only as long as that entry is. Null means
// the site has no summary.
const payroll::SiteMonthSummary* summaryOf(const payroll::SiteMonthSummaries& summaries, qint64 siteId) {
    const auto it = summaries.find(siteId);
    return it == summaries.end() ? nullptr : &it->second;
}

} // namespace

StatusBadgeLook statusBadge(const QString& status) {
    const QString name = base::siteStatusName(status);
    if (status == u"ACTIVE")
        return {name, QStringLiteral("#E4F9EF"), QStringLiteral("#08784A")};
    if (status == u"PREPARING")
        return {name, QStringLiteral("#FFF1DC"), QStringLiteral("#AA5000")};
    // Completed, or a status of no known kind, which shows its stored text.
    return {name.isEmpty() ? status : name, QStringLiteral("#F1F3F6"), QStringLiteral("#6B6580")};
}

// The query must already be folded by the caller; an empty one matches every site. Name and
// location are joined by a space, so a query may run from the end of one into the start of the
// other.
bool siteMatches(const db::SiteRecord& site, const payroll::SiteMonthSummary* summary, const QString& foldedQuery) {
    if (foldedQuery.isEmpty())
        return true;
    if (base::foldForSearch(site.name + QLatin1Char(' ') + site.location.value_or(QString())).contains(foldedQuery))
        return true;
    // The names are compared as they stand, so the summary has to supply them already folded.
    return summary && std::any_of(summary->names.begin(), summary->names.end(),
                                  [&](const QString& name) { return name.contains(foldedQuery); });
}

// Current site first, then by status, then the higher id first. With site 4 current and completed,
// 7 active and 9 preparing, the order is 4, 7, 9.
bool showsBefore(const db::SiteRecord& a, const db::SiteRecord& b, std::optional<qint64> currentId) {
    // Has to come before the tests for the Current site: std::sort needs a strict order, and that
    // site compared with itself would otherwise count as before itself.
    if (a.id == b.id)
        return false;
    if (currentId && a.id == *currentId)
        return true;
    if (currentId && b.id == *currentId)
        return false;
    const int ra = statusRank(a.status), rb = statusRank(b.status);
    if (ra != rb)
        return ra < rb;
    return a.id > b.id;
}

SiteSelection selectSites(const std::vector<db::SiteRecord>& sites, const payroll::SiteMonthSummaries& summaries,
                          std::optional<qint64> currentId, const QString& searchText, bool showAll) {
    const QString query = base::foldForSearch(searchText);
    SiteSelection out;
    for (const auto& site : sites) {
        if (siteMatches(site, summaryOf(summaries, site.id), query))
            out.matches.push_back(site);
    }
    std::sort(out.matches.begin(), out.matches.end(),
              [&](const auto& a, const auto& b) { return showsBefore(a, b, currentId); });
    // matches keeps every hit, while shown says how many become cards. With 5 matches and no
    // query, 3 are shown; a query or showAll shows all 5. With 2 matches, 2 are shown.
    out.shown = !showAll && query.isEmpty() ? std::min<std::size_t>(3, out.matches.size()) : out.matches.size();
    return out;
}

// Rounds to the nearest whole number: 2 of 3 gives 66.67 and so 67. With no active workers it
// returns 0 instead of dividing by zero.
int presencePercent(qint64 present, qint64 active) {
    if (active <= 0)
        return 0;
    return int(std::round(double(present) / double(active) * 100.0));
}

double presenceFraction(qint64 present, qint64 active) { return active <= 0 ? 0.0 : double(present) / double(active); }

// Head counts come from the summaries alone. The wage fund goes through the sites, because the
// units depend on the site's record as well as on the shift totals.
CompanyFigures companyFigures(const std::vector<db::SiteRecord>& sites, const payroll::SiteMonthSummaries& summaries) {
    CompanyFigures out;
    for (const auto& [id, summary] : summaries) {
        out.workers += summary.active;
        if (summary.marked)
            ++out.sitesMarkedToday;
    }
    try {
        // Summed in a local and stored only when complete. If any step throws, wageFund stays
        // empty and fundError holds the reason, while the counts above remain usable.
        qint64 fund = 0;
        for (const auto& site : sites) {
            const auto* summary = summaryOf(summaries, site.id);
            if (!summary)
                continue;
            for (const auto& w : summary->monthTotals) {
                const double units = attendance::dayUnits(site, w.morning, w.afternoon, w.evening);
                fund = payroll::addAmounts(fund, payroll::wageAmount(units, w.dailyRate));
            }
        }
        out.wageFund = fund;
    } catch (const std::exception& e) {
        out.fundError = base::errorText(e, ui::lcUi());
    }
    return out;
}

// The summaries_ initialiser uses context_, so context_ must be declared before it. The closing
// recompute fills the model from whatever the providers already hold.
HomeDashboardModel::HomeDashboardModel(QObject* parent)
    : QAbstractListModel(parent), context_(ui::AppContext::instance()),
      summaries_(ui::PayrollProviders::of(*context_).siteMonthSummary()) {
    auto* sites = context_->sitesState();
    connect(sites, &ui::SitesState::statusChanged, this, &HomeDashboardModel::recompute);
    connect(sites, &ui::SitesState::currentChanged, this, &HomeDashboardModel::recompute);
    connect(summaries_.get(), &payroll::SiteMonthSummaryProvider::changed, this, &HomeDashboardModel::recompute);
    // A new date only announces changed, which refreshes the month; the cards follow when the
    // summaries themselves change.
    connect(context_->today(), &attendance::TodayProvider::dateChanged, this, &HomeDashboardModel::changed);
    recompute();
}

HomeDashboardModel::~HomeDashboardModel() = default;

const payroll::SiteMonthSummaries& HomeDashboardModel::summaries() const {
    // A static empty map, so that a reference can be returned even when no summaries are ready.
    static const payroll::SiteMonthSummaries none;
    return summaries_->status() == db::LoadStatus::Ready && summaries_->value() ? *summaries_->value() : none;
}

void HomeDashboardModel::setSearchText(const QString& text) {
    // Setting the same text again emits nothing and keeps the cards untouched. For a new text the
    // signal goes out before recompute, so its handlers still see the old cards.
    if (text == searchText_)
        return;
    searchText_ = text;
    emit searchTextChanged();
    recompute();
}

void HomeDashboardModel::setShowAll(bool value) {
    if (value == showAll_)
        return;
    showAll_ = value;
    emit showAllChanged();
    recompute();
}

db::LoadStatus HomeDashboardModel::status() const {
    const auto sites = context_->sitesState()->status();
    const auto summaries = summaries_->status();
    // Failure is tested before loading: one failed source makes the whole dashboard failed, even
    // while the other still loads.
    if (sites == db::LoadStatus::Failed || summaries == db::LoadStatus::Failed)
        return db::LoadStatus::Failed;
    if (sites == db::LoadStatus::Loading || summaries == db::LoadStatus::Loading)
        return db::LoadStatus::Loading;
    return db::LoadStatus::Ready;
}

QString HomeDashboardModel::errorText() const {
    // The sites' failure comes first; the summaries' only when the sites were read.
    if (context_->sitesState()->status() == db::LoadStatus::Failed)
        return context_->sitesState()->errorText();
    if (summaries_->status() == db::LoadStatus::Failed)
        return summaries_->errorText();
    return {};
}

int HomeDashboardModel::siteCount() const { return context_->sitesState()->count(); }

// Tests the folded text, as selectSites does, so both agree on whether a search is on.
bool HomeDashboardModel::searching() const { return !base::foldForSearch(searchText_).isEmpty(); }

QString HomeDashboardModel::wageFundText() const {
    // When the sum failed, its error text takes the place of the amount.
    return figures_.wageFund ? base::moneyText(*figures_.wageFund) : figures_.fundError;
}

int HomeDashboardModel::month() const { return context_->today()->date().month(); }

// Reloads both sources, whichever of them failed.
void HomeDashboardModel::retry() {
    context_->sitesState()->retry();
    summaries_->reload();
}

void HomeDashboardModel::recompute() {
    const auto& sites = context_->sitesState()->sites();
    const auto& map = summaries();
    const auto current = context_->sitesState()->current();
    SiteSelection next;
    // Until both sources are ready, next stays empty and no cards are shown.
    if (status() == db::LoadStatus::Ready)
        next = selectSites(sites, map, current ? std::optional(current->id) : std::nullopt, searchText_, showAll_);
    // Compares ids and order among the visible cards only. Matches beyond shown may differ without
    // forcing a reset.
    const auto sameCards = [&] {
        if (next.shown != selection_.shown)
            return false;
        for (std::size_t i = 0; i < next.shown; ++i) {
            if (next.matches[i].id != selection_.matches[i].id)
                return false;
        }
        return true;
    };
    if (sameCards()) {
        // The same cards in the same places: they stay (an open menu with them) and only their values change.
        selection_ = std::move(next);
        // With no cards there is no valid index to report.
        if (selection_.shown > 0)
            emit dataChanged(index(0), index(int(selection_.shown) - 1));
    } else {
        // The selection must change between these two calls, since views drop their old rows on
        // the reset and then read the new ones.
        beginResetModel();
        selection_ = std::move(next);
        endResetModel();
    }
    // Computed from all sites, so searching narrows the cards but not these figures. They are set
    // before changed is emitted, so that its handlers read the new values.
    figures_ = companyFigures(sites, map);
    emit changed();
}

// A flat list: a valid parent has no children.
int HomeDashboardModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant HomeDashboardModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const auto& site = selection_.matches[std::size_t(index.row())];
    const auto* summary = summaryOf(summaries(), site.id);
    // A site without a summary shows zeros, which also makes its percentage and fraction 0.
    const qint64 active = summary ? summary->active : 0;
    const qint64 present = summary ? summary->present : 0;
    const auto current = context_->sitesState()->current();
    switch (role) {
    case IdRole: return site.id;
    case SiteRole: return ui::siteToMap(site);
    case NameRole: return site.name;
    case LocationRole: return site.location.value_or(QString());
    case StatusRole: return site.status;
    case StatusLabelRole: return statusBadge(site.status).label;
    case BadgeBackgroundRole: return statusBadge(site.status).background;
    case BadgeTextRole: return statusBadge(site.status).text;
    case CurrentRole: return current && current->id == site.id;
    case ActiveRole: return active;
    case PresentRole: return present;
    case PercentRole: return presencePercent(present, active);
    case FractionRole: return presenceFraction(present, active);
    default: return {};
    }
}

QHash<int, QByteArray> HomeDashboardModel::roleNames() const {
    // QML delegates refer to the roles by these names, so renaming one here breaks its bindings
    // there.
    return {{IdRole, "siteId"},
            {SiteRole, "site"},
            {NameRole, "name"},
            {LocationRole, "location"},
            {StatusRole, "status"},
            {StatusLabelRole, "statusLabel"},
            {BadgeBackgroundRole, "badgeBackground"},
            {BadgeTextRole, "badgeText"},
            {CurrentRole, "isCurrent"},
            {ActiveRole, "active"},
            {PresentRole, "present"},
            {PercentRole, "percent"},
            {FractionRole, "fraction"}};
}

} // namespace dx::home
