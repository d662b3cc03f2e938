#pragma once
// Types from the non-QML libraries that screens reach through the context.
#include "db/load_status.h"
#include "domain/attendance/today.h"
#include "sync/sync_controller.h"

#include <QQmlEngine>

namespace dx::ui {

struct TodayProviderForeign {
    Q_GADGET
    QML_FOREIGN(dx::attendance::TodayProvider)
    QML_NAMED_ELEMENT(TodayProvider)
    QML_UNCREATABLE("Reached through AppContext.today")
};

struct SyncControllerForeign {
    Q_GADGET
    QML_FOREIGN(dx::sync::SyncController)
    QML_NAMED_ELEMENT(SyncController)
    QML_UNCREATABLE("Reached through AppContext.syncController")
};

struct NavigatorObserverForeign {
    Q_GADGET
    QML_FOREIGN(dx::sync::NavigatorObserver)
    QML_NAMED_ELEMENT(NavigatorObserver)
    QML_UNCREATABLE("Reached through the sync controller")
};

// Loading, Ready or Failed, as every list and summary reports it:
// `model.status === LoadStatus.Ready`.
namespace LoadStatusForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(dx::db::Load)
QML_NAMED_ELEMENT(LoadStatus)
} // namespace LoadStatusForeign

} // namespace dx::ui
