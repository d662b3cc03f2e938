/*
 * Merges the changes that the phone and the computer each made to a common base state, site by
 * site. Both change sets are first applied to the base and validated, then the states are split
 * into sites, and each site is merged whole, row by row or column by column, depending on how the
 * two sides' edits overlap. What cannot be decided becomes a conflict whose id is a digest of the
 * data involved; the choices map answers such ids on a later run. A site with an open conflict is
 * held: each side keeps its own rows for it, while the other sites go ahead. The outcome is a set
 * of patches, one for the base and one for each machine, and invalid input ends in the sync data
 * error.
 */
#include "sync/sync_merge.h"

#include "base/formatting.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace dx::sync {

namespace {

// A null value, which marks a deletion in a change set, reads the same as an absent row. The
// pointer refers into the map, so it must not be used after that row is replaced or erased.
const Json* rowOf(const RowMap& m, const std::string& uid) {
    const Json* v = m.find(uid);
    return v && !v->is_null() ? v : nullptr;
}

// Two absent rows count as the same, so a deletion made on both sides is no conflict.
bool sameRow(const Json* a, const Json* b) { return (!a && !b) || (a && b && *a == *b); }

// A missing, null or non-text member gives an empty string, so callers can't tell these cases
// apart.
std::string textMember(const Json& row, const char* member) {
    auto it = row.find(member);
    return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The canonical text of a set of rows: one object under their uids, ascending.
std::string canonicalText(const RowMap& rows) {
    // Sorting makes the text independent of the order in which rows entered the map. Conflict ids
    // are digests of this text, so equal rows must give equal text. The pointers borrow from the
    // map, which stays unchanged meanwhile.
    std::map<std::string, const Json*> sorted;
    rows.forEach([&](const std::string& k, const Json& v) { sorted.emplace(k, &v); });
    Json out = Json::object();
    for (const auto& [k, v] : sorted)
        appendMember(out, k, *v);
    return serialise(out);
}

// Empty when the question is unanswered or the stored answer is not text; callers treat that as no
// choice.
QString choiceFor(const Json& choices, const QString& id) {
    auto it = choices.find(id.toStdString());
    return it != choices.end() && it->is_string() ? toQString(*it) : QString();
}

// The rows of a map grouped by site, sites in the order met.
struct BySite {
    // The hash map has no stable order, so the sites are also listed here; conflicts and merged
    // rows then come out in a repeatable order.
    std::vector<std::string> order;
    std::unordered_map<std::string, RowMap> rows;
    explicit BySite(const RowMap& m) {
        m.forEachRow([&](const std::string& uid, const RowMap::Row& row) {
            const auto site = siteOfRow(uid, *row);
            if (!site)
                return;
            // The site enters the order list only when its first row is met, so it is listed once
            // however many rows it has.
            auto [it, fresh] = rows.try_emplace(*site);
            if (fresh)
                order.push_back(*site);
            // Passes on the row handle instead of the Json, so grouping does not copy row
            // contents.
            it->second.setRow(uid, row);
        });
    }
    bool has(const std::string& site) const { return rows.count(site) != 0; }
    // A site that this side lacks gives one shared empty map, so callers need no separate case for
    // it. The reference is good as long as this object lives.
    const RowMap& of(const std::string& site) const {
        static const RowMap none;
        auto it = rows.find(site);
        return it == rows.end() ? none : it->second;
    }
};

QString siteName(const RowMap& rows, const std::string& site) {
    const Json* row = rowOf(rows, site);
    return row ? QString::fromStdString(textMember(*row, "name")) : QString();
}

// Integers have their own branch so that long ones keep all their digits; reals are cut to 15
// significant digits, so 0.1 + 0.2 shows as 0.3. Text passes through unchanged, which is why notes
// and addresses can be shown with this too.
QString numberPlain(const Json& v) {
    if (v.is_number_integer())
        return QString::number(v.get<qint64>());
    if (v.is_number_float())
        return QString::number(v.get<double>(), 'g', 15);
    if (v.is_string())
        return toQString(v);
    if (v.is_boolean())
        return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromStdString(serialise(v));
}

QString shortDateOf(const std::string& key) {
    return base::shortDate(QDate::fromString(QString::fromStdString(key), QStringLiteral("yyyy-MM-dd")));
}

double moneyOf(const Json& v) { return v.is_number() ? v.get<double>() : 0.0; }

// Validation rules.
bool textRule(const Json& row, const char* column, int limit, bool required, bool codePoints = false) {
    auto it = row.find(column);
    // The column must be there even when it is optional; an optional value is left out by storing
    // null.
    if (it == row.end())
        return false;
    if (it->is_null())
        return !required;
    if (!it->is_string())
        return false;
    const QString text = toQString(*it);
    if (text.contains(QChar(0)))
        return false;
    // Text of blanks alone does not satisfy a required column.
    if (required && text.trimmed().isEmpty())
        return false;
    // The two ways of counting differ for characters above U+FFFF: one emoji is 1 code point but 2
    // UTF-16 units, so 150 of them fit a limit of 200 in code points and exceed it in units.
    const qsizetype length = codePoints ? text.toUcs4().size() : text.size();
    return length <= limit;
}

// Both ends are allowed. The type test comes first because get<double>() throws on text or null.
bool finiteBetween(const Json& v, double low, double high) {
    if (!v.is_number())
        return false;
    const double d = v.get<double>();
    return std::isfinite(d) && d >= low && d <= high;
}

// Judged by value, not by number type: 350000 and 350000.0 both pass, while 2.5 fails because it
// rounds to 3.
bool wholeAmount(const Json& v) {
    if (!finiteBetween(v, 0, 999999999999.0))
        return false;
    const double d = v.get<double>();
    return d == std::round(d);
}

// The shape is tested first, then the calendar: 2023-02-30 has the right shape but is no day, so
// it is refused. Comparing the parsed day's key with the text also refuses a date that the parser
// would read as another day.
bool dateRuleOf(const std::string& utf8) {
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QString text = QString::fromStdString(utf8);
    if (!shape.match(text).hasMatch())
        return false;
    const QDateTime t = QDateTime::fromString(text + QStringLiteral("T00:00:00Z"), Qt::ISODate);
    return t.isValid() && base::dateKey(t.toUTC().date()) == text;
}

// A few hundred distinct days stand for thousands of marks: each day's text
// is judged once (the verdict depends on the text alone). One cache for the
// process, not one per thread: with mingw-w64 a thread_local with a
// destructor can be destroyed after its storage was freed.
bool dateRule(const Json& v) {
    if (!v.is_string())
        return false;
    const std::string& text = v.get_ref<const std::string&>();
    static std::mutex lock;
    static std::unordered_map<std::string, bool> verdicts;
    {
        // The lock covers the lookup and later the insertion, not the parsing in between. Two
        // threads may therefore judge the same text at once; they reach the same verdict, and the
        // second emplace changes nothing.
        std::lock_guard guard(lock);
        if (auto it = verdicts.find(text); it != verdicts.end())
            return it->second;
    }
    const bool ok = dateRuleOf(text);
    std::lock_guard guard(lock);
    // Bounds the memory: the cache is emptied when it reaches 4096 texts and fills again. Dropping
    // verdicts costs time, never correctness.
    if (verdicts.size() >= 4096)
        verdicts.clear();
    verdicts.emplace(text, ok);
    return ok;
}

// Shift and activity marks must be the integers 0 or 1; true, 1.0 and null are refused.
bool flag(const Json& row, const char* column) {
    auto it = row.find(column);
    return it != row.end() && it->is_number_integer() && (it->get<qint64>() == 0 || it->get<qint64>() == 1);
}

// A missing column reads as null. The reference points into the row or at a shared null, so the
// row must outlive it.
const Json& member(const Json& row, const char* column) {
    static const Json missing;
    auto it = row.find(column);
    return it == row.end() ? missing : *it;
}

bool checkRecord(const std::string& uid, const Json& row, const RowMap& state) {
    // Sites, workers and money items carry a kind letter and 32 lowercase hexadecimal digits. A
    // day's uid is built from its worker and date instead, so it skips this pattern and is checked
    // against those columns further down.
    static const QRegularExpression freshUid(QStringLiteral("^[pwa][a-f0-9]{32}$"));
    if (uid.empty() || !row.is_object())
        return false;
    const db::Kind* kind = kindOf(uid);
    if (!kind)
        return false;
    if (kind != &kDayKind && !freshUid.match(QString::fromStdString(uid)).hasMatch())
        return false;
    // The row that a column refers to, or nullptr unless the column is text, names a uid of the
    // expected kind and that row exists in the state. This is what keeps days and money items from
    // outliving their worker or site.
    auto refersTo = [&](const char* column, const db::Kind& targetKind) -> const Json* {
        const Json& v = member(row, column);
        if (!v.is_string())
            return nullptr;
        const std::string& target = v.get_ref<const std::string&>();
        if (!isKind(target, targetKind))
            return nullptr;
        return rowOf(state, target);
    };
    if (kind != &kSiteKind) {
        if (!refersTo("project_id", kSiteKind))
            return false;
    }
    if (kind == &kDayKind || kind == &kMoneyKind) {
        // The worker must belong to the same site as the row itself; existing somewhere in the
        // state is not enough. Merging site by site relies on such references staying inside one
        // site.
        const Json* worker = refersTo("worker_id", kWorkerKind);
        if (!worker || member(*worker, "project_id") != member(row, "project_id"))
            return false;
        if (!textRule(row, "note", 200, false, true))
            return false;
    }
    switch (kind->letter) {
    case kSiteKind.letter: {
        const Json& status = member(row, "status");
        const Json& created = member(row, "created_at");
        if (!textRule(row, "name", 100, true) || !textRule(row, "location", 200, false))
            return false;
        if (!status.is_string() || (status != "ACTIVE" && status != "PREPARING" && status != "COMPLETED"))
            return false;
        if (!created.is_number_integer() || std::llabs(created.get<qint64>()) > 8640000000000LL)
            return false;
        for (const char* c : {"morning_weight", "afternoon_weight", "evening_weight", "evening_multiplier"})
            if (!finiteBetween(member(row, c), 0, 100))
                return false;
        return true;
    }
    case kWorkerKind.letter:
        return textRule(row, "full_name", 100, true) && textRule(row, "role", 80, true) &&
               textRule(row, "phone", 24, false) && wholeAmount(member(row, "daily_rate")) && flag(row, "is_active");
    case kMoneyKind.letter: {
        const Json& type = member(row, "type");
        const Json& amount = member(row, "amount");
        // wholeAmount comes before the read of the amount, since it establishes that the value is
        // a number. It accepts 0, so the lower limit is tightened here: an advance or bonus of 0
        // is refused.
        return type.is_string() && (type == "ADVANCE" || type == "BONUS") && wholeAmount(amount) &&
               amount.get<double>() > 0 && dateRule(member(row, "date"));
    }
    case kDayKind.letter: {
        const Json& day = member(row, "work_date");
        // Both values must be known to be text before the get_ref calls below, which throw on
        // another type.
        if (!dateRule(day) || !member(row, "worker_id").is_string())
            return false;
        const std::string& worker = member(row, "worker_id").get_ref<const std::string&>();
        // With a worker uid of 33 characters and a date of 10, the day's uid has 33 + 1 + 10 = 44:
        // the kind letter at 0, the worker's 32 digits at 1 to 32, the underscore at 33 and the
        // date from 34. So a worker has at most one record per day, and both machines give that
        // record the same uid.
        const std::string& date = day.get_ref<const std::string&>();
        // uid == "d" + worker without its kind letter + "_" + date
        if (worker.empty() || uid.size() != worker.size() + 1 + date.size() || !isKind(uid, kDayKind) ||
            uid.compare(1, worker.size() - 1, worker, 1, std::string::npos) != 0 || uid[worker.size()] != '_' ||
            uid.compare(worker.size() + 1, std::string::npos, date) != 0)
            return false;
        return flag(row, "morning") && flag(row, "afternoon") && flag(row, "evening");
    }
    }
    return false;
}

bool hasShift(const Json& row) {
    for (const char* c : {"morning", "afternoon", "evening"})
        if (member(row, c) == 1)
            return true;
    return false;
}

// The cascade test for (x, y): x deletes a site or worker that y's rows still need.
bool cascade(const std::string& site, const RowMap& x, const RowMap& y, const RowMap& base) {
    // x and y are change sets, where null means deleted. The uids that x deletes are gathered
    // first because the rows of y can come in any order.
    std::unordered_set<std::string> deleted;
    x.forEach([&](const std::string& uid, const Json& v) {
        if (v.is_null() && isSiteOrWorker(uid))
            deleted.insert(uid);
    });
    if (deleted.empty())
        return false;
    bool holds = false;
    y.forEach([&](const std::string& uid, const Json& v) {
        // Deletions in y need nothing from x, so they are passed over. The walk has no early exit;
        // once the answer is known, the remaining rows are skipped here.
        if (holds || v.is_null())
            return;
        // Three ways to need a deleted row: the whole site is gone, y edited the very row that x
        // deleted, or y's row names a deleted worker. The base version is looked at as well,
        // below: if y moves a payment from worker A to worker B while x deletes A, the new row no
        // longer mentions A, but the old one did.
        if (deleted.count(site) || deleted.count(uid) || deleted.count(textMember(v, "worker_id")))
            holds = true;
        else if (const Json* b = rowOf(base, uid); b && deleted.count(textMember(*b, "worker_id")))
            holds = true;
    });
    return holds;
}

} // namespace

// A column without a label gets a general word. The label becomes part of a column conflict's
// detail, which is hashed into its id, so rewording one changes the id and an earlier answer no
// longer matches.
QString fieldLabel(const std::string& column) {
    static const std::unordered_map<std::string, QString> labels{
        {"name", QStringLiteral("Tên công trình")},
        {"location", QStringLiteral("Địa chỉ")},
        {"status", QStringLiteral("Trạng thái")},
        {"morning_weight", QStringLiteral("Hệ số sáng")},
        {"afternoon_weight", QStringLiteral("Hệ số chiều")},
        {"evening_weight", QStringLiteral("Hệ số tối")},
        {"evening_multiplier", QStringLiteral("Nhân ca tối")},
        {"full_name", QStringLiteral("Họ tên")},
        {"phone", QStringLiteral("Điện thoại")},
        {"role", QStringLiteral("Vị trí")},
        {"daily_rate", QStringLiteral("Đơn giá ngày")},
        {"is_active", QStringLiteral("Đang làm việc")},
        {"morning", QStringLiteral("Sáng")},
        {"afternoon", QStringLiteral("Chiều")},
        {"evening", QStringLiteral("Tối")},
        {"note", QStringLiteral("Ghi chú")},
        {"amount", QStringLiteral("Số tiền")},
        {"worker_id", QStringLiteral("Người nhận")},
        {"type", QStringLiteral("Loại khoản")},
        {"date", QStringLiteral("Ngày phát sinh")},
    };
    auto it = labels.find(column);
    return it == labels.end() ? QStringLiteral("Thông tin") : it->second;
}

QString statusName(const QString& status) { return base::siteStatusName(status); }

// Names are compared in folded form, so spellings that fold to the same text count as one name.
bool sameSiteName(const QString& a, const QString& b) { return base::foldForSearch(a) == base::foldForSearch(b); }

QString describeRecord(const Json* row) {
    if (!row)
        return QStringLiteral("Đã xóa");
    QStringList parts;
    // The presence of an amount marks a money item; other rows are described by their shift marks.
    if (row->contains("amount")) {
        parts << (member(*row, "type") == "ADVANCE" ? QStringLiteral("Tạm ứng") : QStringLiteral("Thưởng")) +
                     QLatin1Char(' ') + base::moneyText(moneyOf(member(*row, "amount")));
    } else {
        QStringList shifts;
        if (member(*row, "morning") == 1)
            shifts << QStringLiteral("Sáng");
        if (member(*row, "afternoon") == 1)
            shifts << QStringLiteral("Chiều");
        if (member(*row, "evening") == 1)
            shifts << QStringLiteral("Tối");
        // No shift at all is shown as a day off rather than as an empty line.
        parts << (shifts.isEmpty() ? QStringList{QStringLiteral("Nghỉ")} : shifts);
    }
    const Json& note = member(*row, "note");
    if (!note.is_null())
        parts << numberPlain(note);
    return parts.join(QStringLiteral(" · "));
}

// The rows are used to turn a worker uid into a name. Callers pass the state that the value came
// from, so a worker known to just one side is still named.
QString describeValue(const std::string& column, const Json& value, const RowMap& rows) {
    if (value.is_null())
        return QStringLiteral("Để trống");
    if (column == "daily_rate" || column == "amount")
        return base::moneyText(moneyOf(value));
    if (column == "is_active" || column == "morning" || column == "afternoon" || column == "evening")
        return value == 1 ? QStringLiteral("Có") : QStringLiteral("Không");
    if (column == "status")
        return value.is_string() ? statusName(toQString(value)) : QString();
    if (column == "type")
        return value == "ADVANCE" ? QStringLiteral("Tạm ứng") : QStringLiteral("Thưởng / phụ cấp");
    if (column == "worker_id") {
        // A uid that these rows don't hold is shown as deleted.
        const Json* worker = value.is_string() ? rowOf(rows, value.get<std::string>()) : nullptr;
        return worker ? QString::fromStdString(textMember(*worker, "full_name")) : QStringLiteral("Đã xóa");
    }
    if (column == "date" && value.is_string())
        return shortDateOf(value.get<std::string>());
    return numberPlain(value);
}

QString describeSite(const RowMap& rows, const std::string& site) {
    // No rows at all means that this side deleted the site with everything in it.
    if (rows.empty())
        return QStringLiteral("Đã xóa công trình và dữ liệu đi kèm");
    QStringList lines;
    if (const Json* row = rowOf(rows, site); row && !member(*row, "location").is_null())
        lines << numberPlain(member(*row, "location"));
    int workers = 0, days = 0, items = 0;
    double sum = 0;
    rows.forEach([&](const std::string& uid, const Json& row) {
        const db::Kind* kind = kindOf(uid);
        if (kind == &kWorkerKind) {
            ++workers;
        } else if (kind == &kDayKind) {
            ++days;
        } else if (kind == &kMoneyKind) {
            ++items;
            // Advances count against the total and other items for it: a bonus of 500000 and an
            // advance of 200000 give 300000. The total can be negative.
            sum += member(row, "type") == "ADVANCE" ? -moneyOf(member(row, "amount")) : moneyOf(member(row, "amount"));
        }
    });
    lines << QString::number(workers) + QStringLiteral(" người · ") + QString::number(days) +
                 QStringLiteral(" lượt chấm · ") + QString::number(items) + QStringLiteral(" khoản tiền");
    lines << QStringLiteral("Thưởng trừ ứng ") + base::moneyText(sum);
    return lines.join(QLatin1Char('\n'));
}

// Each row is checked against the complete state, so the order of rows does not matter. After the
// first failure the remaining rows are passed over and the error is thrown once the walk ends.
void validateState(const RowMap& state) {
    bool ok = true;
    state.forEach([&](const std::string& uid, const Json& row) {
        if (ok && !checkRecord(uid, row, state))
            ok = false;
    });
    if (!ok)
        throw syncDataError();
}

namespace {

// Whether an object's members are the columns, in their order.
bool hasColumnsInOrder(const Json& row, const std::vector<std::string>& columns) {
    // The row must be an object, as get_ref throws otherwise; applyRows tests that first.
    const auto& members = row.get_ref<const Json::object_t&>();
    // The sizes are compared first because std::equal takes its length from the members alone and
    // would run past a shorter column list.
    return members.size() == columns.size() &&
           std::equal(members.begin(), members.end(), columns.begin(),
                      [](const auto& m, const std::string& column) { return m.first == column; });
}

} // namespace

// Gives a new state and leaves the base as it is. A change carries a whole record, not single
// columns: it replaces the row, or removes it when null. References between rows are not checked
// here; applyChanges does that.
RowMap applyRows(const RowMap& base, const RowMap& changes) {
    RowMap state = base;
    changes.forEachRow([&](const std::string& uid, const RowMap::Row& change) {
        const Json& value = *change;
        if (value.is_null()) {
            state.erase(uid);
            return;
        }
        const db::Kind* kind = kindOf(uid);
        if (!value.is_object() || !kind)
            throw syncDataError();
        const auto& columns = kindColumns(kind->letter);
        // With the count equal and each column found below, a row with distinct names can have no
        // unknown column.
        if (value.size() != columns.size())
            throw syncDataError();
        // Already the projection (as every row that one of the machines made is): shared as it is.
        if (hasColumnsInOrder(value, columns)) {
            state.setRow(uid, change);
            return;
        }
        // Rebuilds the row in the fixed column order. Members are serialised in their order, so
        // without this the same record could give two different digests, depending on who sent it.
        Json row = Json::object();
        for (const auto& column : columns) {
            auto it = value.find(column);
            if (it == value.end())
                throw syncDataError();
            row[column] = *it;
        }
        state.set(uid, std::move(row));
    });
    return state;
}

// Validation waits until all changes are in, because a new day may come before the new worker it
// refers to.
RowMap applyChanges(const RowMap& base, const RowMap& changes) {
    RowMap state = applyRows(base, changes);
    validateState(state);
    return state;
}

namespace {

// The answer \"both\" does not count here: it fits two separate sites with one name, not two
// versions of the same data.
bool choiceIsMade(const QString& choice) { return choice == QLatin1String("phone") || choice == QLatin1String("pc"); }

// The merge of one site's records, record by record; both sides changed the site.
class SiteMerge {
public:
    // The maps, choices and conflict list are held by reference, so they must outlive this object.
    // Conflicts are appended to the caller's list.
    SiteMerge(const std::string& site, const RowMap& base, const RowMap& phone, const RowMap& computer,
              const Json& choices, std::vector<ConflictItem>& conflicts)
        : site_(site), base_(base), phone_(phone), computer_(computer), choices_(choices), conflicts_(conflicts),
          siteName_(nameOfSite()) {}

