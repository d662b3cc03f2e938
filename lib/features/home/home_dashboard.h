#pragma once
// The home dashboard: every site as a card with today's presence, searched
// by name, address or worker, the Current site first; and three figures for
// the whole company (active workers, sites marked today, the estimated wage
// fund of the month). The rules are plain functions; HomeDashboardModel
// binds them to the live sites list and site month summaries. UI thread only.
#include "domain/payroll/site_month_summary.h"
#include "ui/app_context.h"

#include <QAbstractListModel>
#include <QQmlEngine>

#include <memory>
#include <optional>
#include <vector>

namespace dx::home {

// The badge of a site status: its label and colours.
struct StatusBadgeLook {
    QString label;
    QString background;
    QString text;
};
// "ACTIVE", "PREPARING", "COMPLETED"; any other status reads as it is stored, in grey.
StatusBadgeLook statusBadge(const QString& status);

// Whether the site matches the folded query: its name and location, or the
// name of any of its workers (active or not). An empty query matches all.
bool siteMatches(const db::SiteRecord& site, const payroll::SiteMonthSummary* summary, const QString& foldedQuery);

// The order of the cards: the Current site first, then by status (ACTIVE,
// PREPARING, COMPLETED; any other before these), then the newest first.
bool showsBefore(const db::SiteRecord& a, const db::SiteRecord& b, std::optional<qint64> currentId);

struct SiteSelection {
    // The sites that match, in card order.
    std::vector<db::SiteRecord> matches;
    // How many of them are shown: at most three without a search unless all are asked for.
    std::size_t shown = 0;
};
SiteSelection selectSites(const std::vector<db::SiteRecord>& sites, const payroll::SiteMonthSummaries& summaries,
                          std::optional<qint64> currentId, const QString& searchText, bool showAll);

// Present over active times 100, rounded half away from zero; 0 without active workers.
int presencePercent(qint64 present, qint64 active);
// Present over active, 0 without active workers.
double presenceFraction(qint64 present, qint64 active);

struct CompanyFigures {
    qint64 workers = 0;
    qint64 sitesMarkedToday = 0;
    // Whole đồng; none when the sum leaves the 64-bit range (then fundError says why).
    std::optional<qint64> wageFund;
    QString fundError;
};
// Workers and marked sites over every summary; the wage fund over the month
// totals of every listed site that has a summary, inactive workers included.
CompanyFigures companyFigures(const std::vector<db::SiteRecord>& sites, const payroll::SiteMonthSummaries& summaries);

class HomeDashboardModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool showAll READ showAll WRITE setShowAll NOTIFY showAllChanged)
    Q_PROPERTY(dx::db::Load::Status status READ status NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(int siteCount READ siteCount NOTIFY changed)
    Q_PROPERTY(int matchCount READ matchCount NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    Q_PROPERTY(bool toggleShown READ toggleShown NOTIFY changed)
    Q_PROPERTY(qint64 workerCount READ workerCount NOTIFY changed)
    Q_PROPERTY(qint64 sitesMarkedToday READ sitesMarkedToday NOTIFY changed)
    Q_PROPERTY(QString wageFundText READ wageFundText NOTIFY changed)
    Q_PROPERTY(bool wageFundFailed READ wageFundFailed NOTIFY changed)
    Q_PROPERTY(int month READ month NOTIFY changed)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        SiteRole,
        NameRole,
        LocationRole,
        StatusRole,
        StatusLabelRole,
        BadgeBackgroundRole,
        BadgeTextRole,
        CurrentRole,
        ActiveRole,
        PresentRole,
        PercentRole,
        FractionRole
    };

    // Reads the context that start-up made (AppContext::instance()).
    explicit HomeDashboardModel(QObject* parent = nullptr);
    ~HomeDashboardModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    bool showAll() const { return showAll_; }
    void setShowAll(bool value);
    db::LoadStatus status() const;
    QString errorText() const;
    int siteCount() const;
    int matchCount() const { return int(selection_.matches.size()); }
    int count() const { return int(selection_.shown); }
    bool searching() const;
    bool toggleShown() const { return !searching() && selection_.matches.size() > 3; }
    qint64 workerCount() const { return figures_.workers; }
    qint64 sitesMarkedToday() const { return figures_.sitesMarkedToday; }
    QString wageFundText() const;
    bool wageFundFailed() const { return !figures_.wageFund; }
    int month() const;

    // Discards the sites list and the summaries so that both load again.
    Q_INVOKABLE void retry();

signals:
    void searchTextChanged();
    void showAllChanged();
    void changed();

private:
    void recompute();
    const payroll::SiteMonthSummaries& summaries() const;

    ui::AppContext* context_;
    std::shared_ptr<payroll::SiteMonthSummaryProvider> summaries_;
    QString searchText_;
    bool showAll_ = false;
    SiteSelection selection_;
    CompanyFigures figures_;
};

} // namespace dx::home
