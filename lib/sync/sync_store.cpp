/*
 * Reads and writes the sync tables and turns database rows into JSON records keyed by uid. The
 * queue only names the records to look at: exportChanges finds the actual change by comparing a
 * record's agreed base payload with its present row. currentRows and siteRows replace local ids by
 * uids, which makes their records comparable with the base and meaningful on the other machine. An
 * absent row stands for a missing record and becomes a null in a difference. The functions run on
 * the caller's connection; just runBatch opens a transaction, so a caller that needs several reads
 * to agree must provide one.
 */
#include "sync/sync_store.h"

#include "base/errors.h"
#include "db/sqlite.h"
#include "db/sync_schema.h"

#include <algorithm>
#include <unordered_set>

namespace dx::sync {

RowMap RowMap::fromJson(const Json& object) {
    if (!object.is_object())
        throw syncDataError();
    RowMap map;
    map.reserve(object.size());
    for (const auto& [key, value] : object.items())
        map.set(key, value);
    return map;
}

// Gives each uid once, in the order of its first appearance. A uid is added only by the first map
// that holds it, so {1, 2} and {2, 3} give 1, 2, 3 without a separate set.
std::vector<std::string> uidsOf(std::initializer_list<const RowMap*> maps) {
    std::vector<std::string> uids;
    for (auto map = maps.begin(); map != maps.end(); ++map)
        (*map)->forEach([&](const std::string& uid, const Json&) {
            if (std::none_of(maps.begin(), map, [&](const RowMap* earlier) { return earlier->contains(uid); }))
                uids.push_back(uid);
        });
    return uids;
}

Json RowMap::toJson() const {
    Json out = Json::object();
    out.get_ref<Json::object_t&>().reserve(size());
    forEach([&](const std::string& k, const Json& v) { appendMember(out, k, v); });
    return out;
}

// The order of rows does not count: with equal sizes, finding each row of this map equal in the
// other is enough.
bool RowMap::operator==(const RowMap& other) const {
    if (size() != other.size())
        return false;
    bool same = true;
    forEach([&](const std::string& k, const Json& v) {
        const Json* o = other.find(k);
        if (!o || *o != v)
            same = false;
    });
    return same;
}

// The changes that lead from a to b, with null for a deletion. From a = {x: 1, y: 2} and b = {y:
// 3, z: null} comes {x: null, y: 3}: x is gone, y differs, and z is left out because deleting a
// row a never had changes nothing.
RowMap rowDifference(const RowMap& a, const RowMap& b) {
    RowMap out;
    a.forEach([&](const std::string& uid, const Json&) {
        if (!b.contains(uid))
            out.set(uid, nullptr);
    });
    b.forEachRow([&](const std::string& uid, const RowMap::Row& value) {
        const Json* old = a.find(uid);
        if (old ? *old != *value : !value->is_null())
            out.setRow(uid, value);
    });
    return out;
}

Json ConflictItem::toJson() const {
    Json j = Json::object();
    j["id"] = id.toStdString();
    j["title"] = title.toStdString();
    j["detail"] = detail.toStdString();
    j["android"] = android.toStdString();
    j["windows"] = windows.toStdString();
    j["both"] = both;
    return j;
}

// Strict on purpose of the type: all five texts and the boolean must be present with the right
// type, while additional members are ignored.
ConflictItem ConflictItem::fromJson(const Json& value) {
    if (!value.is_object())
        throw syncDataError();
    auto text = [&](const char* key) {
        auto it = value.find(key);
        if (it == value.end() || !it->is_string())
            throw syncDataError();
        return toQString(*it);
    };
    ConflictItem item{text("id"), text("title"), text("detail"), text("android"), text("windows"), false};
    auto it = value.find("both");
    if (it == value.end() || !it->is_boolean())
        throw syncDataError();
    item.both = it->get<bool>();
    return item;
}

namespace {

// The queue is read per site in pages of at most this many rows.
constexpr int kQueuePageRows = 500;

// These lists fix which columns a record of each kind carries and in what order they are read. In
// a record project_id and worker_id hold uids, not the local numbers of the tables.
const std::vector<std::string> kSiteColumns{
    "name",           "location",           "morning_weight", "afternoon_weight",
    "evening_weight", "evening_multiplier", "status",         "created_at"};
const std::vector<std::string> kWorkerColumns{"project_id", "full_name", "role", "phone", "daily_rate", "is_active"};
const std::vector<std::string> kDayColumns{"project_id", "worker_id", "work_date", "morning",
                                           "afternoon",  "evening",   "note"};
const std::vector<std::string> kMoneyColumns{"project_id", "worker_id", "date", "type", "amount", "note"};

QString placeholders(size_t n) {
    QString s;
    s.reserve(int(n * 2));
    for (size_t i = 0; i < n; ++i)
        s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s;
}

// Cuts a list into groups of at most kUidsPerStatement.
template <class F>
void inGroups(const std::vector<std::string>& uids, F&& f) {
    // An empty list never calls f, so no statement with an empty IN () is built.
    for (size_t start = 0; start < uids.size(); start += kUidsPerStatement) {
        const size_t end = std::min(uids.size(), start + size_t(kUidsPerStatement));
        QVariantList args;
        args.reserve(int(end - start));
        for (size_t i = start; i < end; ++i)
            args << textArgument(uids[i]);
        f(args);
    }
}

// The Change row of a result row of the current-records statement.
QString currentRowsSelect(char kind, const QString& source, const QString& condition) {
    // The source must supply the aliases t, ids and p, the record, its key and its site's key. Day
    // and money rows also join their worker's key; as an inner join it drops a row whose worker
    // has none. Local ids belong to one table each, hence the test of kind beside local_id. SQLite
    // keeps the written table order for CROSS JOIN, so the order in the source decides how the
    // query runs.
    const bool child = kind == kDayKind.letter || kind == kMoneyKind.letter;
    return QStringLiteral("SELECT t.*,ids.uid AS sync_id,p.uid AS site") +
           (child ? QStringLiteral(",w.uid AS person") : QString()) + QStringLiteral(" FROM ") + source + ' ' +
           (child ? QStringLiteral("CROSS JOIN dx_keys w ON w.kind='w' AND w.local_id=t.worker_id") : QString()) +
           QStringLiteral(" WHERE ids.kind='") + QChar::fromLatin1(kind) + QStringLiteral("' AND ") + condition;
}

// Builds each record from the kind's columns and takes the uids selected as site and person in
// place of the local ids. A day row with project_id 7 thus gets the uid of site 7, not the number.
void readChangeRows(db::Connection& c, char kind, const QString& sql, const QVariantList& args, RowMap& out) {
    const db::Rows rows = c.query(sql, args);
    if (rows.empty())
        return;
    // Every row of a result shares its columns: each column is found once.
    const QStringList& names = rows.front().columns();
    const auto position = [&](const QString& name) {
        const qsizetype i = names.indexOf(name);
        if (i < 0)
            throw base::ArgumentError(QStringLiteral("No column named ") + name);
        return int(i);
    };
    const std::vector<std::string>& columns = kindColumns(kind);
    std::vector<int> at;
    at.reserve(columns.size());
    for (const auto& column : columns)
        at.push_back(position(column == "project_id"  ? QStringLiteral("site")
                              : column == "worker_id" ? QStringLiteral("person")
                                                      : QString::fromStdString(column)));
    const int uidAt = position(QStringLiteral("sync_id"));
    out.reserve(out.size() + rows.size());
    for (const auto& row : rows) {
        Json record = Json::object();
        record.get_ref<Json::object_t&>().reserve(columns.size());
        for (size_t i = 0; i < columns.size(); ++i)
            appendMember(record, columns[i], toJsonValue(row.at(at[i])));
        out.set(row.at(uidAt).toString().toStdString(), std::move(record));
    }
}

// A NULL means nothing was stored and gives the text in missing, such as an empty list; anything
// else must be text holding JSON.
Json decodeStatusJson(const QVariant& text, const char* missing) {
    if (text.isNull())
        return Json::parse(missing);
    if (text.typeId() != QMetaType::QString)
        throw syncDataError();
    const QByteArray utf8 = text.toString().toUtf8();
    return parseJson(utf8);
}

// NULL, text and real values are refused here, not converted, so a column that may be NULL has to
// be tested first, as readStatus does for last_ok.
qint64 integerColumn(const db::Row& row, const char* name) {
    const QVariant& v = row.value(QString::fromLatin1(name));
    if (v.typeId() != QMetaType::LongLong)
        throw syncDataError();
    return v.toLongLong();
}

} // namespace

const std::vector<std::string>& kindColumns(char kind) {
    switch (kind) {
    case kSiteKind.letter: return kSiteColumns;
    case kWorkerKind.letter: return kWorkerColumns;
    case kDayKind.letter: return kDayColumns;
    case kMoneyKind.letter: return kMoneyColumns;
    }
    throw syncDataError();
}

int kindPosition(char kind) {
    for (size_t i = 0; i < db::kKinds.size(); ++i)
        if (db::kKinds[i].letter == kind)
            return int(i);
    return -1;
}

QString kindTable(char kind) {
    const int position = kindPosition(kind);
    if (position < 0)
        throw syncDataError();
    return QString::fromLatin1(db::kKinds[size_t(position)].table);
}

// A site's own record has no project_id and falls through to its uid. A deletion is null and names
// no site, so for a deleted worker, day or money row the result is empty and the caller has to
// find the site elsewhere, for instance in the base row.
std::optional<std::string> siteOfRow(const std::string& uid, const Json& row) {
    if (row.is_object()) {
        auto it = row.find("project_id");
        if (it != row.end() && it->is_string())
            return it->get<std::string>();
    }
    if (isKind(uid, kSiteKind))
        return uid;
    return std::nullopt;
}

// Covers the value types a record may hold; others, such as a blob, raise the sync data error.
Json toJsonValue(const QVariant& value) {
    if (value.isNull())
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int: return value.toLongLong();
    case QMetaType::Double: return value.toDouble();
    case QMetaType::QString: return value.toString().toStdString();
    default: throw syncDataError();
    }
}

