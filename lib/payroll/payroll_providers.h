#pragma once
// The payroll values that screens share, handed out by key from caches that
// drop a value when its last holder lets go. One instance per provider
// container, reached with of(context). Lives on the UI thread.
#include "payroll/period_summary.h"
#include "payroll/site_month_summary.h"

#include "app/ui/app_context.h"

#include <QObject>

#include <memory>

namespace dx::payroll {

class PayrollProviders : public QObject {
    Q_OBJECT
public:
    // The database and the Today provider must outlive this object.
    PayrollProviders(db::Database& database, attendance::TodayProvider& today, QObject* parent = nullptr);

    // The context's instance, made as its child on first use.
    static PayrollProviders& of(app::AppContext& context);

    // The Period summary of one site and period, kept live.
    std::shared_ptr<PeriodSummaryProvider> periodSummary(const PeriodKey& key);
    // Today's counts and the month's totals of every site, kept live.
    std::shared_ptr<SiteMonthSummaryProvider> siteMonthSummary();

private:
    db::Database& database_;
    attendance::TodayProvider& today_;
    app::FamilyCache<PeriodKey, PeriodSummaryProvider> periodSummaries_;
    std::weak_ptr<SiteMonthSummaryProvider> siteMonthSummary_;
};

} // namespace dx::payroll
