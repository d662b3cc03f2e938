/*
 * Carries out one step of the exchange with the phone: it checks the request's revision, matches
 * the phone's sites with those queued here, merges both sides' changes against the last agreed
 * rows and stores the result. The revision and the awaiting_ack flag in dx_link tie the steps
 * together. A step that changes something raises the revision and keeps its reply, so a phone that
 * missed it gets the same reply again instead of a second merge. An acknowledgement then clears
 * the flag and the kept reply. A reply that only names a focus leaves the revision as it is and
 * asks for a narrower request. Large bodies are split into pages and joined again by the functions
 * in the first half.
 */
#include "sync/sync_exchange.h"

#include "base/formatting.h"
#include "db/sqlite.h"
#include "db/sync_schema.h"
#include "sync/sync_merge.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

namespace dx::sync {

namespace {

// A missing member is an error just like one of the wrong type; an empty array is accepted.
std::vector<QString> textArray(const Json& request, const char* name) {
    auto it = request.find(name);
    if (it == request.end() || !it->is_array())
        throw syncDataError();
    std::vector<QString> out;
    for (const auto& item : *it) {
        if (!item.is_string())
            throw syncDataError();
        out.push_back(toQString(item));
    }
    return out;
}

bool listed(const std::vector<QString>& list, const QString& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

Json uidArray(const std::vector<std::string>& uids) {
    Json out = Json::array();
    for (const auto& u : uids)
        out.push_back(u);
    return out;
}

// The revision goes back unchanged, so the phone's next request still belongs to the same step.
Json focusReply(qint64 revision, const QString& site) {
    return Json{{"revision", revision}, {"focus", site.toStdString()}};
}

} // namespace

// Counts the direct entries of the top-level objects and arrays, not what is nested in them. A
// body with a revision, a delta of 2 rows and 3 sites gives 5.
qint64 entriesOf(const Json& body) {
    qint64 n = 0;
    for (const auto& [key, value] : body.items())
        if (value.is_object() || value.is_array())
            n += qint64(value.size());
    return n;
}

// A number written with a fraction, such as 3.0, is refused as well, since it is not parsed as an
// integer.
qint64 integerMember(const Json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer())
        throw syncDataError();
    return it->get<qint64>();
}

// Also drops the stored reply: with awaiting_ack at 0, exchange no longer repeats it.
void recordSuccess(db::Connection& c, qint64 nowMs) {
    c.execute(QStringLiteral("UPDATE dx_link SET awaiting_ack=0,last_ok=?"), {nowMs});
    c.execute(QStringLiteral("DELETE FROM dx_receipt_chunks"));
}

// No recorded success counts as old. The distance is absolute, so a clock set back by 45 seconds
// or more also renews the time instead of blocking it; 44999 ms apart is still fresh.
bool successIsOld(const SyncStatus& status, qint64 nowMs) {
    return !status.lastOkMs || std::llabs(nowMs - *status.lastOkMs) >= 45000;
}

namespace {

// Both limits must hold: the rows of the three row members together, and the entries of all
// members. Many short lists can thus force a split even with few rows.
bool travelsWhole(const Json& body) {
    qint64 rows = 0;
    for (const char* member : {"agreed", "received", "delta"})
        if (auto it = body.find(member); it != body.end() && it->is_object())
            rows += qint64(it->size());
    return rows <= kWholeBodyRows && entriesOf(body) <= kWholeBodyEntries;
}

} // namespace

// The first page of a split body has every member, with plain values in full and containers empty.
// Each later page fills one container by at most kPageEntries entries. A member with two full
// pages and one entry more gives three pages after the first.
std::vector<Json> splitBody(Json body) {
    std::vector<Json> pages;
    if (travelsWhole(body)) {
        pages.push_back(std::move(body));
        return pages;
    }
    Json skeleton = Json::object();
    // mergePage refuses names it does not know, so this page must come first; it also keeps
    // containers that are empty and get no page of their own.
    for (const auto& [key, value] : body.items())
        skeleton[key] = value.is_object() ? Json::object() : value.is_array() ? Json::array() : value;
    pages.push_back(std::move(skeleton));
    for (auto& [key, value] : body.items()) {
        if (!value.is_object() && !value.is_array())
            continue;
        Json group = value.is_object() ? Json::object() : Json::array();
        auto flush = [&] {
            if (group.empty())
                return;
            pages.push_back(Json{{key, std::move(group)}});
            // The move leaves group as null, so it needs its type back before the next entry.
            group = value.is_object() ? Json::object() : Json::array();
        };
        if (value.is_object()) {
            // The names of one object are distinct.
            for (auto& [k, v] : value.items()) {
                appendMember(group, k, std::move(v));
                if (qint64(group.size()) == kPageEntries)
                    flush();
            }
        } else {
            for (auto& v : value) {
                group.push_back(std::move(v));
                if (qint64(group.size()) == kPageEntries)
                    flush();
            }
        }
        // Sends the part-filled last group. After an exact multiple of kPageEntries the group is
        // empty and no page is added.
        flush();
    }
    return pages;
}

// A page may only add to members the body already has, and with the same container type. Array
// items are appended, so pages must be merged in the order splitBody made them.
void mergePage(Json& body, const Json& page) {
    if (!body.is_object() || !page.is_object())
        throw syncDataError();
    for (const auto& [key, value] : page.items()) {
        auto it = body.find(key);
        if (it == body.end())
            throw syncDataError();
        if (value.is_object() && it->is_object()) {
            assignMembers(*it, value);
        } else if (value.is_array() && it->is_array()) {
            for (const auto& v : value)
                it->push_back(v);
        } else {
            throw syncDataError();
        }
    }
}

void storeReply(db::Connection& c, const Json& reply) {
    // The texts of its pages; a reply that travels whole is its one page (no copy of it made for that).
    std::vector<std::string> texts;
    if (travelsWhole(reply)) {
        texts.push_back(encodeJson(reply));
    } else {
        for (const Json& page : splitBody(reply))
            texts.push_back(encodeJson(page));
    }
    // The old reply goes first, since a new one with fewer parts would otherwise leave stale parts
    // at its end.
    c.execute(QStringLiteral("DELETE FROM dx_receipt_chunks"));
    runBatch(c, [&](Batch& batch) {
        for (size_t i = 0; i < texts.size(); ++i)
            batch.add(QStringLiteral("INSERT INTO dx_receipt_chunks VALUES(?,?)"),
                      {qint64(i), textArgument(texts[i])});
    });
}

// The part numbers give back the order of the pages; part 0 becomes the body that the others are
// merged into. No stored parts is an error, not an empty reply.
Json readStoredReply(db::Connection& c) {
    const auto rows = c.query(QStringLiteral("SELECT content FROM dx_receipt_chunks ORDER BY part"));
    if (rows.empty())
        throw syncDataError();
    Json body;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QByteArray text = rows[i].at(0).toString().toUtf8();
        Json page = parseJson(text);
        if (!page.is_object())
            throw syncDataError();
        if (i == 0)
            body = std::move(page);
        else
            mergePage(body, page);
    }
    return body;
}