// The reverse of toJsonValue. A JSON boolean is refused, as records carry flags like is_active as
// integers.
QVariant toArgument(const Json& value) {
    if (value.is_null())
        return QVariant();
    if (value.is_number_integer())
        return QVariant(value.get<qint64>());
    if (value.is_number_float())
        return QVariant(value.get<double>());
    if (value.is_string())
        return textArgument(value.get_ref<const std::string&>());
    throw syncDataError();
}

SyncStatus readStatus(db::Connection& c) {
    // One statement reads the link, both counts and both buffers, so they belong to the same
    // moment. Without a link row the default status is returned, even if the queue or scope has
    // rows.
    const auto rows = c.query(QStringLiteral(
        "SELECT *, (SELECT count(*) FROM dx_queue) AS pending, (SELECT count(*) FROM dx_scope) AS sites, (SELECT "
        "content FROM dx_buffer WHERE name='conflicts') AS conflicts, (SELECT content FROM dx_buffer WHERE "
        "name='choices') AS choices FROM dx_link"));
    SyncStatus s;
    if (rows.empty())
        return s;
    const auto& row = rows.front();
    const QVariant& pair = row.value(QStringLiteral("pair"));
    if (pair.typeId() != QMetaType::QString)
        throw syncDataError();
    s.pair = pair.toString();
    s.revision = integerColumn(row, "revision");
    s.pending = integerColumn(row, "pending");
    s.sites = integerColumn(row, "sites");
    s.enabled = row.value(QStringLiteral("enabled")) == QVariant(qint64(1));
    s.includeNew = row.value(QStringLiteral("include_new")) == QVariant(qint64(1));
    s.awaitingAck = row.value(QStringLiteral("awaiting_ack")) == QVariant(qint64(1));
    const QVariant& lastOk = row.value(QStringLiteral("last_ok"));
    if (!lastOk.isNull())
        s.lastOkMs = integerColumn(row, "last_ok");
    const Json conflicts = decodeStatusJson(row.value(QStringLiteral("conflicts")), "[]");
    if (!conflicts.is_array())
        throw syncDataError();
    for (const auto& item : conflicts)
        s.conflicts.push_back(ConflictItem::fromJson(item));
    s.choices = decodeStatusJson(row.value(QStringLiteral("choices")), "{}");
    if (!s.choices.is_object())
        throw syncDataError();
    return s;
}