    // One side deletes a site or worker that the other side's changes still need.
    bool deletionMeetsChanges(const RowMap& phoneChanges, const RowMap& computerChanges) const {
        // Tested both ways round, since either side may be the one that deleted.
        return cascade(site_, phoneChanges, computerChanges, base_) ||
               cascade(site_, computerChanges, phoneChanges, base_);
    }

    // The whole site of the side chosen; the computer's until a choice is made.
    RowMap takeWholeSite() {
        // The id covers the base and both versions of the site. If either side edits the site
        // again, the id changes, so an old answer is not applied to data that the user has not
        // seen. The leading word keeps these ids apart from those of other conflicts.
        const Json idParts =
            Json::array({"cascade", canonicalText(base_), canonicalText(phone_), canonicalText(computer_)});
        ConflictItem item{
            jsonDigest(idParts),
            siteName_ + QStringLiteral(" • Xóa và sửa cùng lúc"),
            QStringLiteral("Có dữ liệu mới liên quan đến người hoặc công trình đã xóa. Chọn toàn bộ phiên "
                           "bản công trình để giữ cả lịch sử liên quan."),
            describeSite(phone_, site_),
            describeSite(computer_, site_),
            false};
        const QString choice = choiceFor(choices_, item.id);
        if (!choiceIsMade(choice))
            conflicts_.push_back(item);
        // Without a choice the computer's rows are just a placeholder: the added conflict makes
        // detectConflicts hold the site and drop this result.
        return choice == QLatin1String("phone") ? phone_ : computer_;
    }

