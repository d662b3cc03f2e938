/*
 * Turns the phone's queue into a request and the computer's reply into database writes. A reply is
 * first sorted by its revision: the phone's own revision brings only conflicts, choices and
 * perhaps a success mark, while the next one moves the base forward. For the latter, base and
 * local rows are loaded into row maps, the effect is worked out in memory, and the records are
 * patched only if no conflict turned up. Malformed replies end in the sync data error.
 */
#include "sync/phone_steps.h"

#include "db/sync_schema.h"
#include "sync/sync_merge.h"

#include <unordered_set>

namespace dx::sync {

namespace {

Json textArray(const std::vector<QString>& items) {
    Json out = Json::array();
    for (const auto& s : items)
        out.push_back(s.toStdString());
    return out;
}

// A missing member means no conflicts, while one that is not an array is the sync data error.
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
    // Disputed ids are erased after the merge, so they disappear whether the choice came from the
    // phone's status or from the reply.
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

// Lenient, unlike the readers above: a missing or non-boolean member counts as false.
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
    // The focus counts only if it is queued and not held; otherwise the request falls back to the
    // row-limited export of the sites.
    const bool focused = focus && std::find(sites.begin(), sites.end(), *focus) != sites.end();
    ExportResult result =
        focused ? exportChanges(c, {*focus}, std::nullopt) : exportChanges(c, sites, kRowsPerExchange);
    // A focused export is given one site, so the other queued ones are added here: with A, B and C
    // queued and focus on B, A and C are listed as remaining.
    std::vector<QString> remaining = result.deferredSites;
    if (focused)
        for (const auto& site : sites)
            if (site != *focus && std::find(remaining.begin(), remaining.end(), site) == remaining.end())
                remaining.push_back(site);
    Json request = Json::object();
    request["revision"] = status.revision;
    // applyReply takes new data only under this same number: at revision 7 the request carries 8,
    // and the reply must name 8 as both revision and chunkIndex.
    request["chunkIndex"] = status.revision + 1;
    request["delta"] = result.rows.toJson();
    request["sites"] = textArray(result.coveredSites);
    request["remaining"] = textArray(remaining);
    request["skip"] = textArray(std::vector<QString>(held.begin(), held.end()));
    request["choices"] = status.choices;
    return request;
}

namespace {

// A reply at the phone's own revision: its conflicts and choices, and the
// success when it is old and nothing waits.
void applySameRevisionReply(db::Connection& c, const SyncStatus& status, const Json& body, qint64 nowMs) {
    const bool idle = body.contains("idle") && body["idle"] == true;
    // An idle reply leaves the stored conflicts and choices as they are.
    if (!idle)
        storeConflicts(c, conflictsOf(body), replyChoices(status, body), moreOf(body));
    // The age test keeps repeated quiet replies from writing a new success each time.
    if (successIsOld(status, nowMs) && status.pending == 0 && status.conflicts.empty())
        recordSuccess(c, nowMs);
}

// The sites in which a site or worker of the base is deleted, by the reply
// or already here.
std::vector<std::string> sitesLosingRecords(const RowMap& agreed, const RowMap& received, const RowMap& base,
                                            const RowMap& local) {
    std::vector<std::string> affected;
    auto affect = [&](const std::string& site) {
        if (std::find(affected.begin(), affected.end(), site) == affected.end())
            affected.push_back(site);
    };
    // A deletion is a null and names no site, so the site is read from the base row. When that row
    // gives none, the uid itself stands for the site.
    for (const RowMap* changes : {&agreed, &received})
        changes->forEach([&](const std::string& uid, const Json& value) {
            if (value.is_null() && isSiteOrWorker(uid))
                if (const Json* row = base.find(uid))
                    affect(siteOfRow(uid, *row).value_or(uid));
        });
    // A site or worker that the base has and the local rows lack was deleted on this phone.
    base.forEach([&](const std::string& uid, const Json& row) {
        if (isSiteOrWorker(uid) && !local.contains(uid))
            affect(siteOfRow(uid, row).value_or(uid));
    });
    return affected;
}

// Adds every base and local record of the sites.
void addWholeSites(db::Connection& c, const std::vector<std::string>& sites, RowMap& base, RowMap& local) {
    // Brings in the sites' rows that the reply does not mention, so the merge sees what else
    // belongs to a site that loses a record.
    for (const auto& site : sites) {
        const QString qSite = QString::fromStdString(site);
        base.setAll(baseRowsOfSite(c, qSite));
        for (const auto& kind : db::kKinds)
            local.setAll(siteRows(c, kind.letter, qSite));
    }
}

std::unordered_set<std::string> heldSitesOf(const Json& body) {
    std::unordered_set<std::string> held;
    if (auto it = body.find("held"); it != body.end()) {
        if (!it->is_array())
            throw syncDataError();
        // Entries that are not strings are skipped rather than refused.
        for (const auto& site : *it)
            if (site.is_string())
                held.insert(site.get<std::string>());
    }
    return held;
}

// The state both machines go to: the new base, with the held sites as the
// computer has them.
RowMap targetState(const RowMap& newBase, const RowMap& remote, const std::unordered_set<std::string>& held) {
    // A row for which no site can be told counts as not held.
    auto isHeld = [&](const std::string& uid, const Json& row) {
        auto site = siteOfRow(uid, row);
        return site && held.count(*site);
    };
    // With S1 held and S2 not, the S1 rows come from the computer's state and the S2 rows from the
    // new base.
    RowMap target;
    newBase.forEachRow([&](const std::string& uid, const RowMap::Row& row) {
        if (!isHeld(uid, *row))
            target.setRow(uid, row);
    });
    remote.forEachRow([&](const std::string& uid, const RowMap::Row& row) {
        if (isHeld(uid, *row))
            target.setRow(uid, row);
    });
    return target;
}

// What taking a reply over does here: the patch to the local records, the
// changes to queue again, or the conflicts that stop it.
struct ReplyEffect {
    RowMap patch;
    RowMap changes;
    std::vector<ConflictItem> conflicts;
};

// Without "received": the local changes of the agreed records stay queued.
ReplyEffect keepLocalChanges(const RowMap& newBase, const RowMap& local, const RowMap& agreed) {
    ReplyEffect effect;
    // If the computer agreed to value 1 and the phone has since changed the row to 2, the
    // difference holds 2 and stays queued; a row still at 1 drops out. The patch stays empty, so
    // local records are not touched.
    rowDifference(newBase, local).forEachRow([&](const std::string& uid, const RowMap::Row& v) {
        if (agreed.contains(uid))
            effect.changes.setRow(uid, v);
    });
    return effect;
}

// With "received": the local records merged with what the computer received.
ReplyEffect mergeWithReceived(const RowMap& base, const RowMap& newBase, const RowMap& local, const RowMap& received,
                              const Json& body, const SyncStatus& status) {
    // The computer's state is the old base plus what it received, which can differ from the new
    // base, built from the agreed rows.
    const RowMap remote = applyRows(base, received);
    Detection found = detectConflicts(remote, local, targetState(newBase, remote, heldSitesOf(body)), status.choices);
    ReplyEffect effect;
    effect.conflicts = std::move(found.conflicts);
    if (effect.conflicts.empty()) {
        validateState(found.merged);
        // The two differences serve different ends: the patch brings local records to the merged
        // state, the changes are what the new base still lacks. With new base 2, local 3 and
        // merged 3, the patch is empty and 3 is queued.
        effect.patch = rowDifference(local, found.merged);
        effect.changes = rowDifference(newBase, found.merged);
    }
    return effect;
}

} // namespace

std::optional<qint64> applyReply(db::Connection& c, const SyncStatus& status, const Json& body,
                                 const StepContext& context) {
    if (!body.is_object())
        throw syncDataError();
    emptyPartsStore(c, context.pair);
    const qint64 revision = integerMember(body, "revision");
    const qint64 now = context.nowMs();
    if (revision == status.revision) {
        applySameRevisionReply(c, status, body, now);
        return std::nullopt;
    }
    // Revisions advance one at a time: at 7, only 8 is taken, and 6 or 9 is refused.
    if (revision != status.revision + 1 || integerMember(body, "chunkIndex") != revision)
        throw syncDataError();
    const RowMap agreed = RowMap::fromJson(memberOrNull(body, "agreed"));
    const bool hasReceived = body.contains("received");
    // Without the member, the agreed rows stand in, so the loads below cover the same uids;
    // hasReceived still decides which way the effect is worked out.
    const RowMap received = hasReceived ? RowMap::fromJson(body["received"]) : agreed;
    // Conflicts and choices are parsed before the records are patched, so a malformed member
    // throws ahead of those writes.
    const std::vector<ConflictItem> replyConflicts = conflictsOf(body);
    const Json choices = replyChoices(status, body);

    RowMap base = baseRowsFor(c, agreed, received);
    RowMap local = currentRows(c, uidsOf({&agreed, &received, &base}), false);
    const std::vector<std::string> affected = sitesLosingRecords(agreed, received, base, local);
    if (hasReceived)
        addWholeSites(c, affected, base, local);

    const RowMap newBase = applyRows(base, agreed);
    const ReplyEffect effect = hasReceived ? mergeWithReceived(base, newBase, local, received, body, status)
                                           : keepLocalChanges(newBase, local, agreed);
    // A conflict found here stops the takeover: records, base and revision stay put, the phone's
    // own choices are stored instead of the reply's, and the empty result means nothing is
    // acknowledged.
    if (!effect.conflicts.empty()) {
        storeConflicts(c, effect.conflicts, status.choices, moreOf(body));
        return std::nullopt;
    }
    applyPatch(c, effect.patch);
    // The base moves by the agreed rows alone; local differences from it go along as changes to
    // queue again.
    recordBase(c, revision, agreed, uidsOf({&agreed, &received}), false, effect.changes);
    storeConflicts(c, replyConflicts, choices, moreOf(body));
    recordSuccess(c, now);
    return revision;
}

} // namespace dx::sync