// Reads the uids kind by kind, since each kind has its own table. A uid whose record is gone, or
// whose site is not in dx_scope, is simply missing from the result; exportChanges relies on this
// to notice deletions.
RowMap currentRows(db::Connection& c, const std::vector<std::string>& uids, bool queuedOnly) {
    std::array<std::vector<std::string>, 4> byKind;
    for (const auto& uid : uids) {
        const db::Kind* kind = kindOf(uid);
        if (!kind)
            throw syncDataError();
        byKind[size_t(positionOf(*kind))].push_back(uid);
    }
    RowMap out;
    for (size_t k = 0; k < db::kKinds.size(); ++k) {
        const char kind = db::kKinds[k].letter;
        // With queuedOnly the search starts from dx_queue, so uids no longer queued drop out. p is
        // the key of the record's site: a site row reaches it by its own id, other kinds by
        // project_id.
        const QString source =
            (queuedOnly ? QStringLiteral("dx_queue q CROSS JOIN dx_keys ids ON ids.uid=q.uid")
                        : QStringLiteral("dx_keys ids")) +
            QStringLiteral(" CROSS JOIN ") + kindTable(kind) +
            QStringLiteral(" t ON ids.local_id=t.id CROSS JOIN dx_keys p ON p.kind='p' AND p.local_id=t.") +
            (kind == kSiteKind.letter ? QStringLiteral("id") : QStringLiteral("project_id")) +
            QStringLiteral(" CROSS JOIN dx_scope scope ON scope.uid=p.uid");
        inGroups(byKind[k], [&](const QVariantList& args) {
            const QString condition = (queuedOnly ? QStringLiteral("q") : QStringLiteral("ids")) +
                                      QStringLiteral(".uid IN (") + placeholders(size_t(args.size())) + ')';
            readChangeRows(c, kind, currentRowsSelect(kind, source, condition), args, out);
        });
    }
    return out;
}