    RowMap mergeRecords() {
        RowMap merged;
        // Goes through the uids of all three states, so rows deleted or added on one side are met
        // too.
        for (const auto& uid : uidsOf({&base_, &phone_, &computer_}))
            mergeRecord(uid, merged);
        return merged;
    }

private:
    // The site's name on the phone, else on the computer, else in the base.
    QString nameOfSite() const {
        if (rowOf(phone_, site_))
            return siteName(phone_, site_);
        return rowOf(computer_, site_) ? siteName(computer_, site_) : siteName(base_, site_);
    }

    // A record's version on both sides and in the base; nullptr where absent.
    struct Versions {
        // The uid and the rows are borrowed from the caller and the three maps, not owned.
        const std::string& uid;
        const Json* base;
        const Json* phone;
        const Json* computer;
    };

    void mergeRecord(const std::string& uid, RowMap& merged) {
        const Versions record{uid, rowOf(base_, uid), rowOf(phone_, uid), rowOf(computer_, uid)};
        // One side's version stands: its row is shared, not copied.
        if (sameRow(record.phone, record.computer) || sameRow(record.base, record.computer)) {
            // The phone's version stands when both agree or when the computer left the base
            // version alone. If that version is a deletion, nothing is added, and leaving the row
            // out is what deletes it.
            if (record.phone)
                merged.setRow(uid, phone_.row(uid));
            return;
        }
        // The mirrored case: the phone left the row alone, so the computer's edit or deletion
        // stands.
        if (sameRow(record.base, record.phone)) {
            if (record.computer)
                merged.setRow(uid, computer_.row(uid));
            return;
        }
        // Both changed it, differently.
        const QString title = recordTitle(uid, record.phone ? *record.phone : *record.computer);
        // At most one side is null here, since two deletions were settled as equal above. That is
        // also why the title can fall back on the computer's row.
        if (!record.phone || !record.computer) {
            const bool phoneChosen = addConflict(record, title, QStringLiteral("Một máy đã xóa, máy kia đã chỉnh sửa"),
                                                 describeRecord(record.phone), describeRecord(record.computer));
            // Choosing the side that deleted leaves the row out.
            if (const Json* taken = phoneChosen ? record.phone : record.computer)
                merged.set(uid, *taken);
            return;
        }
        const bool isDay = isKind(uid, kDayKind);
        // A day entered on both machines, as off on one and worked on the other, is asked about as
        // a whole. Column by column, the empty reference day would let the worked shift win
        // without a question: 0 against 1 with a reference of 0 takes the 1.
        if (isDay && !record.base && hasShift(*record.phone) != hasShift(*record.computer)) {
            const bool phoneChosen = addConflict(record, title, QStringLiteral("Chấm nghỉ hoặc đi làm"),
                                                 describeRecord(record.phone), describeRecord(record.computer));
            merged.set(uid, phoneChosen ? *record.phone : *record.computer);
            return;
        }
        merged.set(uid, mergeColumns(record, title, isDay));
    }

