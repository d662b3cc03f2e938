#pragma once
// The dx_ tables that the LAN sync keeps in the database file, and the
// change-capture triggers that queue every local insert, update and delete
// of the four core tables. Every operation runs its statements on the
// connection of the transaction that the caller holds.
#include <QString>

#include <array>

namespace dx::db {
class Connection;
}

namespace dx::db {

// The four kinds in their fixed order; the position is used by the phase rule.
struct Kind {
    char letter;
    const char* table;
};
inline constexpr std::array<Kind, 4> kKinds{
    {{'p', "projects"}, {'w', "workers"}, {'d', "attendance_logs"}, {'a', "adjustments"}}};

// Phase of a change: an insert or update takes the kind's position, a delete 7 minus it.
constexpr int phaseOf(int kindPosition, bool deleted) { return deleted ? 7 - kindPosition : kindPosition; }

void createSyncSchema(db::Connection& c);
void createExchangeTables(db::Connection& c);
void installChangeCapture(db::Connection& c, bool backfill);
QString queueStatement(const Kind& kind, const QString& alias);
// The statements that queue every record of the shared sites; with the extra
// condition only records without a base or pending in dx_old_queue.
QString queueSeedingStatement(int kindPosition, bool withExtraCondition);
void seedQueue(db::Connection& c, bool withExtraCondition);
void migrateSyncFromVersion2(db::Connection& c);

} // namespace dx::db
