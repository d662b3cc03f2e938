#include "sync/sync_exchange.h"

#include "base/formatting.h"
#include "sync/sync_merge.h"
#include "db/sync_schema.h"
#include "db/sqlite.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

namespace dx::sync {

namespace {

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

Json focusReply(qint64 revision, const QString& site) { return Json{{"revision", revision}, {"focus", site.toStdString()}}; }

} // namespace

qint64 entriesOf(const Json& body) {
    qint64 n = 0;
    for (const auto& [key, value] : body.items())
        if (value.is_object() || value.is_array())
            n += qint64(value.size());
    return n;
}

qint64 integerMember(const Json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer())
        throw syncDataError();
    return it->get<qint64>();
}

void recordSuccess(db::Connection& c, qint64 nowMs) {
    c.execute(QStringLiteral("UPDATE dx_link SET awaiting_ack=0,last_ok=?"), {nowMs});
    c.execute(QStringLiteral("DELETE FROM dx_receipt_chunks"));
}

bool successIsOld(const SyncStatus& status, qint64 nowMs) {
    return !status.lastOkMs || std::llabs(nowMs - *status.lastOkMs) >= 45000;
}

std::vector<Json> splitBody(const Json& body) {
    qint64 rows = 0;
    for (const char* member : {"agreed", "received", "delta"})
        if (auto it = body.find(member); it != body.end() && it->is_object())
            rows += qint64(it->size());
    if (rows <= 500 && entriesOf(body) <= 600)
        return {body};
    std::vector<Json> pages;
    Json skeleton = Json::object();
    for (const auto& [key, value] : body.items())
        skeleton[key] = value.is_object() ? Json::object() : value.is_array() ? Json::array() : value;
    pages.push_back(std::move(skeleton));
    for (const auto& [key, value] : body.items()) {
        if (!value.is_object() && !value.is_array())
            continue;
        Json group = value.is_object() ? Json::object() : Json::array();
        auto flush = [&] {
            if (group.empty())
                return;
            pages.push_back(Json{{key, std::move(group)}});
            group = value.is_object() ? Json::object() : Json::array();
        };
        if (value.is_object()) {
            for (const auto& [k, v] : value.items()) {
                group[k] = v;
                if (group.size() == 500)
                    flush();
            }
        } else {
            for (const auto& v : value) {
                group.push_back(v);
                if (group.size() == 500)
                    flush();
            }
        }
        flush();
    }
    return pages;
}

void mergePage(Json& body, const Json& page) {
    if (!body.is_object() || !page.is_object())
        throw syncDataError();
    for (const auto& [key, value] : page.items()) {
        auto it = body.find(key);
        if (it == body.end())
            throw syncDataError();
        if (value.is_object() && it->is_object()) {
            for (const auto& [k, v] : value.items())
                (*it)[k] = v;
        } else if (value.is_array() && it->is_array()) {
            for (const auto& v : value)
                it->push_back(v);
        } else {
            throw syncDataError();
        }
    }
}

void storeReply(db::Connection& c, const Json& reply) {
    const std::vector<Json> pages = splitBody(reply);
    c.execute(QStringLiteral("DELETE FROM dx_receipt_chunks"));
    runBatch(c, [&](Batch& batch) {
        for (size_t i = 0; i < pages.size(); ++i)
            batch.add(QStringLiteral("INSERT INTO dx_receipt_chunks VALUES(?,?)"),
                      {qint64(i), QString::fromStdString(encodeJson(pages[i]))});
    });
}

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

void emptyPartsStore(db::Connection& c, const QString& pair) {
    c.execute(QStringLiteral("DELETE FROM dx_incoming WHERE EXISTS(SELECT 1 FROM dx_link WHERE pair=?)"), {pair});
}