    // The site's name, the worker's name and the day, as far as known.
    QString recordTitle(const std::string& uid, const Json& row) const {
        QStringList title;
        if (!siteName_.isEmpty())
            title << siteName_;
        // A worker's own row names itself; other rows name their worker through worker_id.
        const std::string workerUid = isKind(uid, kWorkerKind) ? uid : textMember(row, "worker_id");
        // The worker may exist on one side only or be deleted on both, so the phone, the computer
        // and the base are tried in turn.
        const Json* worker = rowOf(phone_, workerUid);
        if (!worker)
            worker = rowOf(computer_, workerUid);
        if (!worker)
            worker = rowOf(base_, workerUid);
        if (worker)
            title << QString::fromStdString(textMember(*worker, "full_name"));
        // Days keep their date in work_date and money items in date.
        std::string day = textMember(row, "work_date");
        if (day.empty())
            day = textMember(row, "date");
        if (!day.empty())
            title << shortDateOf(day);
        return title.join(QStringLiteral(" · "));
    }

    // Records a conflict unless its choice is made; whether the phone's side is taken.
    bool addConflict(const Versions& record, const QString& title, const QString& detail, const QString& phoneSide,
                     const QString& computerSide) {
        // The detail is part of the id, so two columns in conflict within one record get separate
        // ids and separate answers. An absent version goes in as null, which keeps the positions
        // in the array fixed.
        const Json idParts =
            Json::array({record.uid, record.base ? *record.base : Json(), record.phone ? *record.phone : Json(),
                         record.computer ? *record.computer : Json(), detail.toStdString()});
        ConflictItem item{jsonDigest(idParts), title, detail, phoneSide, computerSide, false};
        const QString choice = choiceFor(choices_, item.id);
        if (!choiceIsMade(choice))
            conflicts_.push_back(item);
        // False also when no choice is made, so the computer's value fills in until then.
        return choice == QLatin1String("phone");
    }