// The EXISTS test does not depend on the row, so this empties the whole table when the given pair
// is the linked one, and removes nothing otherwise.
void emptyPartsStore(db::Connection& c, const QString& pair) {
    c.execute(QStringLiteral("DELETE FROM dx_incoming WHERE EXISTS(SELECT 1 FROM dx_link WHERE pair=?)"), {pair});
}

namespace {

// The uids a patch writes or refers to (their sites and workers), each once.
std::vector<std::string> uidsTouchedBy(const RowMap& patch) {
    std::vector<std::string> touched;
    // The set only finds repeats; the vector keeps the order of first appearance.
    std::unordered_set<std::string> seen;
    auto touch = [&](const std::string& uid) {
        if (seen.insert(uid).second)
            touched.push_back(uid);
    };
    patch.forEach([&](const std::string& uid, const Json& row) {
        touch(uid);
        // A null row is a deletion and names no site or worker.
        if (row.is_null())
            return;
        if (!row.is_object())
            throw syncDataError();
        for (const char* member : {"project_id", "worker_id"})
            if (auto it = row.find(member); it != row.end() && it->is_string())
                touch(it->get<std::string>());
    });
    return touched;
}

using LocalIds = std::unordered_map<std::string, qint64>;

// The local ids of the uids that have one; each of them must be in the scope.
LocalIds localIdsOf(db::Connection& c, const std::vector<std::string>& touched) {
    LocalIds ids;
    std::vector<std::string> found;
    // SQLite limits the parameters of one statement, so the uids are looked up in blocks.
    for (size_t start = 0; start < touched.size(); start += kUidsPerStatement) {
        const size_t end = std::min(touched.size(), start + size_t(kUidsPerStatement));
        QVariantList args;
        QString marks;
        for (size_t i = start; i < end; ++i) {
            args << textArgument(touched[i]);
            marks += i == start ? QStringLiteral("?") : QStringLiteral(",?");
        }
        for (const auto& row :
             c.query(QStringLiteral("SELECT k.uid,k.local_id FROM dx_keys k WHERE k.uid IN (") + marks + ')', args)) {
            const std::string uid = row.at(0).toString().toStdString();
            ids[uid] = row.at(1).toLongLong();
            found.push_back(uid);
        }
    }
    // Fewer rows than uids means that at least one known record lies outside the shared sites.
    // Uids without a local id are not tested here; addWrites treats them as new.
    if (!found.empty() && currentRows(c, found, false).size() != found.size())
        throw base::FormatError(kOutsideScopeText);
    return ids;
}

// The last id given in each core table.
std::unordered_map<QString, qint64> lastIdsByTable(db::Connection& c) {
    // Read once per patch; addWrites counts on from these numbers in memory, as its inserts are
    // only collected in the batch.
    std::unordered_map<QString, qint64> sequences;
    for (const auto& row : c.query(QStringLiteral("SELECT * FROM sqlite_sequence")))
        sequences[row.at(0).toString()] = row.at(1).toLongLong();
    return sequences;
}

// The statements that update or insert the patch's rows of one kind; a new
// record takes the table's next id and gets its key (and a site its scope).
void addWrites(Batch& batch, const db::Kind& kind, const RowMap& patch, LocalIds& ids,
               std::unordered_map<QString, qint64>& sequences) {
    const QString table = QString::fromLatin1(kind.table);
    const auto& columns = kindColumns(kind.letter);
    QStringList names;
    for (const auto& column : columns)
        names << QString::fromStdString(column);
    // The statements of this kind, made once for all its rows.
    const QString update = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                           names.join(QStringLiteral("=?,")) + QStringLiteral("=? WHERE id=?");
    // With the columns a and b, the update reads SET a=?,b=? WHERE id=? and the insert has
    // (id,a,b) with three marks. The values must therefore follow the order of kindColumns.
    const QString insert = QStringLiteral("INSERT INTO ") + table + QStringLiteral("(id,") + names.join(',') +
                           QStringLiteral(") VALUES (?") + QStringLiteral(",?").repeated(int(columns.size())) + ')';
    const QString kindText(QChar::fromLatin1(kind.letter));
    patch.forEach([&](const std::string& uid, const Json& row) {
        if (!isKind(uid, kind) || row.is_null())
            return;
        QVariantList values;
        for (const auto& column : columns) {
            // A row must have each column of its kind; a missing one stops the patch rather than
            // being written as null.
            auto it = row.find(column);
            if (it == row.end())
                throw syncDataError();
            // References arrive as uids and are stored as local ids. One that has no id by now, or
            // is not text, fails the patch.
            if (column == "project_id" || column == "worker_id") {
                auto id = it->is_string() ? ids.find(it->get_ref<const std::string&>()) : ids.end();
                if (id == ids.end())
                    throw syncDataError();
                values << id->second;
            } else {
                values << toArgument(*it);
            }
        }
        if (auto id = ids.find(uid); id != ids.end()) {
            // The id is appended last, to match the WHERE id=? at the end of the update.
            batch.add(update, values << id->second);
            return;
        }
        const QVariant qUid = textArgument(uid);
        // A table that has no sequence row yet starts from 0 here, so its first record gets id 1.
        const qint64 id = ++sequences[table];
        // Remembered at once, so rows of later kinds in the same patch can refer to this new
        // record.
        ids[uid] = id;
        QVariantList args{id};
        args += values;
        batch.add(insert, args);
        batch.add(QStringLiteral("INSERT INTO dx_keys VALUES (?,?,?)"), {kindText, id, qUid});
        // Kinds are compared by address: pass the element itself, since a copy of it would never
        // count as the site kind.
        if (&kind == &kSiteKind)
            batch.add(QStringLiteral("INSERT OR IGNORE INTO dx_scope VALUES(?)"), {qUid});
    });
}

// The statements that delete the patch's removed records of one kind.
void addDeletes(Batch& batch, const db::Kind& kind, const RowMap& patch, const LocalIds& ids) {
    const QString remove =
        QStringLiteral("DELETE FROM ") + QString::fromLatin1(kind.table) + QStringLiteral(" WHERE id=?");
    patch.forEach([&](const std::string& uid, const Json& row) {
        if (!isKind(uid, kind) || !row.is_null())
            return;
        auto id = ids.find(uid);
        // A record unknown here binds a null id. In SQL id=NULL matches nothing, so deleting it
        // has no effect and is not an error.
        batch.add(remove, {id == ids.end() ? QVariant() : QVariant(id->second)});
        if (&kind == &kSiteKind)
            batch.add(QStringLiteral("DELETE FROM dx_scope WHERE uid=?"), {QString::fromStdString(uid)});
    });
}

} // namespace

