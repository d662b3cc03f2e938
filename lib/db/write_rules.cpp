/*
 * Deletes rows and checks that a write hit its one record; the throw is meant to happen inside the
 * caller's transaction, which then rolls back.
 */
#include "db/write_rules.h"

#include "base/errors.h"

namespace dx::db {

void requireExactlyOneRow(qint64 changed) {
    if (changed != 1)
        throw base::StateError(QStringLiteral("Bản ghi không còn tồn tại trong dự án này."));
}

qint64 deleteRows(Connection& c, const QString& table, const QString& condition, const QVariantList& args) {
    // A table name cannot be bound to "?", so it is quoted into the text.
    const qint64 n =
        c.execute(QStringLiteral("DELETE FROM \"") + table + QStringLiteral("\" WHERE ") + condition, args);
    if (n > 0)
        c.markChanged(table);
    return n;
}

QFuture<qint64> deleteRows(Database& db, const QString& table, const QString& condition, const QVariantList& args) {
    return db.run([table, condition, args](Connection& c) { return deleteRows(c, table, condition, args); });
}

} // namespace dx::db