void applyPatch(db::Connection& c, const RowMap& patch) {
    if (patch.empty())
        return;
    std::vector<std::string> touched;
    std::unordered_set<std::string> seen;
    auto touch = [&](const std::string& uid) {
        if (seen.insert(uid).second)
            touched.push_back(uid);
    };
    patch.forEach([&](const std::string& uid, const Json& row) {
        touch(uid);
        if (row.is_null())
            return;
        if (!row.is_object())
            throw syncDataError();
        for (const char* member : {"project_id", "worker_id"})
            if (auto it = row.find(member); it != row.end() && it->is_string())
                touch(it->get<std::string>());
    });
    std::unordered_map<std::string, qint64> ids;
    std::vector<std::string> found;
    for (size_t start = 0; start < touched.size(); start += kUidsPerStatement) {
        const size_t end = std::min(touched.size(), start + size_t(kUidsPerStatement));
        QVariantList args;
        QString marks;
        for (size_t i = start; i < end; ++i) {
            args << QString::fromStdString(touched[i]);
            marks += i == start ? QStringLiteral("?") : QStringLiteral(",?");
        }
        for (const auto& row :
             c.query(QStringLiteral("SELECT k.uid,k.local_id FROM dx_keys k WHERE k.uid IN (") + marks + ')', args)) {
            const std::string uid = row.at(0).toString().toStdString();
            ids[uid] = row.at(1).toLongLong();
            found.push_back(uid);
        }
    }
    if (!found.empty() && currentRows(c, found, false).size() != found.size())
        throw base::FormatError(kOutsideScopeText);

    std::unordered_map<QString, qint64> sequences;
    for (const auto& row : c.query(QStringLiteral("SELECT * FROM sqlite_sequence")))
        sequences[row.at(0).toString()] = row.at(1).toLongLong();

    c.execute(QStringLiteral("UPDATE dx_link SET applying=1"));
    runBatch(c, [&](Batch& batch) {
        for (const auto& kind : db::kKinds) {
            const QString table = QString::fromLatin1(kind.table);
            const auto& columns = kindColumns(kind.letter);
            QStringList names;
            for (const auto& column : columns)
                names << QString::fromStdString(column);
            // The statements of this kind, made once for all its rows.
            const QString update = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                                   names.join(QStringLiteral("=?,")) + QStringLiteral("=? WHERE id=?");
            const QString insert = QStringLiteral("INSERT INTO ") + table + QStringLiteral("(id,") + names.join(',') +
                                   QStringLiteral(") VALUES (?") + QStringLiteral(",?").repeated(int(columns.size())) +
                                   ')';
            const QString kindText(QChar::fromLatin1(kind.letter));
            patch.forEach([&](const std::string& uid, const Json& row) {
                if (uid[0] != kind.letter || row.is_null())
                    return;
                QVariantList values;
                for (const auto& column : columns) {
                    auto it = row.find(column);
                    if (it == row.end())
                        throw syncDataError();
                    if (column == "project_id" || column == "worker_id") {
                        auto id = it->is_string() ? ids.find(it->get<std::string>()) : ids.end();
                        if (id == ids.end())
                            throw syncDataError();
                        values << id->second;
                    } else {
                        values << toArgument(*it);
                    }
                }
                const QString qUid = QString::fromStdString(uid);
                if (auto id = ids.find(uid); id != ids.end()) {
                    batch.add(update, values << id->second);
                    return;
                }
                const qint64 id = ++sequences[table];
                ids[uid] = id;
                QVariantList args{id};
                args += values;
                batch.add(insert, args);
                batch.add(QStringLiteral("INSERT INTO dx_keys VALUES (?,?,?)"), {kindText, id, qUid});
                if (kind.letter == 'p')
                    batch.add(QStringLiteral("INSERT OR IGNORE INTO dx_scope VALUES(?)"), {qUid});
            });
        }
        for (auto kind = db::kKinds.rbegin(); kind != db::kKinds.rend(); ++kind) {
            const QString table = QString::fromLatin1(kind->table);
            const QString remove = QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE id=?");
            patch.forEach([&](const std::string& uid, const Json& row) {
                if (uid[0] != kind->letter || !row.is_null())
                    return;
                auto id = ids.find(uid);
                batch.add(remove, {id == ids.end() ? QVariant() : QVariant(id->second)});
                if (kind->letter == 'p')
                    batch.add(QStringLiteral("DELETE FROM dx_scope WHERE uid=?"), {QString::fromStdString(uid)});
            });
        }
    });
    c.execute(QStringLiteral("UPDATE dx_link SET applying=0"));
    if (!c.query(QStringLiteral("PRAGMA foreign_key_check")).empty())
        throw syncDataError();
    patch.forEach([&](const std::string& uid, const Json&) {
        if (kindPosition(uid[0]) >= 0)
            c.markChanged(kindTable(uid[0]));
    });
}

