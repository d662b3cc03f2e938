#include "payroll/payroll_providers.h"

namespace dx::payroll {

PayrollProviders::PayrollProviders(db::Database& database, attendance::TodayProvider& today, QObject* parent)
    : QObject(parent), database_(database), today_(today) {}

PayrollProviders& PayrollProviders::of(app::AppContext& context) {
    if (auto* existing = context.findChild<PayrollProviders*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new PayrollProviders(context.database(), *context.today(), &context);
}

std::shared_ptr<PeriodSummaryProvider> PayrollProviders::periodSummary(const PeriodKey& key) {
    return periodSummaries_.get(key, [&] { return watchPeriodSummary(database_, key); });
}

std::shared_ptr<SiteMonthSummaryProvider> PayrollProviders::siteMonthSummary() {
    if (auto live = siteMonthSummary_.lock())
        return live;
    auto made = std::make_shared<SiteMonthSummaryProvider>(database_, today_);
    siteMonthSummary_ = made;
    return made;
}

} // namespace dx::payroll