// Starts from dx_scope, so a site outside the scope gives an empty map, not an error.
RowMap siteRows(db::Connection& c, char kind, const QString& siteUid) {
    const QString source = QStringLiteral("dx_scope scope CROSS JOIN dx_keys p ON p.uid=scope.uid CROSS JOIN ") +
                           kindTable(kind) + QStringLiteral(" t ON t.") +
                           (kind == kSiteKind.letter ? QStringLiteral("id") : QStringLiteral("project_id")) +
                           QStringLiteral("=p.local_id CROSS JOIN dx_keys ids ON ids.kind='") +
                           QChar::fromLatin1(kind) + QStringLiteral("' AND ids.local_id=t.id");
    RowMap out;
    readChangeRows(c, kind, currentRowsSelect(kind, source, QStringLiteral("scope.uid=?")), {siteUid}, out);
    return out;
}

namespace {

RowMap decodeBaseRows(const db::Rows& rows) {
    std::vector<std::pair<std::string, std::string>> texts;
    texts.reserve(rows.size());
    for (const auto& row : rows)
        texts.emplace_back(row.at(0).toString().toStdString(), row.at(1).toString().toStdString());
    return decodePayloads(texts);
}

} // namespace

RowMap baseRowsOfSite(db::Connection& c, const QString& siteUid) {
    return decodeBaseRows(c.query(QStringLiteral("SELECT uid,payload FROM dx_base WHERE site_uid=?"), {siteUid}));
}

