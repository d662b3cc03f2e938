/*
 * Hands out shared payroll providers for a context, making each on demand and reusing it while
 * someone holds it.
 */
#include "ui/payroll_providers.h"

namespace dx::ui {

PayrollProviders::PayrollProviders(db::Database& database, attendance::TodayProvider& today, QObject* parent)
    : QObject(parent), database_(database), today_(today) {}

PayrollProviders& PayrollProviders::of(ui::AppContext& context) {
    if (auto* existing = context.findChild<PayrollProviders*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new PayrollProviders(context.database(), *context.today(), &context);
}

std::shared_ptr<payroll::PeriodSummaryProvider> PayrollProviders::periodSummary(const payroll::PeriodKey& key) {
    return periodSummaries_.get(key, [&] { return watchPeriodSummary(database_, key); });
}

std::shared_ptr<payroll::SiteMonthSummaryProvider> PayrollProviders::siteMonthSummary() {
    if (auto live = siteMonthSummary_.lock())
        return live;
    auto made = std::make_shared<payroll::SiteMonthSummaryProvider>(database_, today_);
    // Only a weak reference stays here: the callers' shared pointers own the provider, and a call
    // after the last one is released makes a new provider.
    siteMonthSummary_ = made;
    return made;
}

} // namespace dx::ui
