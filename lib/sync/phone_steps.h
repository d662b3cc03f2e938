#pragma once
// The phone's two data steps of a sync session: building the "exchange"
// request from its queue, and taking over the computer's reply. Each runs
// inside the guarded transaction of its step, with the Sync status just read,
// on the worker thread of the task's own Database object.
#include "sync/sync_exchange.h"

#include <optional>
#include <set>

namespace dx::sync {

// The request body: the phone's queued changes (one focus site alone and
// without a row limit, or all sites up to 500 rows), the sites they cover,
// those still to come, the held sites and the phone's choices.
Json buildRequest(db::Connection& c, const SyncStatus& status, const std::optional<QString>& focus,
                  const std::set<QString>& held);

// Applies a reply body (not of the focus form). Gives the applied revision,
// or none when nothing new was taken over (nothing to acknowledge).
std::optional<qint64> applyReply(db::Connection& c, const SyncStatus& status, const Json& body,
                                 const StepContext& context);

} // namespace dx::sync
