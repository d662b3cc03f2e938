#pragma once
// The data side of a sync step: the computer's answer to the phone's
// "exchange" and "ack", and the store operations both machines use to take
// over a merged result (apply a patch, record a new base, keep conflicts and
// choices, record a success, keep and read back a reply, empty the parts of
// incoming transfers).
//
// Threads: every operation runs on the Database object's worker thread inside
// the one transaction of the step that the caller holds (with the Sync status
// it has just read), so a step changes the database completely or not at all.
#include "sync/row_map.h"
#include "sync/sync_store.h"

#include <QDateTime>

#include <functional>

namespace dx::db {
class Connection;
}

namespace dx::sync {

// What a step needs besides the database: the Link record's pair and the clock.
struct StepContext {
    QString pair;
    std::function<qint64()> nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
};

// Text of a patch that touches a record of a site outside the scope.
inline const QString kOutsideScopeText =
    QStringLiteral("Công trình đang được giữ riêng. Hãy kiểm tra phạm vi ghép đôi.");

// The computer's reply body to an exchange request (repeat, idle, focus or full form).
Json exchange(db::Connection& c, const Json& request, const SyncStatus& status, const StepContext& context);
void acknowledge(db::Connection& c, const Json& revision, const Json& chunkIndex, const SyncStatus& status,
                 const StepContext& context);

void recordSuccess(db::Connection& c, qint64 nowMs);
bool successIsOld(const SyncStatus& status, qint64 nowMs);
void storeReply(db::Connection& c, const Json& reply);
Json readStoredReply(db::Connection& c);
void emptyPartsStore(db::Connection& c, const QString& pair);
void applyPatch(db::Connection& c, const RowMap& patch);
void recordBase(db::Connection& c, qint64 revision, const RowMap& agreed, const std::vector<std::string>& settled,
                bool awaiting, const RowMap& requeue);
void storeConflicts(db::Connection& c, const std::vector<ConflictItem>& conflicts, const Json& choices, bool more);
std::vector<std::string> deletionSites(const RowMap& base, const RowMap& a, const RowMap& b);

// Entries of the object and array members of a body or page, together.
qint64 entriesOf(const Json& body);

// A body goes whole when its "agreed", "received" and "delta" objects hold
// at most kWholeBodyRows entries together and all its object and array
// members at most kWholeBodyEntries; else it travels in pages of at most
// kPageEntries entries.
inline constexpr qint64 kWholeBodyRows = 500;
inline constexpr qint64 kWholeBodyEntries = 600;
inline constexpr qint64 kPageEntries = 500;

// A body cut into the pages of a paged transfer, and a page merged back into
// the body rebuilt so far (object members add entries, array members append).
std::vector<Json> splitBody(Json body);
void mergePage(Json& body, const Json& page);

// An integer member of a message; anything else is the sync data error.
qint64 integerMember(const Json& object, const char* name);

} // namespace dx::sync
