#pragma once
// The Sync store: all SQL of the LAN sync over the dx_ tables, and the row
// maps in which records travel between the computer and the phone.
//
// Threads: every operation that takes a Connection runs on the Database
// object's worker thread, on the connection of the transaction that the
// caller holds (one sync step sees and writes one consistent state). The
// store keeps no state between calls; the status is read fresh every time.
// The JSON work of a step is done on that same worker thread, never on the
// UI thread.
#include "db/sqlite.h"
#include "db/sync_schema.h"
#include "sync/row_map.h"
#include "sync/sync_json.h"

#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace dx::db {
class Connection;
class Database;
} // namespace dx::db

namespace dx::sync {

// One difference shown for review (a conflict). Its JSON form has exactly
// these six keys in this order.
struct ConflictItem {
    QString id;      // digest of the conflicting contents; the key of its choice
    QString title;   // what it is about
    QString detail;  // what differs, or advice
    QString android; // the phone's side, described
    QString windows; // the computer's side, described
    bool both = false;

    Json toJson() const;
    // Requires the five texts and the truth value; anything else is the sync data error.
    static ConflictItem fromJson(const Json& value);
    bool operator==(const ConflictItem&) const = default;
};

// The summary of the link that the screens show and every sync step checks first.
struct SyncStatus {
    std::optional<QString> pair;
    qint64 revision = 0;
    qint64 pending = 0;
    qint64 sites = 0;
    bool enabled = false;
    bool awaitingAck = false;
    bool includeNew = false;
    std::optional<qint64> lastOkMs; // milliseconds since 1970-01-01 UTC
    std::vector<ConflictItem> conflicts;
    Json choices = Json::object(); // conflict id -> "phone", "pc" or "both"
};

struct ExportResult {
    RowMap rows;                       // uid -> Change row, or null for a delete
    std::vector<QString> coveredSites; // sites that gave at least one row
    std::vector<QString> deferredSites;
};

// A site with queued changes; name is its local name when never agreed.
struct QueuedSite {
    QString uid;
    std::optional<QString> name;
};

// Statements collected for one batch.
class Batch {
public:
    void add(QString sql, QVariantList args = {}) { statements_.push_back({std::move(sql), std::move(args)}); }
    bool empty() const { return statements_.empty(); }

private:
    friend void runBatch(db::Connection& c, const std::function<void(Batch&)>& fill);
    std::vector<std::pair<QString, QVariantList>> statements_;
};

// The four kinds by what their records are.
inline constexpr const db::Kind& kSiteKind = db::kKinds[0];
inline constexpr const db::Kind& kWorkerKind = db::kKinds[1];
inline constexpr const db::Kind& kDayKind = db::kKinds[2];
inline constexpr const db::Kind& kMoneyKind = db::kKinds[3];

// The kind of a record uid (its first letter), or nullptr when it names none.
inline const db::Kind* kindOf(const std::string& uid) {
    if (uid.empty())
        return nullptr;
    for (const db::Kind& kind : db::kKinds)
        if (kind.letter == uid[0])
            return &kind;
    return nullptr;
}
inline bool isKind(const std::string& uid, const db::Kind& kind) { return !uid.empty() && uid[0] == kind.letter; }
// Sites and workers: the records whose deletion takes other records with them.
inline bool isSiteOrWorker(const std::string& uid) { return isKind(uid, kSiteKind) || isKind(uid, kWorkerKind); }
// The position of a kind in db::kKinds (p 0, w 1, d 2, a 3).
inline int positionOf(const db::Kind& kind) { return int(&kind - db::kKinds.data()); }

// The members of a Change row of each kind, in order (the id never travels).
const std::vector<std::string>& kindColumns(char kind);
// The members of a record's Change row by its uid; an unknown kind is the sync data error.
inline const std::vector<std::string>& recordColumns(const std::string& uid) {
    return kindColumns(uid.empty() ? '\0' : uid[0]);
}
// Position of a kind letter (p 0, w 1, d 2, a 3), or -1.
int kindPosition(char kind);
// The core table of a kind letter.
QString kindTable(char kind);
// The site of a row: its "project_id", or the uid itself for a site.
std::optional<std::string> siteOfRow(const std::string& uid, const Json& row);

// Column value as stored -> JSON, and JSON -> a bound argument.
Json toJsonValue(const QVariant& value);
QVariant toArgument(const Json& value);
// A text argument from UTF-8 (uids, JSON texts), bound without conversion.
inline QVariant textArgument(const std::string& text) {
    return QVariant::fromValue(db::Utf8{QByteArray::fromStdString(text)});
}

// Reading side.
SyncStatus readStatus(db::Connection& c);
RowMap currentRows(db::Connection& c, const std::vector<std::string>& uids, bool queuedOnly);
RowMap siteRows(db::Connection& c, char kind, const QString& siteUid);
RowMap baseRowsOfSite(db::Connection& c, const QString& siteUid);
RowMap baseRows(db::Connection& c, const std::vector<std::string>& uids);
RowMap baseRowsFor(db::Connection& c, const RowMap& a, const RowMap& b);
std::vector<QueuedSite> queuedSites(db::Connection& c);
// The limit the callers pass to exportChanges: one exchange step gathers at
// most this many rows of its own (a single or focus site is read without one).
inline constexpr int kRowsPerExchange = 500;
ExportResult exportChanges(db::Connection& c, const std::vector<QString>& sites, std::optional<int> limit);

// Writing side.
void dropQueued(db::Connection& c, const std::vector<std::string>& uids);
void writeBuffer(db::Connection& c, const QString& name, const std::optional<Json>& value);
// Runs f inside the transaction that is already open (a failure fails that
// transaction), or else inside one of its own that is rolled back when f
// throws. No savepoint of its own inside an open transaction: SQLite then keeps
// every page that the savepoint's statements touch in a statement journal and
// walks it again after each statement, which made each row of a sync step cost
// more the more rows came before it in the step.
template <class F>
void inOneTransaction(db::Connection& c, F&& f) {
    if (c.inTransaction())
        f();
    else
        c.transaction(std::forward<F>(f));
}

// Runs the collected statements in order, inside the open transaction or
// else inside one of its own that is rolled back when a statement fails.
void runBatch(db::Connection& c, const std::function<void(Batch&)>& fill);

// JSON texts.
std::string encodeJson(const Json& value);
// uid -> its text decoded; every text must be a JSON object.
RowMap decodePayloads(const std::vector<std::pair<std::string, std::string>>& texts);

// Statements carry at most this many uids as arguments.
inline constexpr int kUidsPerStatement = 500;

} // namespace dx::sync