RowMap baseRows(db::Connection& c, const std::vector<std::string>& uids) {
    RowMap out;
    inGroups(uids, [&](const QVariantList& args) {
        out.setAll(decodeBaseRows(c.query(QStringLiteral("SELECT uid,payload FROM dx_base WHERE uid IN (") +
                                              placeholders(size_t(args.size())) + ')',
                                          args)));
    });
    return out;
}

// Loads the base of the changed records and also of the sites and workers they refer to.
// References are followed one step only: those of the records fetched last are not looked up.
RowMap baseRowsFor(db::Connection& c, const RowMap& a, const RowMap& b) {
    // Only the few uids referred to need a set of their own.
    RowMap out = baseRows(c, uidsOf({&a, &b}));
    std::vector<std::string> referred;
    std::unordered_set<std::string> referredSet;
    auto collect = [&](const std::string&, const Json& row) {
        if (row.is_null())
            return;
        if (!row.is_object())
            throw syncDataError();
        for (const char* member : {"project_id", "worker_id"}) {
            auto it = row.find(member);
            if (it == row.end() || !it->is_string())
                continue;
            const std::string& uid = it->get_ref<const std::string&>();
            if (!a.contains(uid) && !b.contains(uid) && referredSet.insert(uid).second)
                referred.push_back(uid);
        }
    };
    // The base rows are searched too, because a deletion carries no members and a changed row may
    // now refer to another site or worker. The new rows are added after the loops, so no map grows
    // while it is walked.
    out.forEach(collect);
    a.forEach(collect);
    b.forEach(collect);
    out.setAll(baseRows(c, referred));
    return out;
}

// Lists the sites in scope that have queued records. A name is given just for a site without a
// base row, one not yet agreed with the other machine; it also stays empty if the project row is
// gone.
std::vector<QueuedSite> queuedSites(db::Connection& c) {
    std::vector<QueuedSite> out;
    for (const auto& row : c.query(QStringLiteral(
             "SELECT s.uid, CASE WHEN b.uid IS NULL THEN p.name END AS fresh FROM dx_scope s LEFT JOIN dx_base b ON "
             "b.uid=s.uid LEFT JOIN dx_keys k ON k.uid=s.uid LEFT JOIN projects p ON p.id=k.local_id WHERE EXISTS "
             "(SELECT 1 FROM dx_queue q WHERE q.site_uid=s.uid) ORDER BY s.uid"))) {
        QueuedSite site{row.at(0).toString(), std::nullopt};
        if (!row.at(1).isNull())
            site.name = row.at(1).toString();
        out.push_back(std::move(site));
    }
    return out;
}

