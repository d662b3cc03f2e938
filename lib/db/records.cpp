/*
 * Moves rows of four tables between typed records, raw query rows, JSON and SQL statements. One
 * static description per table holds its column names, field names, types and limits, and
 * RowValues keeps one slot per column in that same order. For writing, a caller fills slots by
 * field name; insertValues() and updateValues() then check them, convert them to stored forms and
 * run one statement on the Connection. For reading, each record's fromRow() picks its columns out
 * of a Row, and toString(), toJson() and toValues() lead on from the record.
 */
#include "db/records.h"

#include "base/errors.h"

#include <charconv>
#include <cmath>

namespace dx::db {

namespace {

using CT = ColumnType;

// Reals in text forms read like the phone's: shortest round-trip digits, and
// whole values keep a ".0".
QString realText(double d) {
    // The bound keeps the fixed form short enough for the buffer: below 1e21 there are at most 21
    // digits and a sign, while 1e300 would need 301 digits. Example: 250000 gives "250000" and
    // then "250000.0".
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e21) {
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
        return QString::fromLatin1(buf, int(end - buf)) + QStringLiteral(".0");
    }
    // Without a format argument to_chars picks the shorter of fixed and scientific notation, so
    // 1.5 gives "1.5" and 1e21 gives "1e+21". Infinities and NaN come here too.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    return QString::fromLatin1(buf, int(end - buf));
}

// Converts to local time first, so the text of one instant depends on the machine's time zone.
QString dateTimeText(const QDateTime& t) { return t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

QString optionalText(const std::optional<QString>& s) { return s ? *s : QStringLiteral("null"); }

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Text of one slot for messages. Null is tested before the type, because the conversions below
// would turn a null into 0, 0.0 or false.
QString slotText(ColumnType type, const QVariant& v) {
    if (v.isNull())
        return QStringLiteral("null");
    switch (type) {
    case CT::Real: return realText(v.toDouble());
    case CT::Bool: return boolText(v.toBool());
    case CT::DateTime: return dateTimeText(v.toDateTime());
    case CT::Integer: return QString::number(v.toLongLong());
    case CT::Text: break;
    }
    return v.toString();
}

// Turns a slot into the form written to the database: flags become 1 or 0 and times become whole
// seconds since the epoch. The milliseconds of a time are dropped, so a time ending in .750 is
// read back ending in .000. Any null becomes an empty QVariant, whatever the column's type.
QVariant bindable(ColumnType type, const QVariant& v) {
    if (v.isNull())
        return {};
    switch (type) {
    case CT::Bool: return QVariant::fromValue<qint64>(v.toBool() ? 1 : 0);
    case CT::DateTime: return QVariant::fromValue<qint64>(v.toDateTime().toSecsSinceEpoch());
    case CT::Integer: return QVariant::fromValue<qint64>(v.toLongLong());
    case CT::Real: return v.toDouble();
    case CT::Text: return v.toString();
    }
    return v;
}

// Reads a column that must hold a value and throws on NULL, so a record is not filled with a
// made-up zero or empty text. The prefix selects one table's columns in a joined row: prefix "p"
// and column "id" look up "p.id", an empty prefix looks up "id". The error names the column
// without its prefix.
const QVariant& required(const Row& row, const QString& prefix, const char* column) {
    const QString name =
        prefix.isEmpty() ? QString::fromLatin1(column) : prefix + QLatin1Char('.') + QLatin1String(column);
    const QVariant& v = row.value(name);
    if (v.isNull())
        throw std::runtime_error(std::string("Null value in non-null column ") + column);
    return v;
}

// Looks the column up by the same naming as required(), but gives nullopt for NULL. Meant for the
// columns that the table descriptions mark nullable.
std::optional<QString> optionalString(const Row& row, const QString& prefix, const char* column) {
    const QString name =
        prefix.isEmpty() ? QString::fromLatin1(column) : prefix + QLatin1Char('.') + QLatin1String(column);
    const QVariant& v = row.value(name);
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}

Json jsonText(const QString& s) { return s.toStdString(); }
// An absent text becomes JSON null, so the key is still present in the object.
Json jsonText(const std::optional<QString>& s) { return s ? Json(s->toStdString()) : Json(nullptr); }

} // namespace

// Each entry gives the column name, the field name, the type, whether null is allowed, whether an
// insert must supply it, and optionally the shortest and longest text. The static lives until the
// program ends, which matters because RowValues keeps only a pointer to it. Here location has -1
// as its minimum, which check() takes as no lower limit, and 200 as its maximum. The weights may
// be left out of an insert, yet an explicit null is refused.
const TableInfo& projectsTable() {
    static const TableInfo t{"projects",
                             "ProjectsCompanion",
                             {{"id", "id", CT::Integer, false, false},
                              {"name", "name", CT::Text, false, true, 1, 100},
                              {"location", "location", CT::Text, true, false, -1, 200},
                              {"morning_weight", "morningWeight", CT::Real, false, false},
                              {"afternoon_weight", "afternoonWeight", CT::Real, false, false},
                              {"evening_weight", "eveningWeight", CT::Real, false, false},
                              {"evening_multiplier", "eveningMultiplier", CT::Real, false, false},
                              {"status", "status", CT::Text, false, false},
                              {"created_at", "createdAt", CT::DateTime, false, false}}};
    return t;
}

// An insert must give projectId, fullName and dailyRate; role and isActive may stay absent but not
// be null. Only full_name has its length checked.
const TableInfo& workersTable() {
    static const TableInfo t{"workers",
                             "WorkersCompanion",
                             {{"id", "id", CT::Integer, false, false},
                              {"project_id", "projectId", CT::Integer, false, true},
                              {"full_name", "fullName", CT::Text, false, true, 1, 100},
                              {"role", "role", CT::Text, false, false},
                              {"phone", "phone", CT::Text, true, false},
                              {"daily_rate", "dailyRate", CT::Real, false, true},
                              {"is_active", "isActive", CT::Bool, false, false}}};
    return t;
}

// work_date is a Text column, so the day passes through as written, without the time conversion
// that created_at gets. The three shift flags may be left out of an insert.
const TableInfo& attendanceTable() {
    static const TableInfo t{"attendance_logs",
                             "AttendanceLogsCompanion",
                             {{"id", "id", CT::Integer, false, false},
                              {"project_id", "projectId", CT::Integer, false, true},
                              {"worker_id", "workerId", CT::Integer, false, true},
                              {"work_date", "workDate", CT::Text, false, true},
                              {"morning", "morning", CT::Bool, false, false},
                              {"afternoon", "afternoon", CT::Bool, false, false},
                              {"evening", "evening", CT::Bool, false, false},
                              {"note", "note", CT::Text, true, false}}};
    return t;
}

// Everything but id and note has to be given on insert. No limits are set here for type or amount,
// so check() accepts any non-null value for them.
const TableInfo& adjustmentsTable() {
    static const TableInfo t{"adjustments",
                             "AdjustmentsCompanion",
                             {{"id", "id", CT::Integer, false, false},
                              {"project_id", "projectId", CT::Integer, false, true},
                              {"worker_id", "workerId", CT::Integer, false, true},
                              {"date", "date", CT::Text, false, true},
                              {"type", "type", CT::Text, false, true},
                              {"amount", "amount", CT::Real, false, true},
                              {"note", "note", CT::Text, true, false}}};
    return t;
}

// ---- RowValues -----------------------------------------------------------

RowValues::RowValues(const TableInfo& table) : table_(&table), slots_(table.columns.size()) {}

// Finds a slot by field name, not column name: "createdAt" matches, "created_at" throws. The index
// serves both the column list and slots_, which is why the two must keep the same order and size.
int RowValues::indexOf(const char* field) const {
    for (std::size_t i = 0; i < table_->columns.size(); ++i)
        if (qstrcmp(table_->columns[i].field, field) == 0)
            return int(i);
    throw base::ArgumentError(QStringLiteral("No field ") + QString::fromLatin1(field) + QStringLiteral(" in ") +
                              QString::fromLatin1(table_->table));
}

// A slot has three states: absent, given as null, and given with a value. Setting an empty
// QVariant makes it given, so the column is written as NULL; unset() makes it absent, so the
// column is left out of the statement.
void RowValues::set(const char* field, QVariant value) { slots_[indexOf(field)] = std::move(value); }
void RowValues::unset(const char* field) { slots_[indexOf(field)].reset(); }
bool RowValues::isGiven(const char* field) const { return slots_[indexOf(field)].has_value(); }
// Returns an empty QVariant both for an absent slot and for one given as null; isGiven() tells
// them apart.
QVariant RowValues::value(const char* field) const { return slots_[indexOf(field)].value_or(QVariant()); }

bool RowValues::anyGiven() const {
    return std::any_of(slots_.begin(), slots_.end(), [](const auto& s) { return s.has_value(); });
}

// Lists every column, absent ones included, with values as they were set and not in their stored
// form: a flag reads "true", not 1. check() puts this text into its error.
QString RowValues::text() const {
    QStringList parts;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const auto& col = table_->columns[i];
        parts << QString::fromLatin1(col.field) + QStringLiteral(": ") +
                     (slots_[i] ? QStringLiteral("Value(") + slotText(col.type, *slots_[i]) + QStringLiteral(")")
                                : QStringLiteral("Value.absent()"));
    }
    return QString::fromLatin1(table_->companion) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

// Goes through all columns before throwing, so one error lists each failing field, with at most
// one message per field. A null in a nullable column passes every branch. The insert flag matters
// only for absent slots: an update may leave out a required column, because the row already has
// it.
void RowValues::check(bool insert) const {
    QString failures;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const auto& col = table_->columns[i];
        const auto& slot = slots_[i];
        QString message;
        if (slot && slot->isNull() && !col.nullable) {
            message = QStringLiteral(
                "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.");
        } else if (slot && !slot->isNull() && col.type == CT::Text && (col.minLength >= 0 || col.maxLength >= 0)) {
            // The length counts UTF-16 units, so a character outside the basic plane, such as most
            // emoji, counts as two. With limits 1 and 100, an empty name fails the minimum and 101
            // units fail the maximum.
            const auto length = slot->toString().size();
            if (col.minLength >= 0 && length < col.minLength)
                message = QStringLiteral("Must at least be %1 characters long.").arg(col.minLength);
            else if (col.maxLength >= 0 && length > col.maxLength)
                message = QStringLiteral("Must at most be %1 characters long.").arg(col.maxLength);
        } else if (insert && !slot && col.requiredOnInsert) {
            message = QStringLiteral("This value was required, but isn't present");
        }
        if (!message.isEmpty())
            failures += QStringLiteral("• ") + QString::fromLatin1(col.field) + QStringLiteral(": ") + message +
                        QLatin1Char('\n');
    }
    if (!failures.isEmpty())
        throw RecordCheckError(QStringLiteral("Sorry, ") + text() +
                               QStringLiteral(" cannot be used for that because: \n") + failures);
}

