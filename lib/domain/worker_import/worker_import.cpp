/*
 * Turns the bytes of a workbook into checked worker rows and adds them to a site. readWorkbook()
 * takes the first sheet that has rows, finds the four wanted columns from its header, and judges
 * the rows below one by one. Faults of the whole file are thrown as FormatError, while faults of
 * single rows are gathered in the result's problems, so the user sees them together. One problem
 * is enough to stop addImportedWorkers(), which otherwise inserts the valid rows in one
 * transaction. The duplicate count is separate and blocks nothing here.
 */
#include "domain/worker_import/worker_import.h"

#include "base/amount_parser.h"
#include "base/errors.h"
#include "base/formatting.h"
#include "domain/worker_import/log.h"
#include "xlsx/xlsx_reader.h"

#include <QSet>

#include <array>
#include <cmath>

namespace dx::worker_import {

namespace {

using xlsx::Cell;

const QString kSheetTooLargeText = QStringLiteral("Hãy giữ tối đa 10.000 nhân công và bỏ các cột thừa.");
const QString kHeaderText =
    QStringLiteral("Dòng 1 cần đủ 4 cột không trùng tên: Họ tên, Vị trí, Mức lương, Số điện thoại.");

// The finite check is needed because infinity equals its own trunc.
bool isWholeNumber(double v) { return std::isfinite(v) && std::trunc(v) == v; }

// What a cell reads as: whole numbers without decimals, everything else as
// its value's text, trimmed.
QString cellText(const Cell& cell) {
    // The text alone does not tell what the cell was: a numeric 123 and a typed "123" read the
    // same. Callers that care must check the cell's type as well.
    switch (cell.type) {
    case Cell::Type::Empty: return {};
    case Cell::Type::Number:
        // Precision 0 in 'f' format writes every digit without an exponent, which a phone stored
        // as a number needs. A fraction such as 2.5 keeps its decimals through the other branch.
        return isWholeNumber(cell.number) ? QString::number(cell.number, 'f', 0)
                                          : QString::number(cell.number, 'g', QLocale::FloatingPointShortest);
    case Cell::Type::Boolean: return cell.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Cell::Type::Text:
    case Cell::Type::Error:
    case Cell::Type::Date: return cell.text.trimmed();
    }
    return {};
}

// Empty sheets are passed over, so the data may sit on a later sheet, but only the first one with
// rows is read. The limits count the header: 10,001 rows are 10,000 workers and one header.
xlsx::Sheet firstSheetWithRows(const QByteArray& bytes) {
    try {
        const auto workbook = xlsx::Workbook::open(bytes);
        const qsizetype count = workbook.sheetNames().size();
        for (int i = 0; i < count; ++i) {
            auto sheet = workbook.sheet(i, {kImportRowLimit, kImportColumnLimit});
            if (!sheet.rows.empty())
                return sheet;
        }
    } catch (const xlsx::ArchiveTooLargeError&) {
        // The two size errors must be caught before the catch-all, which would turn them into the
        // general "unreadable" text and log them.
        throw base::FormatError(kWorkbookTooLargeText);
    } catch (const xlsx::SheetTooLargeError&) {
        throw base::FormatError(kSheetTooLargeText);
    } catch (...) {
        base::logFailure(lcImport(), std::current_exception(), "workbook unreadable");
        throw base::FormatError(kUnreadableText);
    }
    // Thrown outside the try block, so the catch-all cannot replace this text with the unreadable
    // one.
    throw base::FormatError(QStringLiteral("Bảng tính trống."));
}

// The columns (0-based) of name, role, rate and phone in the header row.
std::array<int, 4> headerColumns(const std::vector<Cell>& header) {
    // Folded once, on the first call, by the same function as the header cells, so both sides
    // compare in the same form. The order here fixes the order of the answer.
    static const std::array<QString, 4> wanted = {
        base::foldForSearch(QStringLiteral("Họ tên")), base::foldForSearch(QStringLiteral("Vị trí")),
        base::foldForSearch(QStringLiteral("Mức lương")), base::foldForSearch(QStringLiteral("Số điện thoại"))};
    // -1 marks a column not found yet. A header of "Ghi chú", "Họ tên", "Vị trí", "Mức lương", "Số
    // điện thoại" ends as {1, 2, 3, 4}; the unknown first column is ignored.
    std::array<int, 4> found = {-1, -1, -1, -1};
    for (int column = 0; column < int(header.size()); ++column) {
        const QString folded = base::foldForSearch(cellText(header[size_t(column)]));
        for (size_t w = 0; w < wanted.size(); ++w) {
            if (folded != wanted[w])
                continue;
            // A second column of the same name is refused, since nothing tells which of the two
            // holds the right values.
            if (found[w] >= 0)
                throw base::FormatError(kHeaderText);
            found[w] = column;
        }
    }
    for (int column : found) {
        if (column < 0)
            throw base::FormatError(kHeaderText);
    }
    return found;
}

} // namespace

ImportResult readWorkbook(const QByteArray& bytes) {
    // Checked before the workbook is opened, so an oversized file costs no parsing. A file of
    // exactly the limit passes.
    if (bytes.size() > kImportFileLimit)
        throw base::FormatError(kFileTooLargeText);
    const xlsx::Sheet sheet = firstSheetWithRows(bytes);
    // front() is valid because firstSheetWithRows() throws rather than return a sheet without
    // rows.
    const std::array<int, 4> columns = headerColumns(sheet.rows.front());

    // Stands for the cells missing from a row shorter than the header. cellAt answers by
    // reference, so this must outlive the call; a temporary would dangle.
    static const Cell empty;
    ImportResult result;
    for (size_t r = 1; r < sheet.rows.size(); ++r) {
        const auto& row = sheet.rows[r];
        auto cellAt = [&](int column) -> const Cell& {
            return size_t(column) < row.size() ? row[size_t(column)] : empty;
        };
        const Cell& nameCell = cellAt(columns[0]);
        const Cell& roleCell = cellAt(columns[1]);
        const Cell& rateCell = cellAt(columns[2]);
        const Cell& phoneCell = cellAt(columns[3]);
        const QString name = cellText(nameCell), role = cellText(roleCell), rate = cellText(rateCell),
                      phone = cellText(phoneCell);
        // A formula saved without its result reads as empty text, so a row
        // of such formulas is not blank: it is reported, never skipped.
        const bool formula = nameCell.formula || roleCell.formula || rateCell.formula || phoneCell.formula;
        if (!formula && name.isEmpty() && role.isEmpty() && rate.isEmpty() && phone.isEmpty())
            continue;

        QStringList problems;
        if (formula)
            problems << QStringLiteral("hãy thay công thức bằng giá trị");
        // A name must be a text cell: a number or a date in this column is refused although
        // cellText() can read it.
        if (name.isEmpty() || name.size() > 100 || nameCell.type != Cell::Type::Text)
            problems << QStringLiteral("họ tên không hợp lệ");
        if (role.size() > 80 || (!role.isEmpty() && roleCell.type != Cell::Type::Text))
            problems << QStringLiteral("vị trí không hợp lệ");
        // Stays unset for empty, boolean, date and error cells, which take neither branch below,
        // so such a row is reported instead of getting a rate of 0.
        std::optional<qint64> dailyRate;
        if (rateCell.type == Cell::Type::Number && base::isWholeAmount(rateCell.number))
            dailyRate = qint64(rateCell.number);
        else if (rateCell.type == Cell::Type::Text)
            dailyRate = base::parseAmount(rate);
        if (!dailyRate)
            problems << QStringLiteral("mức lương phải là số nguyên VNĐ không âm");
        // The last test catches fractions that phoneAccepted() would let through: 12345.678 reads
        // as "12345.678", and with the dot taken as a separator it has 8 digits.
        if (phone.size() > 24 || !workers::phoneAccepted(phone) ||
            (phoneCell.type == Cell::Type::Number && !isWholeNumber(phoneCell.number)))
            problems << QStringLiteral("số điện thoại không hợp lệ");

        if (!problems.isEmpty()) {
            // Rows are counted from 0 here and from 1 in the message, so r = 1, the first row
            // under the header, is reported as "Dòng 2".
            result.problems << QStringLiteral("Dòng ") + QString::number(r + 1) + QStringLiteral(" • ") +
                                   problems.join(QStringLiteral(", "));
            continue;
        }
        // The rate is set by now, since a row without one has a problem and was left above.
        result.validRows.push_back(
            {name, role.isEmpty() ? QStringLiteral("Công nhân") : role, phone, double(*dailyRate), true});
    }
    // A sheet with only a header, or only blank rows below it, gets a reason to show; canSave()
    // would be false without one.
    if (result.validRows.empty() && result.problems.isEmpty())
        result.problems << QStringLiteral("Chưa có dòng nhân công nào dưới tiêu đề.");
    return result;
}

// " An " with "0912-345 678" gives "an|0912345678". Country codes are not converted, so "+84 912
// 345 678" gives another key. Without a phone the key is "an|", so namesakes without phones match
// each other.
QString duplicateKey(const QString& name, const QString& phone) {
    QString digits;
    for (const QChar ch : phone) {
        if (ch.isDigit())
            digits += ch;
    }
    return name.trimmed().toLower() + QLatin1Char('|') + digits;
}

// Each matching row counts once. With A stored and the rows A, B, B the answer is 2: A matches the
// site, the second B the first.
int countLikelyDuplicates(const std::vector<db::WorkerRecord>& current,
                          const std::vector<workers::WorkerFormInput>& rows) {
    QSet<QString> seen;
    for (const auto& w : current)
        seen.insert(duplicateKey(w.fullName, w.phone.value_or(QString())));
    int count = 0;
    for (const auto& row : rows) {
        const QString key = duplicateKey(row.name, row.phone);
        // Looked up before its own key is inserted; the other way round every row would count as a
        // duplicate of itself.
        if (seen.contains(key))
            ++count;
        seen.insert(key);
    }
    return count;
}

QFuture<int> addImportedWorkers(db::Database& db, qint64 siteId, ImportResult result) {
    if (!result.canSave()) {
        // The refusal travels in the future like a failure of the write, so the caller has one
        // place to handle both.
        QPromise<int> promise;
        promise.start();
        promise.setException(
            std::make_exception_ptr(base::FormatError(QStringLiteral("Hãy sửa các dòng lỗi trước khi lưu."))));
        promise.finish();
        return promise.future();
    }
    // The rows are moved into the lambda and the site id is copied, because the work may run after
    // this function has returned. workerRowRule() checks each row again and throws on a bad one.
    return db.transaction([siteId, rows = std::move(result.validRows)](db::Connection& c) {
        for (const auto& row : rows)
            db::insertValues(c, workers::workerRowRule(row, siteId));
        return int(rows.size());
    });
}

} // namespace dx::worker_import