    // Column by column: a column changed on one side only takes that change.
    // A day new on both sides is compared with an empty day.
    Json mergeColumns(const Versions& record, const QString& title, bool isDay) {
        // A record that is new on both sides and is not a day has an empty reference, so each
        // column that differs becomes a conflict.
        Json reference = record.base ? *record.base : Json::object();
        if (!record.base && isDay)
            reference = Json{{"morning", 0}, {"afternoon", 0}, {"evening", 0}, {"note", nullptr}};
        Json row = Json::object();
        for (const auto& column : recordColumns(record.uid)) {
            const Json& phoneValue = member(*record.phone, column.c_str());
            const Json& computerValue = member(*record.computer, column.c_str());
            // Tells a column whose earlier value is null from one with no earlier value; the first
            // can settle a difference, the second cannot.
            const bool known = reference.contains(column);
            // Equal values, or a computer value unchanged since the reference, give the phone's
            // value. With a base note of \"a\", \"b\" on the phone and \"a\" on the computer, the
            // result is \"b\". The next branch is the mirror of this.
            if (phoneValue == computerValue || (known && reference[column] == computerValue)) {
                row[column] = phoneValue;
            } else if (known && reference[column] == phoneValue) {
                row[column] = computerValue;
            } else {
                QString detail = fieldLabel(column);
                // The earlier value is shown when there is one; a worker in it is named from the
                // base rows.
                if (known)
                    detail += QStringLiteral(" · Trước đó ") + describeValue(column, reference[column], base_);
                const bool phoneChosen = addConflict(record, title, detail, describeValue(column, phoneValue, phone_),
                                                     describeValue(column, computerValue, computer_));
                row[column] = phoneChosen ? phoneValue : computerValue;
            }
        }
        return row;
    }