// Gives column names with bindable values, in the order of the table description. Absent slots are
// skipped; a slot given as null stays in the list.
std::vector<std::pair<QString, QVariant>> RowValues::givenColumns() const {
    std::vector<std::pair<QString, QVariant>> out;
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i])
            out.emplace_back(QString::fromLatin1(table_->columns[i].column),
                             bindable(table_->columns[i].type, *slots_[i]));
    return out;
}

qint64 insertValues(Connection& c, const RowValues& values) {
    // Checked before any SQL is built, so a refused record leaves the database untouched.
    values.check(true);
    const auto given = values.givenColumns();
    const QString table = QLatin1Char('"') + QString::fromLatin1(values.table().table) + QLatin1Char('"');
    // SQLite does not accept an empty column list, so an insert without any given column needs the
    // DEFAULT VALUES form.
    if (given.empty()) {
        c.execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" DEFAULT VALUES"));
        return c.lastInsertRowId();
    }
    QStringList names, marks;
    QVariantList args;
    for (const auto& [column, value] : given) {
        names << QLatin1Char('"') + column + QLatin1Char('"');
        marks << QStringLiteral("?");
        args << value;
    }
    c.execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
                  QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
              args);
    // Has to be read before another insert runs on this connection, which would replace it.
    return c.lastInsertRowId();
}

