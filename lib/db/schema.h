#pragma once
// The four core tables and their three indexes. The CREATE texts are stored
// by SQLite verbatim and compared when a backup copy is checked, so they are
// fixed literals, never assembled at run time.
#include <QString>
#include <QStringList>

#include <array>

namespace dx::db {

class Connection;

struct SchemaItem {
    enum class Kind { Table, Index, Other };
    Kind kind;
    const char* name;
    const char* sql;
};

// In schema-list order: projects, workers, attendance_logs, adjustments,
// workers_project, attendance_period, adjustments_period.
const std::array<SchemaItem, 7>& coreSchema();

// The four core tables, in schema-list order.
const QStringList& coreTables();

// Creates every core schema item in order; an item of another kind is
// refused with an base::ArgumentError "Unknown entity type: " + the item.
void createCoreSchema(Connection& c);
void createSchemaItems(Connection& c, const SchemaItem* begin, const SchemaItem* end);

// The index that answers the dashboard's month totals from the index alone
// (every column the query reads, in the order it looks them up), made on a
// file that lacks it. Not one of the core schema items: like the sync's own
// indexes on core tables it is named dx_; copies hold the tables only, and an
// older program reads a file that has it unchanged.
inline constexpr const char* kMonthIndexName = "dx_month";
void ensureMonthIndex(Connection& c);

} // namespace dx::db