    const std::string& site_;
    const RowMap& base_;
    const RowMap& phone_;
    const RowMap& computer_;
    const Json& choices_;
    std::vector<ConflictItem>& conflicts_;
    // Must stay the last member: members are initialised in order of declaration, and nameOfSite
    // reads the site and the three maps.
    const QString siteName_;
};

} // namespace

RowMap mergeSite(const std::string& site, const RowMap& base, const RowMap& phone, const RowMap& computer,
                 const Json& choices, std::vector<ConflictItem>& conflicts) {
    // The differences are taken against the same base, and deletion shows in them as null, which
    // the cascade test depends on.
    const RowMap phoneChanges = rowDifference(base, phone);
    const RowMap computerChanges = rowDifference(base, computer);
    // If one side did not touch the site, the other side's version is taken whole and no conflict
    // can arise.
    if (phoneChanges.empty())
        return computer;
    if (computerChanges.empty())
        return phone;
    SiteMerge merge(site, base, phone, computer, choices, conflicts);
    if (merge.deletionMeetsChanges(phoneChanges, computerChanges))
        return merge.takeWholeSite();
    return merge.mergeRecords();
}

Detection detectConflicts(const RowMap& base, const RowMap& phone, const RowMap& computer, const Json& choices) {
    const BySite b(base), ps(phone), cs(computer);
    // The sites of all three states, each once: those of the base first, then those new on the
    // phone, then those new on the computer.
    std::vector<std::string> all;
    std::unordered_set<std::string> seen;
    for (const BySite* g : {&b, &ps, &cs})
        for (const auto& site : g->order)
            if (seen.insert(site).second)
                all.push_back(site);

    Detection out;
    auto addRows = [&](const RowMap& rows) { out.merged.setAll(rows); };
    std::unordered_set<std::string> paired;
    // Sites that exist on the computer alone. Only these can be the twin of a site that exists on
    // the phone alone; a shared uid or a base version already says which sites belong together.
    std::vector<std::string> newComputer;
    for (const auto& site : cs.order)
        if (!ps.has(site) && !b.has(site))
            newComputer.push_back(site);
    for (const auto& site : ps.order) {
        if (cs.has(site) || b.has(site))
            continue;
        const QString name = siteName(ps.of(site), site);
        for (const auto& other : newComputer) {
            // A computer site is paired at most once. If the phone has two new sites with the name
            // of one computer site, the first gets the pair and the second is merged on its own
            // below.
            if (paired.count(other) || !sameSiteName(name, siteName(cs.of(other), other)))
                continue;
            paired.insert(site);
            paired.insert(other);
            // There is no base version to include, so the id covers the two sites' rows alone.
            const Json idParts = Json::array({"sites", canonicalText(ps.of(site)), canonicalText(cs.of(other))});
            ConflictItem item{
                jsonDigest(idParts),
                QStringLiteral("Hai công trình cùng tên • ") + name,
                QStringLiteral("Nếu là hai bản sao, chọn bản muốn dùng chung. Chỉ bản đã chọn sẽ còn trên "
                               "cả hai máy. Chọn giữ cả hai nếu là hai công trình riêng."),
                describeSite(ps.of(site), site),
                describeSite(cs.of(other), other),
                true};
            const QString choice = choiceFor(choices, item.id);
            if (choice == QLatin1String("phone")) {
                addRows(ps.of(site));
            } else if (choice == QLatin1String("pc")) {
                addRows(cs.of(other));
            } else if (choice == QLatin1String("both")) {
                addRows(ps.of(site));
                addRows(cs.of(other));
            } else {
                // Until it is answered, both sites are held and neither goes into the merged rows,
                // so each machine keeps its own.
                out.held.push_back(site);
                out.held.push_back(other);
                out.conflicts.push_back(item);
            }
            // One partner is enough; going on could pair this site a second time.
            break;
        }
    }
    for (const auto& site : all) {
        if (paired.count(site))
            continue;
        // The growth of the conflict list shows whether this site has an open question. If so, the
        // merged rows are dropped even where single records were settled, so a site is merged
        // completely or not at all.
        const size_t before = out.conflicts.size();
        const RowMap merged = mergeSite(site, b.of(site), ps.of(site), cs.of(site), choices, out.conflicts);
        if (out.conflicts.size() != before)
            out.held.push_back(site);
        else
            addRows(merged);
    }
    return out;
}

// Combines the answers of both machines. An id answered on one side is kept, and so is one
// answered alike on both; if one says \"phone\" and the other \"pc\", the answer is removed and
// the conflict is asked again.
Json mergeChoices(const Json& mine, const Json& theirs) {
    if (!theirs.is_object())
        throw syncDataError();
    Json out = mine.is_object() ? mine : Json::object();
    for (const auto& [id, value] : theirs.items()) {
        // An id must have the 64 characters of a digest and the answer must be one of the three
        // known words; one bad entry refuses the whole set.
        if (id.size() != 64 || !value.is_string() || (value != "phone" && value != "pc" && value != "both"))
            throw syncDataError();
        auto it = out.find(id);
        if (it == out.end() || *it == value)
            out[id] = value;
        else
            out.erase(id);
    }
    return out;
}

MergeResult mergeChanges(const RowMap& base, const RowMap& phoneChanges, const RowMap& computerChanges,
                         const Json& choices) {
    // Both change sets start from the same base, and either one throws if it leads to an invalid
    // state.
    const RowMap ps = applyChanges(base, phoneChanges);
    const RowMap cs = applyChanges(base, computerChanges);
    Detection found = detectConflicts(base, ps, cs, choices);
    const std::unordered_set<std::string> held(found.held.begin(), found.held.end());
    // The merged rows plus this state's own rows of the held sites. Applied to the base, the
    // computer and the phone, it leaves each of them unchanged for those sites.
    auto withHeld = [&](const RowMap& x) {
        RowMap out = found.merged;
        x.forEachRow([&](const std::string& uid, const RowMap::Row& row) {
            if (auto site = siteOfRow(uid, *row); site && held.count(*site))
                out.setRow(uid, row);
        });
        return out;
    };
    // With no site held every state is the merged one itself: no copies.
    RowMap agreedStorage, localStorage, phoneStorage;
    // The result refers either to the merged rows or to the storage passed in, so the storage is
    // declared outside and both must live until the differences below are taken.
    auto stateOf = [&](const RowMap& x, RowMap& storage) -> const RowMap& {
        if (held.empty())
            return found.merged;
        storage = withHeld(x);
        return storage;
    };
    // For held sites the agreed state keeps the base rows, so the next merge still starts from the
    // last version that both machines shared.
    const RowMap& agreedState = stateOf(base, agreedStorage);
    // Rows picked from two valid states need not be valid together, so the mixture is checked
    // before any patch is made from it.
    validateState(agreedState);
    // A deletion carries no row to read the site from, so the row is looked up in whichever state
    // still has it. A uid found in none of them stands for itself.
    auto siteOfUid = [&](const std::string& uid) -> std::string {
        for (const RowMap* m : {&base, &cs, &ps})
            if (const Json* row = rowOf(*m, uid))
                if (auto site = siteOfRow(uid, *row))
                    return *site;
        return uid;
    };
    MergeResult result;
    result.agreed = rowDifference(base, agreedState);
    // Each patch leads from what that machine has now to what it should have, so it contains the
    // other side's accepted edits and not the machine's own that stood.
    result.localPatch = rowDifference(cs, stateOf(cs, localStorage));
    result.phonePatch = rowDifference(ps, stateOf(ps, phoneStorage));
    // The phone's changes as sent, deletions included, apart from those of held sites.
    phoneChanges.forEachRow([&](const std::string& uid, const RowMap::Row& value) {
        if (!held.count(siteOfUid(uid)))
            result.received.setRow(uid, value);
    });
    // The uids of the computer's own changes that this merge has dealt with; those of held sites
    // are left out because they are still open.
    computerChanges.forEach([&](const std::string& uid, const Json&) {
        if (!held.count(siteOfUid(uid)))
            result.settled.push_back(uid);
    });
    // Moved last, after the set of held sites was copied from the list and the states were used.
    result.conflicts = std::move(found.conflicts);
    result.held = std::move(found.held);
    return result;
}

} // namespace dx::sync