// Looks up the ids and checks the scope before the first write, so a patch outside the shared
// sites changes nothing. Later failures throw with rows already written and applying still at 1,
// so the call needs a transaction around it that rolls back.
void applyPatch(db::Connection& c, const RowMap& patch) {
    if (patch.empty())
        return;
    LocalIds ids = localIdsOf(c, uidsTouchedBy(patch));
    std::unordered_map<QString, qint64> sequences = lastIdsByTable(c);

    c.execute(QStringLiteral("UPDATE dx_link SET applying=1"));
    runBatch(c, [&](Batch& batch) {
        // Writes parents first, deletes children first.
        for (const db::Kind& kind : db::kKinds)
            addWrites(batch, kind, patch, ids, sequences);
        // The reverse order removes rows that refer to a site or worker before the site or worker
        // itself.
        for (auto kind = db::kKinds.rbegin(); kind != db::kKinds.rend(); ++kind)
            addDeletes(batch, *kind, patch, ids);
    });
    c.execute(QStringLiteral("UPDATE dx_link SET applying=0"));
    // Returns a row for each broken reference in the whole database, for example a row left behind
    // whose site was just deleted.
    if (!c.query(QStringLiteral("PRAGMA foreign_key_check")).empty())
        throw syncDataError();
    // Each table written counts once, not once per row.
    std::array<bool, db::kKinds.size()> written{};
    patch.forEach([&](const std::string& uid, const Json&) {
        if (const db::Kind* kind = kindOf(uid))
            written[size_t(positionOf(*kind))] = true;
    });
    for (size_t k = 0; k < written.size(); ++k)
        if (written[k])
            c.markChanged(QString::fromLatin1(db::kKinds[k].table));
}