// Writes only the given columns; the others keep their stored values. The condition is put into
// the SQL as it stands after WHERE, so it must not be empty, and its placeholders take their
// values from whereArgs. A given id is written like any other column.
qint64 updateValues(Connection& c, const RowValues& values, const QString& where, const QVariantList& whereArgs) {
    values.check(false);
    const auto given = values.givenColumns();
    // A SET clause cannot be empty, so with nothing given no statement runs and the count is 0.
    if (given.empty())
        return 0;
    QStringList sets;
    QVariantList args;
    for (const auto& [column, value] : given) {
        sets << QLatin1Char('"') + column + QStringLiteral("\" = ?");
        args << value;
    }
    // Placeholders are filled from left to right: the SET values come first, then those of the
    // WHERE condition. Two given columns and one condition value bind as 1, 2 and 3.
    args << whereArgs;
    return c.execute(QStringLiteral("UPDATE \"") + QString::fromLatin1(values.table().table) +
                         QStringLiteral("\" SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                         where,
                     args);
}

// ---- Site record ---------------------------------------------------------

SiteRecord SiteRecord::fromRow(const Row& row, const QString& p) {
    SiteRecord r;
    r.id = required(row, p, "id").toLongLong();
    r.name = required(row, p, "name").toString();
    r.location = optionalString(row, p, "location");
    r.morningWeight = required(row, p, "morning_weight").toDouble();
    r.afternoonWeight = required(row, p, "afternoon_weight").toDouble();
    r.eveningWeight = required(row, p, "evening_weight").toDouble();
    r.eveningMultiplier = required(row, p, "evening_multiplier").toDouble();
    r.status = required(row, p, "status").toString();
    // The column holds whole seconds, as bindable() writes them; the result is in local time.
    r.createdAt = QDateTime::fromSecsSinceEpoch(required(row, p, "created_at").toLongLong());
    return r;
}

// QDateTime's own comparison looks at the instant only, so the added timeSpec test makes a UTC and
// a local time of the same moment differ. Weights are compared exactly. A record whose createdAt
// has milliseconds differs from its copy read back from the database.
bool SiteRecord::operator==(const SiteRecord& o) const {
    return id == o.id && name == o.name && location == o.location && morningWeight == o.morningWeight &&
           afternoonWeight == o.afternoonWeight && eveningWeight == o.eveningWeight &&
           eveningMultiplier == o.eveningMultiplier && status == o.status && createdAt == o.createdAt &&
           createdAt.timeSpec() == o.createdAt.timeSpec();
}

QString SiteRecord::toString() const {
    return QStringLiteral("Project(id: %1, name: %2, location: %3, morningWeight: %4, afternoonWeight: %5, "
                          "eveningWeight: %6, eveningMultiplier: %7, status: %8, createdAt: %9)")
        .arg(QString::number(id), name, optionalText(location), realText(morningWeight), realText(afternoonWeight),
             realText(eveningWeight), realText(eveningMultiplier), status, dateTimeText(createdAt));
}

Json SiteRecord::toJson() const {
    Json j;
    j["id"] = id;
    j["name"] = jsonText(name);
    j["location"] = jsonText(location);
    j["morningWeight"] = morningWeight;
    j["afternoonWeight"] = afternoonWeight;
    j["eveningWeight"] = eveningWeight;
    j["eveningMultiplier"] = eveningMultiplier;
    j["status"] = jsonText(status);
    // JSON carries milliseconds, unlike the seconds in the database: a stored 1700000000 appears
    // here as 1700000000000.
    j["createdAt"] = createdAt.toMSecsSinceEpoch();
    return j;
}

SiteValues SiteRecord::toValues() const {
    SiteValues v;
    v.set("id", QVariant::fromValue(id));
    v.name(name).morningWeight(morningWeight).afternoonWeight(afternoonWeight).eveningWeight(eveningWeight);
    v.eveningMultiplier(eveningMultiplier).status(status);
    v.set("createdAt", createdAt);
    // A missing location stays absent instead of being given as null. An insert then omits the
    // column, and an update leaves the stored location alone; clearing it takes an explicit set()
    // with an empty QVariant.
    if (location)
        v.location(*location);
    return v;
}

// ---- Worker record -------------------------------------------------------

WorkerRecord WorkerRecord::fromRow(const Row& row, const QString& p) {
    WorkerRecord r;
    r.id = required(row, p, "id").toLongLong();
    r.projectId = required(row, p, "project_id").toLongLong();
    r.fullName = required(row, p, "full_name").toString();
    r.role = required(row, p, "role").toString();
    r.phone = optionalString(row, p, "phone");
    r.dailyRate = required(row, p, "daily_rate").toDouble();
    // Flags are stored as 1 or 0, and any nonzero number reads as true.
    r.isActive = required(row, p, "is_active").toLongLong() != 0;
    return r;
}

QString WorkerRecord::toString() const {
    return QStringLiteral(
               "Worker(id: %1, projectId: %2, fullName: %3, role: %4, phone: %5, dailyRate: %6, isActive: %7)")
        .arg(QString::number(id), QString::number(projectId), fullName, role, optionalText(phone), realText(dailyRate),
             boolText(isActive));
}

Json WorkerRecord::toJson() const {
    Json j;
    j["id"] = id;
    j["projectId"] = projectId;
    j["fullName"] = jsonText(fullName);
    j["role"] = jsonText(role);
    j["phone"] = jsonText(phone);
    j["dailyRate"] = dailyRate;
    // Written as a JSON true or false, not as the stored 1 or 0.
    j["isActive"] = isActive;
    return j;
}

WorkerValues WorkerRecord::toValues() const {
    WorkerValues v;
    // The id is given as well, so an insert keeps the record's own id instead of leaving the
    // choice to the database.
    v.set("id", QVariant::fromValue(id));
    v.projectId(QVariant::fromValue(projectId)).fullName(fullName).role(role).dailyRate(dailyRate).isActive(isActive);
    // As with a site's location, an absent phone is left out and an update does not clear it.
    if (phone)
        v.phone(*phone);
    return v;
}

// ---- Attendance record ---------------------------------------------------

AttendanceRecord AttendanceRecord::fromRow(const Row& row, const QString& p) {
    AttendanceRecord r;
    r.id = required(row, p, "id").toLongLong();
    r.projectId = required(row, p, "project_id").toLongLong();
    r.workerId = required(row, p, "worker_id").toLongLong();
    // The day stays the stored text; nothing here parses it or checks its form.
    r.workDate = required(row, p, "work_date").toString();
    r.morning = required(row, p, "morning").toLongLong() != 0;
    r.afternoon = required(row, p, "afternoon").toLongLong() != 0;
    r.evening = required(row, p, "evening").toLongLong() != 0;
    r.note = optionalString(row, p, "note");
    return r;
}

QString AttendanceRecord::toString() const {
    return QStringLiteral(
               "AttendanceLog(id: %1, projectId: %2, workerId: %3, workDate: %4, morning: %5, afternoon: %6, "
               "evening: %7, note: %8)")
        .arg(QString::number(id), QString::number(projectId), QString::number(workerId), workDate, boolText(morning),
             boolText(afternoon), boolText(evening), optionalText(note));
}

Json AttendanceRecord::toJson() const {
    Json j;
    j["id"] = id;
    j["projectId"] = projectId;
    j["workerId"] = workerId;
    j["workDate"] = jsonText(workDate);
    j["morning"] = morning;
    j["afternoon"] = afternoon;
    j["evening"] = evening;
    j["note"] = jsonText(note);
    return j;
}

AttendanceValues AttendanceRecord::toValues() const {
    AttendanceValues v;
    v.set("id", QVariant::fromValue(id));
    v.projectId(QVariant::fromValue(projectId)).workerId(QVariant::fromValue(workerId)).workDate(workDate);
    v.morning(morning).afternoon(afternoon).evening(evening);
    // Without a note the slot stays absent, so updateValues() keeps the note already in the row.
    if (note)
        v.note(*note);
    return v;
}

// ---- Money item ----------------------------------------------------------

MoneyItem MoneyItem::fromRow(const Row& row, const QString& p) {
    MoneyItem r;
    r.id = required(row, p, "id").toLongLong();
    r.projectId = required(row, p, "project_id").toLongLong();
    r.workerId = required(row, p, "worker_id").toLongLong();
    r.date = required(row, p, "date").toString();
    r.type = required(row, p, "type").toString();
    // The amount is taken over with its sign as stored, and type is kept as plain text beside it.
    r.amount = required(row, p, "amount").toDouble();
    r.note = optionalString(row, p, "note");
    return r;
}

QString MoneyItem::toString() const {
    // The text begins with "Adjustment", not with the type's name, so a search through recorded
    // text has to look for that word.
    return QStringLiteral("Adjustment(id: %1, projectId: %2, workerId: %3, date: %4, type: %5, amount: %6, note: %7)")
        .arg(QString::number(id), QString::number(projectId), QString::number(workerId), date, type, realText(amount),
             optionalText(note));
}

Json MoneyItem::toJson() const {
    Json j;
    j["id"] = id;
    j["projectId"] = projectId;
    j["workerId"] = workerId;
    j["date"] = jsonText(date);
    j["type"] = jsonText(type);
    j["amount"] = amount;
    j["note"] = jsonText(note);
    return j;
}

MoneyItemValues MoneyItem::toValues() const {
    MoneyItemValues v;
    v.set("id", QVariant::fromValue(id));
    v.projectId(QVariant::fromValue(projectId)).workerId(QVariant::fromValue(workerId)).date(date).type(type);
    v.amount(amount);
    // Only a present note is given; removing a stored one needs note set to an empty QVariant
    // before the update.
    if (note)
        v.note(*note);
    return v;
}

} // namespace dx::db
