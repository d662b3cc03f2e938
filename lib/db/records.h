#pragma once
// Row records (one immutable value per row of a core table) and the
// partial-values records used for inserts and updates, with the checks made
// before anything is written.
#include "db/sqlite.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <vector>

namespace dx::db {

using Json = nlohmann::ordered_json;

// A write refused by the record checks, before any SQL ran.
class RecordCheckError : public std::runtime_error {
public:
    explicit RecordCheckError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

enum class ColumnType { Integer, Real, Text, Bool, DateTime };

struct ColumnInfo {
    const char* column; // SQL name
    const char* field;  // field and JSON name
    ColumnType type;
    bool nullable;
    bool requiredOnInsert;
    int minLength = -1; // UTF-16 code units, untrimmed; -1: no bound
    int maxLength = -1;
};

struct TableInfo {
    const char* table;
    const char* companion; // name of its partial-values text form
    std::vector<ColumnInfo> columns;
};

const TableInfo& projectsTable();
const TableInfo& workersTable();
const TableInfo& attendanceTable();
const TableInfo& adjustmentsTable();

// One slot per column: absent, or given with a value (a null QVariant is none).
class RowValues {
public:
    explicit RowValues(const TableInfo& table);
    const TableInfo& table() const { return *table_; }
    void set(const char* field, QVariant value);
    void unset(const char* field);
    bool isGiven(const char* field) const;
    QVariant value(const char* field) const;
    bool anyGiven() const;
    // "ProjectsCompanion(id: Value.absent(), name: Value(…), …)"
    QString text() const;
    // Throws RecordCheckError with every failing field, in column order.
    void check(bool insert) const;

    // The given columns and their values, ready to bind.
    std::vector<std::pair<QString, QVariant>> givenColumns() const;

private:
    int indexOf(const char* field) const;
    const TableInfo* table_;
    std::vector<std::optional<QVariant>> slots_;
};

#define DX_SLOT(setter, field)                                                                                         \
    auto& setter(QVariant v) {                                                                                         \
        set(field, std::move(v));                                                                                      \
        return *this;                                                                                                  \
    }

struct SiteValues : RowValues {
    SiteValues() : RowValues(projectsTable()) {}
    DX_SLOT(name, "name")
    DX_SLOT(location, "location")
    DX_SLOT(morningWeight, "morningWeight")
    DX_SLOT(afternoonWeight, "afternoonWeight")
    DX_SLOT(eveningWeight, "eveningWeight")
    DX_SLOT(eveningMultiplier, "eveningMultiplier")
    DX_SLOT(status, "status")
};

struct WorkerValues : RowValues {
    WorkerValues() : RowValues(workersTable()) {}
    DX_SLOT(projectId, "projectId")
    DX_SLOT(fullName, "fullName")
    DX_SLOT(role, "role")
    DX_SLOT(phone, "phone")
    DX_SLOT(dailyRate, "dailyRate")
    DX_SLOT(isActive, "isActive")
};

struct AttendanceValues : RowValues {
    AttendanceValues() : RowValues(attendanceTable()) {}
    DX_SLOT(projectId, "projectId")
    DX_SLOT(workerId, "workerId")
    DX_SLOT(workDate, "workDate")
    DX_SLOT(morning, "morning")
    DX_SLOT(afternoon, "afternoon")
    DX_SLOT(evening, "evening")
    DX_SLOT(note, "note")
};

struct MoneyItemValues : RowValues {
    MoneyItemValues() : RowValues(adjustmentsTable()) {}
    DX_SLOT(projectId, "projectId")
    DX_SLOT(workerId, "workerId")
    DX_SLOT(date, "date")
    DX_SLOT(type, "type")
    DX_SLOT(amount, "amount")
    DX_SLOT(note, "note")
};
#undef DX_SLOT

// Checks the values, then inserts only the given slots; answers the new id.
qint64 insertValues(Connection& c, const RowValues& values);
// Checks the values, then updates only the given slots of the rows that
// `where` (with "?" placeholders) selects; answers the number of rows changed.
qint64 updateValues(Connection& c, const RowValues& values, const QString& where, const QVariantList& args);

struct SiteRecord {
    qint64 id = 0;
    QString name;
    std::optional<QString> location;
    double morningWeight = 0.5, afternoonWeight = 0.5, eveningWeight = 0.5, eveningMultiplier = 1.5;
    QString status;
    QDateTime createdAt;

    static SiteRecord fromRow(const Row& row, const QString& prefix = {});
    bool operator==(const SiteRecord& o) const;
    QString toString() const;
    Json toJson() const;
    SiteValues toValues() const;
};

struct WorkerRecord {
    qint64 id = 0;
    qint64 projectId = 0;
    QString fullName;
    QString role;
    std::optional<QString> phone;
    double dailyRate = 0;
    bool isActive = true;

    static WorkerRecord fromRow(const Row& row, const QString& prefix = {});
    bool operator==(const WorkerRecord& o) const = default;
    QString toString() const;
    Json toJson() const;
    WorkerValues toValues() const;
};

struct AttendanceRecord {
    qint64 id = 0;
    qint64 projectId = 0;
    qint64 workerId = 0;
    QString workDate;
    bool morning = false, afternoon = false, evening = false;
    std::optional<QString> note;

    static AttendanceRecord fromRow(const Row& row, const QString& prefix = {});
    bool operator==(const AttendanceRecord& o) const = default;
    QString toString() const;
    Json toJson() const;
    AttendanceValues toValues() const;
};

struct MoneyItem {
    qint64 id = 0;
    qint64 projectId = 0;
    qint64 workerId = 0;
    QString date;
    QString type; // "ADVANCE" or "BONUS"
    double amount = 0;
    std::optional<QString> note;

    static MoneyItem fromRow(const Row& row, const QString& prefix = {});
    bool operator==(const MoneyItem& o) const = default;
    QString toString() const;
    Json toJson() const;
    MoneyItemValues toValues() const;
};

template <class R>
std::vector<R> recordsFrom(const Rows& rows, const QString& prefix = {}) {
    std::vector<R> out;
    out.reserve(rows.size());
    for (const auto& row : rows)
        out.push_back(R::fromRow(row, prefix));
    return out;
}

} // namespace dx::db