// Moves the agreed state on to the given revision. Base rows, queue, link and scope change in one
// transaction, so the revision never gets ahead of the rows it stands for.
void recordBase(db::Connection& c, qint64 revision, const RowMap& agreed, const std::vector<std::string>& settled,
                bool awaiting, const RowMap& requeue) {
    inOneTransaction(c, [&] {
        runBatch(c, [&](Batch& batch) {
            agreed.forEach([&](const std::string& uid, const Json& row) {
                const QVariant qUid = textArgument(uid);
                // An agreed deletion leaves no base row, so the record then counts as never
                // agreed.
                if (row.is_null()) {
                    batch.add(QStringLiteral("DELETE FROM dx_base WHERE uid=?"), {qUid});
                    return;
                }
                // The kind is the first letter of the uid. A row for which siteOfRow finds no site
                // is filed under its own uid.
                batch.add(QStringLiteral("INSERT OR REPLACE INTO dx_base(uid,kind,site_uid,payload) VALUES(?,?,?,?)"),
                          {qUid, textArgument(uid.substr(0, 1)), textArgument(siteOfRow(uid, row).value_or(uid)),
                           textArgument(serialise(row))});
            });
        });
        std::vector<std::string> drop;
        // A uid that is both settled and requeued is not dropped; its queue entry is replaced
        // below.
        for (const auto& uid : settled)
            if (!requeue.contains(uid))
                drop.push_back(uid);
        dropQueued(c, drop);
        runBatch(c, [&](Batch& batch) {
            requeue.forEach([&](const std::string& uid, const Json& row) {
                // The queue needs a site for each row. It comes from the row itself, then from the
                // agreed row, which helps when the requeued row is a deletion, and for a site from
                // its own uid. A row with none of these is not queued.
                std::optional<std::string> site;
                if (row.is_object())
                    if (auto it = row.find("project_id"); it != row.end() && it->is_string())
                        site = it->get<std::string>();
                if (!site)
                    if (const Json* a = agreed.find(uid); a && a->is_object())
                        if (auto it = a->find("project_id"); it != a->end() && it->is_string())
                            site = it->get<std::string>();
                if (!site && isKind(uid, kSiteKind))
                    site = uid;
                if (!site)
                    return;
                const QString qSite = QString::fromStdString(*site);
                const db::Kind* kind = kindOf(uid);
                const int phase = db::phaseOf(kind ? positionOf(*kind) : -1, row.is_null());
                batch.add(QStringLiteral("INSERT OR IGNORE INTO dx_scope VALUES(?)"), {qSite});
                batch.add(QStringLiteral("INSERT OR REPLACE INTO dx_queue(uid,site_uid,phase) VALUES(?,?,?)"),
                          {QString::fromStdString(uid), qSite, phase});
            });
        });
        c.execute(QStringLiteral("UPDATE dx_link SET revision=?,awaiting_ack=?"), {revision, awaiting ? 1 : 0});
        // Runs last because it looks at the queue and base as just written. A scope entry goes
        // only when its site has no key, no queued change and no base row left.
        c.execute(QStringLiteral(
            "DELETE FROM dx_scope WHERE NOT EXISTS (SELECT 1 FROM dx_keys k WHERE k.uid=dx_scope.uid) AND NOT EXISTS "
            "(SELECT 1 FROM dx_queue q WHERE q.site_uid=dx_scope.uid) AND NOT EXISTS (SELECT 1 FROM dx_base b WHERE "
            "b.uid=dx_scope.uid)"));
    });
}