void recordBase(db::Connection& c, qint64 revision, const RowMap& agreed, const std::vector<std::string>& settled,
                bool awaiting, const RowMap& requeue) {
    c.transaction([&] {
        const auto texts = encodePayloads(agreed);
        std::unordered_map<std::string, const std::string*> textOf;
        for (const auto& [uid, text] : texts)
            textOf.emplace(uid, &text);
        runBatch(c, [&](Batch& batch) {
            agreed.forEach([&](const std::string& uid, const Json& row) {
                const QString qUid = QString::fromStdString(uid);
                if (row.is_null()) {
                    batch.add(QStringLiteral("DELETE FROM dx_base WHERE uid=?"), {qUid});
                    return;
                }
                batch.add(QStringLiteral("INSERT OR REPLACE INTO dx_base(uid,kind,site_uid,payload) VALUES(?,?,?,?)"),
                          {qUid, qUid.left(1), QString::fromStdString(siteOfRow(uid, row).value_or(uid)),
                           QString::fromStdString(*textOf.at(uid))});
            });
        });
        std::vector<std::string> drop;
        for (const auto& uid : settled)
            if (!requeue.contains(uid))
                drop.push_back(uid);
        dropQueued(c, drop);
        runBatch(c, [&](Batch& batch) {
            requeue.forEach([&](const std::string& uid, const Json& row) {
                std::optional<std::string> site;
                if (row.is_object())
                    if (auto it = row.find("project_id"); it != row.end() && it->is_string())
                        site = it->get<std::string>();
                if (!site)
                    if (const Json* a = agreed.find(uid); a && a->is_object())
                        if (auto it = a->find("project_id"); it != a->end() && it->is_string())
                            site = it->get<std::string>();
                if (!site && !uid.empty() && uid[0] == 'p')
                    site = uid;
                if (!site)
                    return;
                const QString qSite = QString::fromStdString(*site);
                batch.add(QStringLiteral("INSERT OR IGNORE INTO dx_scope VALUES(?)"), {qSite});
                batch.add(QStringLiteral("INSERT OR REPLACE INTO dx_queue(uid,site_uid,phase) VALUES(?,?,?)"),
                          {QString::fromStdString(uid), qSite, db::phaseOf(kindPosition(uid[0]), row.is_null())});
            });
        });
        c.execute(QStringLiteral("UPDATE dx_link SET revision=?,awaiting_ack=?"), {revision, awaiting ? 1 : 0});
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
    if ((!conflicts.empty() || more) && choices.is_object() && !choices.empty())
        writeBuffer(c, QStringLiteral("choices"), choices);
    else
        writeBuffer(c, QStringLiteral("choices"), std::nullopt);
}

std::vector<std::string> deletionSites(const RowMap& base, const RowMap& a, const RowMap& b) {
    std::vector<std::string> out;
    for (const RowMap* changes : {&a, &b})
        changes->forEach([&](const std::string& uid, const Json& value) {
            if (!value.is_null() || uid.empty() || (uid[0] != 'p' && uid[0] != 'w'))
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

Json exchange(db::Connection& c, const Json& request, const SyncStatus& status, const StepContext& context) {
    if (!request.is_object())
        throw syncDataError();
    const qint64 n = status.revision;
    const qint64 r = integerMember(request, "revision");
    if (r == n - 1 && status.awaitingAck) {
        emptyPartsStore(c, context.pair);
        Json stored = readStoredReply(c);
        if (!stored.contains("revision") || stored["revision"] != n)
            throw syncDataError();
        if (!stored.contains("chunkIndex"))
            stored["chunkIndex"] = n;
        stored["more"] = true;
        return stored;
    }
    if (r != n || integerMember(request, "chunkIndex") != n + 1)
        throw syncDataError();
    const RowMap delta = RowMap::fromJson(request.contains("delta") ? request["delta"] : Json());
    const auto sites = textArray(request, "sites");
    const auto remaining = textArray(request, "remaining");
    const auto skip = textArray(request, "skip");
    const Json requestChoices = request.contains("choices") ? request["choices"] : Json();
    if (!requestChoices.is_object())
        throw syncDataError();

    std::vector<QueuedSite> local;
    for (auto& site : queuedSites(c))
        if (!listed(skip, site.uid))
            local.push_back(std::move(site));

    if (local.empty() && delta.empty() && status.conflicts.empty()) {
        emptyPartsStore(c, context.pair);
        if (status.awaitingAck || successIsOld(status, context.nowMs()))
            recordSuccess(c, context.nowMs());
        return Json{{"revision", r}, {"idle", true}, {"more", !remaining.empty()}};
    }

    std::vector<QString> matched;
    std::optional<QString> firstMatched;
    for (const QString& t : sites) {
        std::optional<QString> counterpart;
        for (const auto& site : local)
            if (site.uid == t)
                counterpart = t;
        if (!counterpart) {
            const Json* row = delta.find(t.toStdString());
            if (row && row->is_object() && row->contains("name") && (*row)["name"].is_string()) {
                const QString name = base::foldForSearch(toQString((*row)["name"]));
                for (const auto& site : local)
                    if (site.name && base::foldForSearch(*site.name) == name) {
                        counterpart = site.uid;
                        break;
                    }
            }
        }
        if (!counterpart)
            continue;
        if (listed(remaining, t))
            return focusReply(r, t);
        if (!listed(matched, *counterpart))
            matched.push_back(*counterpart);
        if (!firstMatched)
            firstMatched = t;
    }

    ExportResult own = exportChanges(c, matched, sites.size() < 2 ? std::nullopt : std::optional<int>(500));
    if (!own.deferredSites.empty())
        return focusReply(r, *firstMatched);
    emptyPartsStore(c, context.pair);

    std::vector<QString> others;
    for (const auto& site : local)
        if (!listed(matched, site.uid))
            others.push_back(site.uid);
    int limit = 500 - int(delta.size()) - int(own.rows.size());
    if (!remaining.empty() || limit < 0)
        limit = 0;
    const ExportResult rest = exportChanges(c, others, limit);
    rest.rows.forEach([&](const std::string& k, const Json& v) { own.rows.set(k, v); });

    const Json mergedChoices = mergeChoices(status.choices, requestChoices);
    std::vector<std::string> disputed;
    for (const auto& [id, value] : status.choices.items())
        if (!mergedChoices.contains(id))
            disputed.push_back(id);

    RowMap base = baseRowsFor(c, delta, own.rows);
    std::vector<QString> deleting;
    for (const auto& site : deletionSites(base, delta, own.rows))
        if (listed(matched, QString::fromStdString(site)))
            deleting.push_back(QString::fromStdString(site));
    if (deleting.size() > 1)
        return focusReply(r, deleting.front());
    if (deleting.size() == 1)
        baseRowsOfSite(c, deleting.front()).forEach([&](const std::string& k, const Json& v) { base.set(k, v); });

    MergeResult merge = mergeChanges(base, delta, own.rows, mergedChoices);

    std::vector<ConflictItem> conflicts;
    if (!skip.empty())
        conflicts = status.conflicts;
    conflicts.insert(conflicts.end(), merge.conflicts.begin(), merge.conflicts.end());
    std::vector<std::string> held;
    for (const auto& s : skip)
        held.push_back(s.toStdString());
    held.insert(held.end(), merge.held.begin(), merge.held.end());
    const std::unordered_set<std::string> heldSet(held.begin(), held.end());
    bool more = false;
    for (const auto& s : remaining)
        more = more || !heldSet.count(s.toStdString());
    for (const auto& s : rest.deferredSites)
        more = more || !heldSet.count(s.toStdString());
    const bool changes = !merge.agreed.empty() || !merge.localPatch.empty() || !merge.phonePatch.empty();

    Json reply = Json::object();
    reply["revision"] = changes ? n + 1 : n;
    reply["chunkIndex"] = changes ? n + 1 : n;
    reply["more"] = more;
    Json conflictList = Json::array();
    for (const auto& item : conflicts)
        conflictList.push_back(item.toJson());
    reply["conflicts"] = std::move(conflictList);
    reply["choices"] = !conflicts.empty() || more ? mergedChoices : Json::object();
    if (!disputed.empty())
        reply["disputed"] = uidArray(disputed);
    reply["held"] = uidArray(held);
    if (changes) {
        reply["agreed"] = merge.agreed.toJson();
        if (!merge.phonePatch.empty())
            reply["received"] = merge.received.toJson();
    }

    applyPatch(c, merge.localPatch);
    storeConflicts(c, conflicts, mergedChoices, more);
    if (changes) {
        recordBase(c, n + 1, merge.agreed, merge.settled, true, RowMap());
        storeReply(c, reply);
    } else if (status.awaitingAck || conflicts.empty()) {
        recordSuccess(c, context.nowMs());
    }
    return reply;
}

void acknowledge(db::Connection& c, const Json& revision, const Json& chunkIndex, const SyncStatus& status,
                 const StepContext& context) {
    if (!revision.is_number_integer() || !chunkIndex.is_number_integer() || revision != chunkIndex)
        throw syncDataError();
    if (status.revision == revision.get<qint64>() && status.awaitingAck)
        recordSuccess(c, context.nowMs());
}

} // namespace dx::sync
