#pragma once
// The payroll values that screens share, handed out by key from caches that
// drop a value when its last holder lets go. One instance per provider
// container, reached with of(context). Lives on the UI thread.
#include "domain/payroll/period_summary.h"
#include "domain/payroll/site_month_summary.h"

#include "ui/app_context.h"

#include <QObject>

#include <memory>

namespace dx::ui {

class PayrollProviders : public QObject {
    Q_OBJECT
public:
    // The database and the Today provider must outlive this object.
    PayrollProviders(db::Database& database, attendance::TodayProvider& today, QObject* parent = nullptr);

    // The context's instance, made as its child on first use.
    static PayrollProviders& of(ui::AppContext& context);

    // The Period summary of one site and period, kept live.
    std::shared_ptr<payroll::PeriodSummaryProvider> periodSummary(const payroll::PeriodKey& key);
    // Today's counts and the month's totals of every site, kept live.
    std::shared_ptr<payroll::SiteMonthSummaryProvider> siteMonthSummary();

private:
    db::Database& database_;
    attendance::TodayProvider& today_;
    ui::FamilyCache<payroll::PeriodKey, payroll::PeriodSummaryProvider> periodSummaries_;
    std::weak_ptr<payroll::SiteMonthSummaryProvider> siteMonthSummary_;
};

} // namespace dx::ui