void storeConflicts(db::Connection& c, const std::vector<ConflictItem>& conflicts, const Json& choices, bool more) {
    if (conflicts.empty()) {
        writeBuffer(c, QStringLiteral("conflicts"), std::nullopt);
    } else {
        Json list = Json::array();
        for (const auto& item : conflicts)
            list.push_back(item.toJson());
        writeBuffer(c, QStringLiteral("conflicts"), list);
    }
    // Choices are kept only while a conflict is open or more sites are to come. With two choices,
    // no conflicts and more false, nothing is kept.
    if ((!conflicts.empty() || more) && choices.is_object() && !choices.empty())
        writeBuffer(c, QStringLiteral("choices"), choices);
    else
        writeBuffer(c, QStringLiteral("choices"), std::nullopt);
}

// Only deletions of records in the base count, as the others remove nothing that was agreed. Each
// site is listed once, in the order found, with a's changes before b's.
std::vector<std::string> deletionSites(const RowMap& base, const RowMap& a, const RowMap& b) {
    std::vector<std::string> out;
    for (const RowMap* changes : {&a, &b})
        changes->forEach([&](const std::string& uid, const Json& value) {
            if (!value.is_null() || !isSiteOrWorker(uid))
                return;
            const Json* row = base.find(uid);
            if (!row || row->is_null())
                return;
            const std::string site = siteOfRow(uid, *row).value_or(uid);
            if (std::find(out.begin(), out.end(), site) == out.end())
                out.push_back(site);
        });
    return out;
}

