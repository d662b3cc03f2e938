#include "sync/phone_steps.h"

#include "sync/sync_merge.h"
#include "db/sync_schema.h"

#include <unordered_set>

namespace dx::sync {

namespace {

Json textArray(const std::vector<QString>& items) {
    Json out = Json::array();
    for (const auto& s : items)
        out.push_back(s.toStdString());
    return out;
}

std::vector<ConflictItem> conflictsOf(const Json& body) {
    std::vector<ConflictItem> out;
    auto it = body.find("conflicts");
    if (it == body.end())
        return out;
    if (!it->is_array())
        throw syncDataError();
    for (const auto& item : *it)
        out.push_back(ConflictItem::fromJson(item));
    return out;
}

// The phone's choices updated by the reply's, without the disputed ids.
Json replyChoices(const SyncStatus& status, const Json& body) {
    Json merged = mergeChoices(status.choices, body.contains("choices") ? body["choices"] : Json::object());
    if (auto it = body.find("disputed"); it != body.end()) {
        if (!it->is_array())
            throw syncDataError();
        for (const auto& id : *it) {
            if (!id.is_string())
                throw syncDataError();
            merged.erase(id.get<std::string>());
        }
    }
    return merged;
}

bool moreOf(const Json& body) {
    auto it = body.find("more");
    return it != body.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

Json buildRequest(db::Connection& c, const SyncStatus& status, const std::optional<QString>& focus,
                  const std::set<QString>& held) {
    std::vector<QString> sites;
    for (const auto& site : queuedSites(c))
        if (!held.count(site.uid))
            sites.push_back(site.uid);
    const bool focused = focus && std::find(sites.begin(), sites.end(), *focus) != sites.end();
    ExportResult result = focused ? exportChanges(c, {*focus}, std::nullopt) : exportChanges(c, sites, kRowsPerExchange);
    std::vector<QString> remaining = result.deferredSites;
    if (focused)
        for (const auto& site : sites)
            if (site != *focus && std::find(remaining.begin(), remaining.end(), site) == remaining.end())
                remaining.push_back(site);
    Json request = Json::object();
    request["revision"] = status.revision;
    request["chunkIndex"] = status.revision + 1;
    request["delta"] = result.rows.toJson();
    request["sites"] = textArray(result.coveredSites);
    request["remaining"] = textArray(remaining);
    request["skip"] = textArray(std::vector<QString>(held.begin(), held.end()));
    request["choices"] = status.choices;
    return request;
}

std::optional<qint64> applyReply(db::Connection& c, const SyncStatus& status, const Json& body,
                                 const StepContext& context) {
    if (!body.is_object())
        throw syncDataError();
    emptyPartsStore(c, context.pair);
    const qint64 r = integerMember(body, "revision");
    const qint64 now = context.nowMs();
    if (r == status.revision) {
        const bool idle = body.contains("idle") && body["idle"] == true;
        if (!idle)
            storeConflicts(c, conflictsOf(body), replyChoices(status, body), moreOf(body));
        if (successIsOld(status, now) && status.pending == 0 && status.conflicts.empty())
            recordSuccess(c, now);
        return std::nullopt;
    }
    if (r != status.revision + 1 || integerMember(body, "chunkIndex") != r)
        throw syncDataError();
    const RowMap agreed = RowMap::fromJson(body.contains("agreed") ? body["agreed"] : Json());
    const bool hasReceived = body.contains("received");
    const RowMap received = hasReceived ? RowMap::fromJson(body["received"]) : agreed;
    const std::vector<ConflictItem> replyConflicts = conflictsOf(body);
    const Json choices = replyChoices(status, body);

    RowMap base = baseRowsFor(c, agreed, received);
    std::vector<std::string> uids;
    std::unordered_set<std::string> seen;
    auto addUid = [&](const std::string& uid, const Json&) {
        if (seen.insert(uid).second)
            uids.push_back(uid);
    };
    agreed.forEach(addUid);
    received.forEach(addUid);
    base.forEach(addUid);
    RowMap local = currentRows(c, uids, false);

    std::vector<std::string> affected;
    auto affect = [&](const std::string& site) {
        if (std::find(affected.begin(), affected.end(), site) == affected.end())
            affected.push_back(site);
    };
    for (const RowMap* changes : {&agreed, &received})
        changes->forEach([&](const std::string& uid, const Json& value) {
            if (value.is_null() && isSiteOrWorker(uid))
                if (const Json* row = base.find(uid))
                    affect(siteOfRow(uid, *row).value_or(uid));
        });
    base.forEach([&](const std::string& uid, const Json& row) {
        if (isSiteOrWorker(uid) && !local.contains(uid))
            affect(siteOfRow(uid, row).value_or(uid));
    });
    if (hasReceived) {
        for (const auto& site : affected) {
            const QString qSite = QString::fromStdString(site);
            baseRowsOfSite(c, qSite).forEach([&](const std::string& k, const Json& v) { base.set(k, v); });
            for (const auto& kind : db::kKinds)
                siteRows(c, kind.letter, qSite).forEach([&](const std::string& k, const Json& v) { local.set(k, v); });
        }
    }

    const RowMap newBase = applyRows(base, agreed);
    RowMap patch, changes;
    std::vector<ConflictItem> conflicts;
    if (!hasReceived) {
        const RowMap difference = rowDifference(newBase, local);
        difference.forEach([&](const std::string& uid, const Json& v) {
            if (agreed.contains(uid))
                changes.set(uid, v);
        });
    } else {
        const RowMap remote = applyRows(base, received);
        std::unordered_set<std::string> held;
        if (auto it = body.find("held"); it != body.end()) {
            if (!it->is_array())
                throw syncDataError();
            for (const auto& s : *it)
                if (s.is_string())
                    held.insert(s.get<std::string>());
        }
        auto isHeld = [&](const std::string& uid, const Json& row) {
            auto site = siteOfRow(uid, row);
            return site && held.count(*site);
        };
        RowMap target;
        newBase.forEach([&](const std::string& uid, const Json& row) {
            if (!isHeld(uid, row))
                target.set(uid, row);
        });
        remote.forEach([&](const std::string& uid, const Json& row) {
            if (isHeld(uid, row))
                target.set(uid, row);
        });
        Detection found = detectConflicts(remote, local, target, status.choices);
        conflicts = std::move(found.conflicts);
        if (conflicts.empty()) {
            validateState(found.merged);
            patch = rowDifference(local, found.merged);
            changes = rowDifference(newBase, found.merged);
        }
    }
    if (!conflicts.empty()) {
        storeConflicts(c, conflicts, status.choices, moreOf(body));
        return std::nullopt;
    }
    applyPatch(c, patch);
    std::vector<std::string> settled;
    agreed.forEach([&](const std::string& uid, const Json&) { settled.push_back(uid); });
    received.forEach([&](const std::string& uid, const Json&) { settled.push_back(uid); });
    recordBase(c, r, agreed, settled, false, changes);
    storeConflicts(c, replyConflicts, choices, moreOf(body));
    recordSuccess(c, now);
    return r;
}

} // namespace dx::sync
