#pragma once
// Reads the cells of an .xlsx workbook (Office Open XML spreadsheet) from its
// bytes: the sheets in the order the workbook lists them, shared and inline
// strings, numbers, booleans, error values and formula cells (flagged, with
// their cached value when the file has one). Dates are numbers, as the file
// stores them; styles are not read.
//
// The archive's limits are checked on its central directory before any part
// is inflated, and no part is inflated beyond the size the archive records
// for it, so an archive that expands without bound is refused unread. The
// parts' XML is scanned without recursion, and markup nested deeper than any
// workbook has is refused as unreadable.
//
// Pure: touches no shared state, so a Workbook may be used on any one thread
// at a time (the import reads it on a worker of the thread pool).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <climits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace dx::xlsx {

// The bytes are not a workbook this reader can read: not a ZIP archive,
// encrypted parts, a missing or broken part.
class UnreadableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The archive has too many parts or records too many unpacked bytes.
class ArchiveTooLargeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A sheet holds a value beyond the rows or columns allowed.
class SheetTooLargeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ArchiveLimits {
    qint64 maxParts = 2000;
    qint64 maxUnpackedBytes = 32 * 1024 * 1024;
};

struct SheetLimits {
    int maxRows = INT_MAX;
    int maxColumns = INT_MAX;
};

struct Cell {
    enum class Type : quint8 {
        Empty,
        Number,  // number (dates too: Excel's serial day numbers)
        Text,    // shared, inline or formula string
        Boolean, // number is 0 or 1
        Error,   // text is the error value, e.g. "#DIV/0!"
        Date,    // an ISO 8601 date cell (t="d"); text holds it as written
    };
    Type type = Type::Empty;
    // The cell holds a formula; type and value are its cached result, Empty when none was stored.
    bool formula = false;
    double number = 0;
    QString text;

    // Holds a value or a formula.
    bool present() const { return type != Type::Empty || formula; }
};

struct Sheet {
    QString name;
    // rows[i] is row i + 1 of the sheet; each row ends at its last cell that
    // is present and the list at the last row that has one.
    std::vector<std::vector<Cell>> rows;
    // The highest column (1-based) of a cell that is present; 0 for an empty sheet.
    int columnCount = 0;
};

class Workbook {
public:
    // Opens the archive and reads the workbook's sheet list. Throws
    // UnreadableError or ArchiveTooLargeError.
    static Workbook open(QByteArray bytes, const ArchiveLimits& limits = {});

    // The sheets' names in workbook order.
    QStringList sheetNames() const;
    // Reads sheet `index` (0-based in workbook order). Throws UnreadableError,
    // or SheetTooLargeError as soon as a present cell lies beyond the limits.
    Sheet sheet(int index, const SheetLimits& limits = {}) const;

    struct Impl;

private:
    explicit Workbook(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<Impl> impl_;
};

// "A" → 1, "AB" → 28; 0 when the text holds no column letters.
int columnNumber(QStringView letters);

} // namespace dx::xlsx