namespace {

// The phone's exchange request in the full form.
struct ExchangeRequest {
    qint64 revision = 0;
    RowMap delta;
    std::vector<QString> sites;
    std::vector<QString> remaining;
    std::vector<QString> skip;
    Json choices;
};

// The request must name the step it wants to make: at revision 7 its chunkIndex must be 8.
ExchangeRequest readRequest(const Json& request, qint64 revision) {
    if (integerMember(request, "chunkIndex") != revision + 1)
        throw syncDataError();
    ExchangeRequest out;
    out.revision = revision;
    out.delta = RowMap::fromJson(memberOrNull(request, "delta"));
    out.sites = textArray(request, "sites");
    out.remaining = textArray(request, "remaining");
    out.skip = textArray(request, "skip");
    // Missing choices become null and fail the check below, so the member is required even when it
    // is empty.
    out.choices = request.contains("choices") ? request["choices"] : Json();
    if (!out.choices.is_object())
        throw syncDataError();
    return out;
}

// The phone did not get the reply of the last step: the stored reply again.
Json repeatStoredReply(db::Connection& c, qint64 revision, const StepContext& context) {
    emptyPartsStore(c, context.pair);
    Json stored = readStoredReply(c);
    // The stored reply must be the one that led to the current revision; any other would put the
    // phone out of step.
    if (!stored.contains("revision") || stored["revision"] != revision)
        throw syncDataError();
    if (!stored.contains("chunkIndex"))
        stored["chunkIndex"] = revision;
    // The stored flag only describes the moment of that step, so the phone is told to come back in
    // any case.
    stored["more"] = true;
    return stored;
}

std::vector<QueuedSite> queuedSitesExcept(db::Connection& c, const std::vector<QString>& skip) {
    std::vector<QueuedSite> local;
    for (auto& site : queuedSites(c))
        if (!listed(skip, site.uid))
            local.push_back(std::move(site));
    return local;
}

// Nothing to exchange: records the success when it is owed or old.
Json idleReply(db::Connection& c, const ExchangeRequest& request, const SyncStatus& status,
               const StepContext& context) {
    emptyPartsStore(c, context.pair);
    if (status.awaitingAck || successIsOld(status, context.nowMs()))
        recordSuccess(c, context.nowMs());
    // The phone may have sites it has not sent yet, so an idle step can still ask for another.
    return Json{{"revision", request.revision}, {"idle", true}, {"more", !request.remaining.empty()}};
}

// The phone's sites that have a local counterpart with queued changes (the
// same uid, or a never agreed site of the same name).
struct SiteMatch {
    std::vector<QString> matched;        // the local counterparts, each once
    std::optional<QString> firstMatched; // the first phone site matched
    std::optional<QString> focus;        // a matched phone site the phone has still to send
};

std::optional<QString> counterpartOf(const QString& phoneSite, const RowMap& delta,
                                     const std::vector<QueuedSite>& local) {
    std::optional<QString> counterpart;
    // The whole list is searched for the same uid first, so an equal name on another site cannot
    // win over it.
    for (const auto& site : local)
        if (site.uid == phoneSite)
            counterpart = phoneSite;
    if (counterpart)
        return counterpart;
    // The name can only be compared when the phone sent the site's row in this delta. Both names
    // are folded the same way first.
    const Json* row = delta.find(phoneSite.toStdString());
    if (row && row->is_object() && row->contains("name") && (*row)["name"].is_string()) {
        const QString name = base::foldForSearch(toQString((*row)["name"]));
        for (const auto& site : local)
            if (site.name && base::foldForSearch(*site.name) == name)
                return site.uid;
    }
    return std::nullopt;
}

SiteMatch matchSites(const ExchangeRequest& request, const std::vector<QueuedSite>& local) {
    SiteMatch out;
    for (const QString& phoneSite : request.sites) {
        const std::optional<QString> counterpart = counterpartOf(phoneSite, request.delta, local);
        if (!counterpart)
            continue;
        if (listed(request.remaining, phoneSite)) {
            // Returns at once: exchange then answers with this focus and does not use the matches
            // gathered so far.
            out.focus = phoneSite;
            return out;
        }
        if (!listed(out.matched, *counterpart))
            out.matched.push_back(*counterpart);
        if (!out.firstMatched)
            out.firstMatched = phoneSite;
    }
    return out;
}

// The own changes of the local sites that are not matched, within what
// remains of the step's row limit; none while the phone has sites remaining.
ExportResult exportOtherSites(db::Connection& c, const ExchangeRequest& request, const std::vector<QueuedSite>& local,
                              const SiteMatch& match, const RowMap& ownRows) {
    std::vector<QString> others;
    for (const auto& site : local)
        if (!listed(match.matched, site.uid))
            others.push_back(site.uid);
    // The phone's rows and the matched sites' rows are counted first. If the limit were 100, with
    // 60 and 30 of them, 10 would be left; a negative rest becomes 0. The export is still called
    // with 0, because outcomeOf reads its deferred sites.
    int limit = kRowsPerExchange - int(request.delta.size()) - int(ownRows.size());
    if (!request.remaining.empty() || limit < 0)
        limit = 0;
    return exportChanges(c, others, limit);
}

// The ids of this machine's choices that the phone's choices dispute.
std::vector<std::string> disputedChoices(const Json& ownChoices, const Json& mergedChoices) {
    std::vector<std::string> disputed;
    for (const auto& [id, value] : ownChoices.items())
        if (!mergedChoices.contains(id))
            disputed.push_back(id);
    return disputed;
}

// The matched sites in which a site or worker is deleted.
std::vector<QString> matchedDeletionSites(const RowMap& base, const RowMap& delta, const RowMap& ownRows,
                                          const SiteMatch& match) {
    std::vector<QString> deleting;
    for (const auto& site : deletionSites(base, delta, ownRows))
        if (listed(match.matched, QString::fromStdString(site)))
            deleting.push_back(QString::fromStdString(site));
    return deleting;
}

// The open conflicts (the skipped sites' earlier ones too), the sites held,
// and whether sites not held are still to come.
struct Outcome {
    std::vector<ConflictItem> conflicts;
    std::vector<std::string> held;
    bool more = false;
    bool changes = false;
};

Outcome outcomeOf(const ExchangeRequest& request, const SyncStatus& status, const MergeResult& merge,
                  const ExportResult& rest) {
    Outcome out;
    // Skipped sites take no part in this merge, so their conflicts would be lost unless the
    // earlier list were carried over.
    if (!request.skip.empty())
        out.conflicts = status.conflicts;
    out.conflicts.insert(out.conflicts.end(), merge.conflicts.begin(), merge.conflicts.end());
    for (const auto& site : request.skip)
        out.held.push_back(site.toStdString());
    out.held.insert(out.held.end(), merge.held.begin(), merge.held.end());
    const std::unordered_set<std::string> heldSet(out.held.begin(), out.held.end());
    // A held site does not count as more to come, or the phone would keep asking for a site that
    // cannot move. With A and B remaining and A held, B still makes this true; with only A, it
    // stays false.
    for (const auto& site : request.remaining)
        out.more = out.more || !heldSet.count(site.toStdString());
    for (const auto& site : rest.deferredSites)
        out.more = out.more || !heldSet.count(site.toStdString());
    // Conflicts alone are not a change, so a step that finds nothing else keeps its revision.
    out.changes = !merge.agreed.empty() || !merge.localPatch.empty() || !merge.phonePatch.empty();
    return out;
}

Json fullReply(qint64 revision, const Outcome& outcome, const MergeResult& merge, const Json& mergedChoices,
               const std::vector<std::string>& disputed) {
    Json reply = Json::object();
    // Both numbers move together, since acknowledge demands that they are equal. At revision 7 a
    // step with changes answers 8 and 8, one without answers 7 and 7.
    reply["revision"] = outcome.changes ? revision + 1 : revision;
    reply["chunkIndex"] = outcome.changes ? revision + 1 : revision;
    reply["more"] = outcome.more;
    Json conflictList = Json::array();
    for (const auto& item : outcome.conflicts)
        conflictList.push_back(item.toJson());
    reply["conflicts"] = std::move(conflictList);
    // Follows the rule in storeConflicts, so both sides let go of their choices at the same time.
    reply["choices"] = !outcome.conflicts.empty() || outcome.more ? mergedChoices : Json::object();
    if (!disputed.empty())
        reply["disputed"] = uidArray(disputed);
    reply["held"] = uidArray(outcome.held);
    if (outcome.changes) {
        reply["agreed"] = merge.agreed.toJson();
        if (!merge.phonePatch.empty())
            reply["received"] = merge.received.toJson();
    }
    return reply;
}

// Takes the merge over: the local patch, the conflicts, and the new base with
// the reply kept until the phone acknowledges it (or the success, when
// nothing changed).
void storeOutcome(db::Connection& c, qint64 revision, const Outcome& outcome, const MergeResult& merge,
                  const Json& mergedChoices, const Json& reply, const SyncStatus& status, const StepContext& context) {
    // Must come before recordBase, whose clearing of the scope looks at the keys that this adds
    // and removes.
    applyPatch(c, merge.localPatch);
    storeConflicts(c, outcome.conflicts, mergedChoices, outcome.more);
    if (outcome.changes) {
        // The revision recorded here and the one in the reply are both revision + 1;
        // repeatStoredReply depends on that.
        recordBase(c, revision + 1, merge.agreed, merge.settled, true, RowMap());
        storeReply(c, reply);
    } else if (status.awaitingAck || outcome.conflicts.empty()) {
        recordSuccess(c, context.nowMs());
    }
}

} // namespace