// The limit counts exported rows over all sites together, not queue entries. Once it is reached,
// the remaining sites are deferred without being read; a site cut in the middle is listed as both
// covered and deferred.
ExportResult exportChanges(db::Connection& c, const std::vector<QString>& sites, std::optional<int> limit) {
    ExportResult result;
    auto reached = [&] { return limit && qint64(result.rows.size()) >= *limit; };
    for (const QString& site : sites) {
        if (reached()) {
            result.deferredSites.push_back(site);
            continue;
        }
        qint64 phase = -1;
        QString position;
        bool covered = false;
        bool deferred = false;
        for (;;) {
            // One row beyond n is fetched to see whether more follow. With limit 600 and 700
            // changed entries, the first page takes 500 and the second 100 of the 101 fetched, so
            // the site is deferred; with exactly 600 entries the second page has no extra row and
            // the site is finished. n is at least 1, as reached() is tested before each page.
            const int n = limit ? std::min(kQueuePageRows, *limit - int(result.rows.size())) : kQueuePageRows;
            const auto page = c.query(QStringLiteral("SELECT uid,phase FROM dx_queue WHERE site_uid=? AND "
                                                     "(phase,uid)>(?,?) ORDER BY phase,uid LIMIT ?"),
                                      {site, phase, position, n + 1});
            if (page.empty())
                break;
            std::vector<std::string> taken;
            for (size_t i = 0; i < page.size() && int(i) < n; ++i)
                taken.push_back(page[i].at(0).toString().toStdString());
            const RowMap difference = rowDifference(baseRows(c, taken), currentRows(c, taken, true));
            std::vector<std::string> unchanged;
            for (const auto& uid : taken) {
                // This tests whether a row exists, not whether it is null: a deletion is a present
                // row holding null and is exported like any other change.
                if (RowMap::Row value = difference.row(uid)) {
                    result.rows.setRow(uid, std::move(value));
                    covered = true;
                } else {
                    unchanged.push_back(uid);
                }
            }
            // Entries that equal the base have nothing to send and leave the queue; exported ones
            // stay in it here.
            dropQueued(c, unchanged);
            if (int(page.size()) <= n)
                break;
            if (reached()) {
                deferred = true;
                break;
            }
            // The next page starts after the last entry taken, not at a row count: the deletions
            // above shrink the queue, and an offset would then skip entries. The extra row is not
            // taken and comes first on the next page.
            phase = page[size_t(n) - 1].at(1).toLongLong();
            position = page[size_t(n) - 1].at(0).toString();
        }
        if (covered)
            result.coveredSites.push_back(site);
        // A site read to its end without any change is dropped from the scope if it has neither a
        // key nor a base row, so nothing about it remains to be synced.
        if (deferred)
            result.deferredSites.push_back(site);
        else if (!covered)
            c.execute(QStringLiteral("DELETE FROM dx_scope WHERE uid=? AND NOT EXISTS(SELECT 1 FROM dx_keys WHERE "
                                     "uid=?) AND NOT EXISTS(SELECT 1 FROM dx_base WHERE uid=?)"),
                      {site, site, site});
    }
    return result;
}

void dropQueued(db::Connection& c, const std::vector<std::string>& uids) {
    inGroups(uids, [&](const QVariantList& args) {
        c.execute(QStringLiteral("DELETE FROM dx_queue WHERE uid IN (") + placeholders(size_t(args.size())) + ')',
                  args);
    });
}

void writeBuffer(db::Connection& c, const QString& name, const std::optional<Json>& value) {
    if (!value) {
        c.execute(QStringLiteral("DELETE FROM dx_buffer WHERE name=?"), {name});
        return;
    }
    c.execute(QStringLiteral("INSERT OR REPLACE INTO dx_buffer(name,content) VALUES (?,?)"),
              {name, QString::fromStdString(encodeJson(*value))});
}

// fill runs before the transaction opens and just collects statements; they are then executed in
// the order added, as one unit. An empty batch opens no transaction.
void runBatch(db::Connection& c, const std::function<void(Batch&)>& fill) {
    Batch batch;
    fill(batch);
    if (batch.empty())
        return;
    inOneTransaction(c, [&] {
        for (const auto& [sql, args] : batch.statements_)
            c.execute(sql, args);
    });
}

std::string encodeJson(const Json& value) { return serialise(value); }

// A payload must be an object, so a base map never holds null rows: a record deleted by agreement
// is absent from the base, not stored as null.
RowMap decodePayloads(const std::vector<std::pair<std::string, std::string>>& texts) {
    RowMap out;
    out.reserve(texts.size());
    for (const auto& [uid, text] : texts) {
        Json value = parseJson(QByteArrayView(text.data(), qsizetype(text.size())));
        if (!value.is_object())
            throw syncDataError();
        out.set(uid, std::move(value));
    }
    return out;
}

} // namespace dx::sync
