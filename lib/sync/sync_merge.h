#pragma once
// The merge of the two machines' changes against their agreed base, the
// conflicts it finds, the checks every merged record must pass, and the texts
// that describe a conflict's two sides. Pure computations on copies of row
// maps: nothing here touches a database, so any thread may run them.
//
// "phone" / "android" always mean the phone's data, "pc" / "windows" the
// computer's, on both machines.
#include "sync/row_map.h"
#include "sync/sync_store.h"

#include <QString>

#include <string>
#include <vector>

namespace dx::sync {

struct MergeResult {
    std::vector<std::string> settled; // local changes whose sites merged without conflict
    RowMap agreed;                    // old base -> new agreed base
    std::vector<ConflictItem> conflicts;
    std::vector<std::string> held; // sites kept out because of open conflicts
    RowMap localPatch;             // brings this machine's records to the merged state
    RowMap phonePatch;             // brings the phone's records to the merged state
    RowMap received;               // the phone's changes of the sites not held
};

struct Detection {
    RowMap merged;
    std::vector<ConflictItem> conflicts;
    std::vector<std::string> held;
};

MergeResult mergeChanges(const RowMap& base, const RowMap& phoneChanges, const RowMap& computerChanges,
                         const Json& choices);
// The base with the changes applied, each row projected onto its kind's
// columns (a row with other members is the sync data error); the state is
// not checked.
RowMap applyRows(const RowMap& base, const RowMap& changes);
// The base with the changes applied; every change and the resulting state are checked.
RowMap applyChanges(const RowMap& base, const RowMap& changes);
// Raises the sync data error on the first record that breaks a rule.
void validateState(const RowMap& state);
Detection detectConflicts(const RowMap& base, const RowMap& phone, const RowMap& computer, const Json& choices);
// Merges one site; its Conflict items are added to conflicts.
RowMap mergeSite(const std::string& site, const RowMap& base, const RowMap& phone, const RowMap& computer,
                 const Json& choices, std::vector<ConflictItem>& conflicts);
// This machine's choices updated by the other machine's; an id on which the
// two disagree is dropped.
Json mergeChoices(const Json& mine, const Json& theirs);

// Texts shown in Conflict items. A null pointer is a record that is absent.
QString describeRecord(const Json* row);
QString describeValue(const std::string& column, const Json& value, const RowMap& rows);
QString describeSite(const RowMap& rows, const std::string& site);
bool sameSiteName(const QString& a, const QString& b);
QString fieldLabel(const std::string& column);
// Empty for an unknown status.
QString statusName(const QString& status);

} // namespace dx::sync
