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

// Indexes that let frequent reads be answered from an index alone, made on a
// file that lacks them. Not core schema items: like the sync's own indexes on
// core tables they are named dx_; copies hold the tables only, and an older
// program reads a file that has them unchanged.
// - dx_month: the dashboard's month totals (every column the query reads, in
//   the order it looks them up);
// - dx_keys_uid: a sync step's records by their uids. Without it SQLite reads
//   the records of a list of uids by walking every key of their kind (the
//   primary key starts with the kind), so that a step cost more the larger the
//   file.
void ensureLookupIndexes(Connection& c);

} // namespace dx::db
