#pragma once
// Rules shared by every write of one record and every deletion.
#include "db/database.h"

namespace dx::db {

// Passes when exactly one row changed; otherwise the record is gone (or was
// never of this site): base::StateError "Bản ghi không còn tồn tại trong dự án này.".
void requireExactlyOneRow(qint64 changed);

// Deletes the rows of `table` that `condition` selects (its values bound to
// "?"), answers how many went, and makes the table's watched queries re-run
// when any did. `table` is a name the code itself holds, never user input.
QFuture<qint64> deleteRows(Database& db, const QString& table, const QString& condition, const QVariantList& args);
qint64 deleteRows(Connection& c, const QString& table, const QString& condition, const QVariantList& args);

} // namespace dx::db