// With revision 7 stored, a phone at 7 starts a new step, and a phone at 6 gets the stored reply
// if its acknowledgement is still owed. Any other number is an error. A phone already at 7 has
// received the last reply, so a missing acknowledgement does not stop it.
Json exchange(db::Connection& c, const Json& message, const SyncStatus& status, const StepContext& context) {
    if (!message.is_object())
        throw syncDataError();
    const qint64 revision = status.revision;
    const qint64 phoneRevision = integerMember(message, "revision");
    if (phoneRevision == revision - 1 && status.awaitingAck)
        return repeatStoredReply(c, revision, context);
    if (phoneRevision != revision)
        throw syncDataError();
    const ExchangeRequest request = readRequest(message, revision);

    const std::vector<QueuedSite> local = queuedSitesExcept(c, request.skip);
    // Open conflicts keep the step from being idle even with no changes on either side, so that
    // they are merged and stored anew.
    if (local.empty() && request.delta.empty() && status.conflicts.empty())
        return idleReply(c, request, status, context);

    const SiteMatch match = matchSites(request, local);
    if (match.focus)
        return focusReply(revision, *match.focus);
    // A request for fewer than two sites has no row limit. A site too large for a shared step can
    // therefore still go through once the phone sends it alone.
    ExportResult own =
        exportChanges(c, match.matched, request.sites.size() < 2 ? std::nullopt : std::optional<int>(kRowsPerExchange));
    // Sites can only be deferred if some were matched, and firstMatched is set with the first
    // match, so it has a value here.
    if (!own.deferredSites.empty())
        return focusReply(revision, *match.firstMatched);
    emptyPartsStore(c, context.pair);

    const ExportResult rest = exportOtherSites(c, request, local, match, own.rows);
    own.rows.setAll(rest.rows);

    const Json mergedChoices = mergeChoices(status.choices, request.choices);
    const std::vector<std::string> disputed = disputedChoices(status.choices, mergedChoices);

    RowMap base = baseRowsFor(c, request.delta, own.rows);
    // Deletions are settled one site at a time: with two or more, the phone is asked for the first
    // alone. With one, all base rows of that site join the merge, as deleting a site or worker
    // also concerns rows that neither side has sent.
    const std::vector<QString> deleting = matchedDeletionSites(base, request.delta, own.rows, match);
    if (deleting.size() > 1)
        return focusReply(revision, deleting.front());
    if (deleting.size() == 1)
        base.setAll(baseRowsOfSite(c, deleting.front()));

    const MergeResult merge = mergeChanges(base, request.delta, own.rows, mergedChoices);
    const Outcome outcome = outcomeOf(request, status, merge, rest);
    // Not const: it is moved out (the other returns keep it from being built in place).
    Json reply = fullReply(revision, outcome, merge, mergedChoices, disputed);
    // Stored before it is returned, so a reply lost on the way can be repeated.
    storeOutcome(c, revision, outcome, merge, mergedChoices, reply, status, context);
    return reply;
}

// An acknowledgement for another revision, or one that comes a second time, is ignored without an
// error; only malformed or unequal numbers throw.
void acknowledge(db::Connection& c, const Json& revision, const Json& chunkIndex, const SyncStatus& status,
                 const StepContext& context) {
    if (!revision.is_number_integer() || !chunkIndex.is_number_integer() || revision != chunkIndex)
        throw syncDataError();
    if (status.revision == revision.get<qint64>() && status.awaitingAck)
        recordSuccess(c, context.nowMs());
}

} // namespace dx::sync
