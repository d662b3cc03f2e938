/*
 * Reads an .xlsx workbook from a ZIP archive held in memory. Workbook::open checks the archive's
 * directory against the limits, follows the relationships to the workbook part, and loads the
 * sheet list and the shared strings; sheet() then inflates and scans one sheet part per call. Text
 * is passed around as views into a part's bytes or into a reused scratch buffer, so those must
 * outlive the views. Broken XML is logged and becomes UnreadableError, while exceeding a limit
 * throws ArchiveTooLargeError or SheetTooLargeError.
 */
#include "xlsx/xlsx_reader.h"

#include "xlsx/log.h"
#include "xlsx/xml_scanner.h"

#include <QHash>

#include <zip.h>

#include <charconv>
#include <cmath>
#include <optional>

namespace dx::xlsx {

namespace {

// Excel's own bounds: rows 1..1 048 576, columns A..XFD.
constexpr int kSheetRowBound = 1048576;
constexpr int kSheetColumnBound = 16384;

[[noreturn]] void unreadable(const char* what) { throw UnreadableError(what); }

// Folder of a part name: "xl/workbook.xml" → "xl".
QString folderOf(const QString& part) {
    // A name without a slash lies at the archive's root, whose folder is the empty string.
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash);
}

// A relationship target resolved against the folder of the part that names it.
QString resolvePart(const QString& folder, const QString& target) {
    QStringList parts;
    QString path = target;
    // A leading slash counts from the archive's root, anything else from the folder: in "xl",
    // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", while "/xl/a.xml" gives
    // "xl/a.xml".
    if (path.startsWith(QLatin1Char('/'))) {
        path = path.mid(1);
    } else if (!folder.isEmpty()) {
        path = folder + QLatin1Char('/') + path;
    }
    for (const QString& piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == QLatin1String("."))
            continue;
        // A ".." at the root is dropped, so the result cannot climb above the archive: "xl" with
        // "../../a.xml" gives "a.xml".
        if (piece == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << piece;
    }
    return parts.join(QLatin1Char('/'));
}

QString toText(QByteArrayView utf8) { return QString::fromUtf8(utf8); }

// The relationships id ("r:id"): the attribute "id" that carries a prefix.
QByteArrayView relationshipId(const XmlScanner& xml) {
    for (const XmlScanner::Attribute& a : xml.attributes()) {
        // The prefix must be present but is not compared, since a document may bind any prefix to
        // the relationships namespace.
        if (same(a.name, "id") && !a.prefix.isEmpty())
            return a.value;
    }
    return {};
}

struct Relationship {
    QString type;
    QString target; // resolved part name
};

char16_t unitOf(QChar ch) { return ch.unicode(); }
// Goes through unsigned char so that a byte of 0x80 or more is not sign-extended where char is
// signed.
char16_t unitOf(char ch) { return static_cast<unsigned char>(ch); }

// The column that a reference's leading letters name (A = 1, Z = 26, AA = 27),
// past the sheet's bound as bound + 1; what follows the letters is ignored.
template <class Units>
int leadingColumn(const Units& units) {
    int column = 0;
    for (const auto unit : units) {
        const char16_t c = unitOf(unit);
        int digit = 0;
        if (c >= u'A' && c <= u'Z')
            digit = c - u'A' + 1;
        else if (c >= u'a' && c <= u'z')
            digit = c - u'a' + 1;
        else
            break;
        // Base 26 with digits 1 to 26 and no zero: "AB12" gives 1, then 1 * 26 + 2 = 28, and stops
        // at the "1".
        column = column * 26 + digit;
        // Leaving at the first overshoot keeps a long run of letters from overflowing the int.
        if (column > kSheetColumnBound)
            return kSheetColumnBound + 1;
    }
    return column;
}

} // namespace

// "XFD" gives 16384, the last column; text that does not begin with a letter gives 0.
int columnNumber(QStringView letters) { return leadingColumn(letters); }

// Owns the archive together with the bytes it reads from. The ZIP source points into `bytes`
// without copying, so they must stay unchanged until the archive is discarded; the destructor's
// body runs before the members go, which keeps that order.
struct Workbook::Impl {
    QByteArray bytes;
    zip_t* archive = nullptr;
    struct SheetEntry {
        QString name;
        // Empty when no relationship named a part for the sheet; sheet() then reports it as
        // unreadable.
        QString part;
    };
    std::vector<SheetEntry> sheets;
    // Cells refer to these by position, so each <si> must add exactly one entry, even an empty
    // one.
    std::vector<QString> sharedStrings;

    ~Impl() {
        if (archive)
            zip_discard(archive);
    }

    std::optional<zip_uint64_t> locate(const QString& part) const {
        const QByteArray name = part.toUtf8();
        // Part names in this package format do not differ by case, so the lookup ignores it.
        const zip_int64_t index = zip_name_locate(archive, name.constData(), ZIP_FL_NOCASE);
        if (index < 0)
            return std::nullopt;
        return zip_uint64_t(index);
    }

    // The part's bytes, inflated no further than the size the archive records.
    QByteArray read(zip_uint64_t index) const {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // The call can succeed without knowing every field; `valid` tells whether the size was
        // filled in.
        if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            unreadable("part without a size");
        zip_file_t* file = zip_fopen_index(archive, index, 0);
        if (!file)
            unreadable("part cannot be opened (encrypted or unknown method)");
        // open() has already held the sum of all recorded sizes to its limit, which bounds this
        // allocation. The buffer may start uninitialized because it is returned only when
        // completely filled.
        QByteArray out(qsizetype(stat.size), Qt::Uninitialized);
        zip_uint64_t filled = 0;
        bool failed = false;
        // One call may give fewer bytes than asked for. A result of 0 here means the data ended
        // before the recorded size, and a negative one is a read error.
        while (filled < stat.size) {
            const zip_int64_t got = zip_fread(file, out.data() + filled, stat.size - filled);
            if (got <= 0) {
                failed = true;
                break;
            }
            filled += zip_uint64_t(got);
        }
        if (!failed) {
            // More data than recorded means the directory lies about this part.
            char extra;
            // Only 0, the end of the data, is accepted; a read error is non-zero and fails too.
            failed = zip_fread(file, &extra, 1) != 0;
        }
        // Closed before the throw below, which would otherwise leak the handle.
        zip_fclose(file);
        if (failed)
            unreadable("part is damaged or not as recorded");
        return out;
    }

    // Keeps a missing part, answered with none, apart from a damaged one, for which read() throws;
    // each caller decides whether missing is an error.
    std::optional<QByteArray> readPart(const QString& part) const {
        const auto index = locate(part);
        if (!index)
            return std::nullopt;
        return read(*index);
    }

    // The relationships of `part` (from "<folder>/_rels/<name>.rels"), by id.
    QHash<QString, Relationship> relationships(const QString& part) const {
        // "xl/workbook.xml" leads to "xl/_rels/workbook.xml.rels". An empty part name stands for
        // the package itself and leads to "_rels/.rels".
        const QString folder = folderOf(part);
        const QString name = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
        const QString relsPart = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/") +
                                 name + QStringLiteral(".rels");
        QHash<QString, Relationship> out;
        auto bytes = readPart(relsPart);
        // A part that refers to nothing has no such file, so its absence gives an empty result.
        if (!bytes)
            return out;
        try {
            XmlScanner xml(*bytes);
            for (auto token = xml.next(); token != XmlScanner::Token::End; token = xml.next()) {
                // External targets lie outside the archive and must not be resolved as part names.
                if (token != XmlScanner::Token::StartElement || !same(xml.name(), "Relationship") ||
                    same(xml.attribute("TargetMode"), "External"))
                    continue;
                out.insert(toText(xml.attribute("Id")),
                           {toText(xml.attribute("Type")), resolvePart(folder, toText(xml.attribute("Target")))});
            }
        } catch (const XmlError& e) {
            // The scanner's detail goes to the log; the caller gets only the UnreadableError.
            base::logFailure(lcXlsx(), e, "broken relationships");
            unreadable("broken relationships");
        }
        return out;
    }

    void readWorkbookPart() {
        // The usual place, used when the package's relationships name no office document.
        QString workbookPart = QStringLiteral("xl/workbook.xml");
        for (const Relationship& r : relationships(QString())) {
            // Only the end of the type is compared, because the strict and transitional variants
            // of the format put different namespaces before it.
            if (r.type.endsWith(QLatin1String("/officeDocument"))) {
                workbookPart = r.target;
                break;
            }
        }
        auto bytes = readPart(workbookPart);
        if (!bytes)
            unreadable("no workbook part");
        const auto rels = relationships(workbookPart);

        try {
            XmlScanner xml(*bytes);
            bool inSheets = false;
            for (auto token = xml.next(); token != XmlScanner::Token::End; token = xml.next()) {
                if (token == XmlScanner::Token::StartElement) {
                    if (same(xml.name(), "sheets")) {
                        inSheets = true;
                    } else if (inSheets && same(xml.name(), "sheet")) {
                        // A sheet without a matching relationship is still listed, so that the
                        // other sheets keep their positions; it fails only when it is read.
                        const auto rel = rels.find(toText(relationshipId(xml)));
                        sheets.push_back({toText(xml.attribute("name")), rel == rels.end() ? QString() : rel->target});
                    }
                } else if (token == XmlScanner::Token::EndElement && same(xml.name(), "sheets")) {
                    inSheets = false;
                }
            }
        } catch (const XmlError& e) {
            base::logFailure(lcXlsx(), e, "broken workbook part");
            unreadable("broken workbook part");
        }

        // A workbook need not have shared strings. The list then stays empty, and cellOf refuses
        // any cell that refers to it.
        for (const Relationship& r : rels) {
            if (r.type.endsWith(QLatin1String("/sharedStrings"))) {
                readSharedStrings(r.target);
                break;
            }
        }
    }

    // Text of an <si> or <is> element: its <t> and the <t> of its runs,
    // leaving out phonetic runs (<rPh>). The scanner stands on the element.
    static QString richText(XmlScanner& xml, QByteArray& scratch) {
        // depth() already counts the element just started, so this is the depth once its own end
        // tag has been read.
        const int outer = xml.depth() - 1;
        QByteArray joined;
        // A single piece is decoded straight from its view, without a copy. `joined` takes over
        // from the second piece on, or when the piece lies in the scratch.
        QByteArrayView only;
        int pieces = 0;
        int phonetic = 0;
        for (;;) {
            const auto token = xml.next();
            if (token == XmlScanner::Token::StartElement) {
                if (same(xml.name(), "rPh")) {
                    ++phonetic;
                } else if (same(xml.name(), "t")) {
                    // Read before the phonetic test, so that the scanner has passed the element
                    // whether or not its text is kept.
                    const QByteArrayView piece = xml.elementText(scratch);
                    if (phonetic)
                        continue;
                    if (pieces == 0) {
                        only = piece;
                        // The scratch is reused by the next piece.
                        if (piece.data() == scratch.constData())
                            joined = scratch, only = {};
                    } else {
                        // The first piece was still only a view, so it is copied before anything
                        // is appended: "Ho" and "an" give "Ho" in `only`, then "Hoan" in `joined`.
                        if (!only.isNull())
                            joined = only.toByteArray(), only = {};
                        joined.append(piece);
                    }
                    ++pieces;
                }
            } else if (token == XmlScanner::Token::EndElement) {
                if (xml.depth() == outer)
                    break;
                if (same(xml.name(), "rPh"))
                    --phonetic;
            } else if (token == XmlScanner::Token::End) {
                throw XmlError("unclosed element");
            }
        }
        // Without a <t>, `only` is null and `joined` empty, which gives an empty text.
        return only.isNull() ? QString::fromUtf8(joined) : QString::fromUtf8(only);
    }

    void readSharedStrings(const QString& part) {
        auto bytes = readPart(part);
        if (!bytes)
            return;
        try {
            XmlScanner xml(*bytes);
            QByteArray scratch;
            for (auto token = xml.next(); token != XmlScanner::Token::End; token = xml.next()) {
                // richText reads through the closing </si>, so the loop goes on with the next
                // entry.
                if (token == XmlScanner::Token::StartElement && same(xml.name(), "si"))
                    sharedStrings.push_back(richText(xml, scratch));
            }
        } catch (const XmlError& e) {
            base::logFailure(lcXlsx(), e, "broken shared strings");
            unreadable("broken shared strings");
        }
    }
};

// The limits are checked against the recorded sizes before a part is inflated, and read() refuses
// a part that inflates to more than its record. Both are needed for the limit to hold for the real
// data.
Workbook Workbook::open(QByteArray bytes, const ArchiveLimits& limits) {
    auto impl = std::make_shared<Impl>();
    // Stored before the source is made, since the source keeps a pointer into this buffer for the
    // archive's whole life.
    impl->bytes = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(impl->bytes.constData(), zip_uint64_t(impl->bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        unreadable("cannot make a source");
    }
    // On success the archive takes over the source; on failure it still belongs to this function,
    // hence the free below.
    impl->archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!impl->archive) {
        zip_source_free(source);
        unreadable("not a ZIP archive");
    }

    // Only the central directory is read here; nothing is inflated yet.
    const zip_int64_t count = zip_get_num_entries(impl->archive, 0);
    if (count < 0)
        unreadable("no entries");
    if (count > limits.maxParts)
        throw ArchiveTooLargeError("too many parts");
    zip_uint64_t unpacked = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(impl->archive, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            unreadable("entry without a size");
        // Subtracting on the limit's side avoids a sum that could wrap, as `unpacked` never passes
        // the limit. With a limit of 100 and 70 counted, a part of 30 passes and one of 31 throws.
        if (stat.size > zip_uint64_t(limits.maxUnpackedBytes) - unpacked)
            throw ArchiveTooLargeError("too many unpacked bytes");
        unpacked += stat.size;
    }

    impl->readWorkbookPart();
    return Workbook(std::move(impl));
}

// A name's position here is the index that sheet() takes.
QStringList Workbook::sheetNames() const {
    QStringList names;
    for (const auto& s : impl_->sheets)
        names << s.name;
    return names;
}

namespace {

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool isAscii(QByteArrayView text) {
    for (const char c : text) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

// The result is a view into the same bytes; text of nothing but white space gives an empty view.
QByteArrayView trimmedAscii(QByteArrayView text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && isAsciiSpace(text[begin]))
        ++begin;
    while (end > begin && isAsciiSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// Whether the text is empty once trimmed (white space as Qt counts it).
bool blank(QByteArrayView text) {
    if (isAscii(text))
        return trimmedAscii(text).isEmpty();
    return QString::fromUtf8(text).trimmed().isEmpty();
}

// A whole number in the text, white space around it allowed.
template <class T>
std::optional<T> parseInteger(QByteArrayView text) {
    QByteArrayView digits = trimmedAscii(text);
    // std::from_chars does not accept a leading plus, so one is taken off: "+5" gives 5, and "++5"
    // gives none.
    if (!digits.isEmpty() && digits[0] == '+')
        digits = digits.sliced(1);
    if (digits.isEmpty() || digits[0] == '+')
        return std::nullopt;
    T value{};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be used up: "12a" stops at the "a" and gives none, as does a number too
    // large for T.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// The number in a cell's text, white space around it allowed; anything else is unreadable.
double parseNumber(QByteArrayView text) {
    // Non-ASCII text may carry white space such as a no-break space around the number, which
    // trimmedAscii leaves in place and QString::trimmed() removes.
    if (!isAscii(text)) {
        bool ok = false;
        const double value = QString::fromUtf8(text).trimmed().toDouble(&ok);
        if (!ok)
            unreadable("number cell without a number");
        return value;
    }
    QByteArrayView digits = trimmedAscii(text);
    if (!digits.isEmpty() && digits[0] == '+')
        digits = digits.sliced(1);
    double value = 0;
    // from_chars reads a point as the decimal separator whatever the locale.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.isEmpty() || digits[0] == '+' || error != std::errc() || end != digits.data() + digits.size())
        unreadable("number cell without a number");
    return value;
}

// What a <c> element holds besides its attributes.
struct CellContent {
    bool formula = false;
    // May refer to the part's bytes without owning them, so it must not outlive them.
    QByteArray value; // the <v> text
    // Kept apart from the value because a string cell with an empty <v> does hold a text, the
    // empty one.
    bool hasValue = false;
    QString inlineText; // the <is> text
    bool hasInline = false;
};

// Reads the children of the <c> element just started, up to its end.
CellContent readCellContent(XmlScanner& xml, QByteArray& scratch, bool stringType) {
    CellContent content;
    const int outer = xml.depth() - 1;
    for (;;) {
        const auto inner = xml.next();
        if (inner == XmlScanner::Token::StartElement) {
            if (same(xml.name(), "f")) {
                content.formula = true;
                // Only the presence of a formula matters; its text is passed over.
                xml.skipElement();
            } else if (same(xml.name(), "v")) {
                // The view lives in the part's bytes or the scratch; keep it.
                const QByteArrayView v = xml.elementText(scratch);
                // Nothing is copied for text that stands in the part's bytes. For text in the
                // scratch, the assignment below shares the scratch's buffer instead, and the next
                // write to the scratch detaches from it, leaving this value intact.
                content.value = QByteArray::fromRawData(v.data(), v.size());
                if (v.data() == scratch.constData())
                    content.value = scratch;
                // A formula saved without its result may leave an empty <v/>.
                content.hasValue = stringType || !blank(content.value);
            } else if (same(xml.name(), "is")) {
                content.inlineText = Workbook::Impl::richText(xml, scratch);
                content.hasInline = true;
            } else {
                // Skipped with everything inside, so that a <v> nested in an unknown element is
                // not taken for the cell's own.
                xml.skipElement();
            }
        } else if (inner == XmlScanner::Token::EndElement && xml.depth() == outer) {
            return content;
        } else if (inner == XmlScanner::Token::End) {
            throw XmlError("unclosed element");
        }
    }
}

// The cell of a content of the given type ("t"); absent when it holds nothing.
Cell cellOf(QByteArrayView type, CellContent& content, const std::vector<QString>& shared) {
    Cell cell;
    cell.formula = content.formula;
    if (same(type, "inlineStr")) {
        // An inline string belongs in <is>, but a <v> is accepted when there is none.
        if (content.hasInline) {
            cell.type = Cell::Type::Text;
            cell.text = std::move(content.inlineText);
        } else if (content.hasValue) {
            cell.type = Cell::Type::Text;
            cell.text = QString::fromUtf8(content.value);
        }
        return cell;
    }
    // A formula saved without a result leaves here with only its formula flag set.
    if (!content.hasValue)
        return cell;
    const QByteArray& value = content.value;
    if (same(type, "s")) {
        // Parsed as a wide signed number so that both ends can be checked before the conversion to
        // size_t; with 3 shared strings, 0 to 2 pass.
        const auto i = parseInteger<qlonglong>(value);
        if (!i || *i < 0 || *i >= qlonglong(shared.size()))
            unreadable("shared string index out of range");
        cell.type = Cell::Type::Text;
        cell.text = shared[size_t(*i)];
    } else if (same(type, "str")) {
        cell.type = Cell::Type::Text;
        cell.text = QString::fromUtf8(value);
    } else if (same(type, "b")) {
        cell.type = Cell::Type::Boolean;
        // Any number but zero counts as true and is stored as 1.
        cell.number = parseNumber(value) != 0 ? 1 : 0;
    } else if (same(type, "e")) {
        cell.type = Cell::Type::Error;
        cell.text = QString::fromUtf8(value);
    } else if (same(type, "d")) {
        // The date stays as the text in the file; it is not parsed here.
        cell.type = Cell::Type::Date;
        cell.text = QString::fromUtf8(value);
    } else if (type.isEmpty() || same(type, "n")) {
        // A cell without a type attribute is a number by the format's default.
        cell.type = Cell::Type::Number;
        cell.number = parseNumber(value);
    } else {
        unreadable("unknown cell type");
    }
    return cell;
}

// Puts a cell at its 1-based row and column, within the limits.
void keepCell(Sheet& sheet, const SheetLimits& limits, int row, int column, Cell&& cell) {
    // Checked before any resize, so a cell far outside the limits allocates nothing.
    if (row > limits.maxRows || column > limits.maxColumns)
        throw SheetTooLargeError("a value beyond the sheet's limits");
    // Rows that the file leaves out become empty ones: row 5 in a sheet of 2 rows makes 5, and the
    // cell goes into rows[4].
    if (size_t(row) > sheet.rows.size())
        sheet.rows.resize(size_t(row));
    auto& cells = sheet.rows[size_t(row - 1)];
    if (size_t(column) > cells.size()) {
        // Rows tend to be as wide as the ones before them.
        if (cells.capacity() == 0)
            cells.reserve(size_t(std::max(column, sheet.columnCount)));
        cells.resize(size_t(column));
    }
    // A later cell at the same position replaces the earlier one.
    cells[size_t(column - 1)] = std::move(cell);
    sheet.columnCount = std::max(sheet.columnCount, column);
}

// The position of the next row or cell: its reference, else the one after
// the last.
int nextRowNumber(XmlScanner& xml, int last) {
    // An "r" that is not a whole number is treated like a missing one: after row 7 the row becomes
    // 8.
    const auto given = parseInteger<int>(xml.attribute("r"));
    const int row = given ? *given : last + 1;
    if (row < 1 || row > kSheetRowBound)
        unreadable("row number out of range");
    return row;
}

int nextColumnNumber(XmlScanner& xml, int last) {
    // "C7" gives 3. Only the letters count, as the enclosing <row> decides the row; a reference
    // without letters gives 0, and the cell then follows the last one.
    const int column = leadingColumn(xml.attribute("r"));
    const int next = column > 0 ? column : last + 1;
    if (next > kSheetColumnBound)
        unreadable("column out of range");
    return next;
}

} // namespace

Sheet Workbook::sheet(int index, const SheetLimits& limits) const {
    // A wrong index is the caller's mistake, so it gets a different exception from a file that
    // cannot be read.
    if (index < 0 || index >= int(impl_->sheets.size()))
        throw std::out_of_range("sheet index");
    const auto& entry = impl_->sheets[size_t(index)];
    Sheet sheet;
    sheet.name = entry.name;
    if (entry.part.isEmpty())
        unreadable("sheet without a part");
    auto bytes = impl_->readPart(entry.part);
    if (!bytes)
        unreadable("missing sheet part");

    bool inData = false;
    // 0 means that no row has started yet, as real row numbers begin at 1.
    int rowNumber = 0;
    int columnNumber = 0;
    try {
        XmlScanner xml(*bytes);
        QByteArray scratch;
        for (auto token = xml.next(); token != XmlScanner::Token::End; token = xml.next()) {
            if (token == XmlScanner::Token::EndElement) {
                if (same(xml.name(), "sheetData"))
                    inData = false;
                continue;
            }
            if (token != XmlScanner::Token::StartElement)
                continue;
            const QByteArrayView name = xml.name();
            if (same(name, "sheetData")) {
                inData = true;
            } else if (inData && same(name, "row")) {
                rowNumber = nextRowNumber(xml, rowNumber);
                // Columns start afresh in each row, so a first cell without a reference lands in
                // column 1.
                columnNumber = 0;
            } else if (inData && same(name, "c")) {
                if (rowNumber == 0)
                    unreadable("cell outside a row");
                columnNumber = nextColumnNumber(xml, columnNumber);
                const QByteArrayView type = xml.attribute("t");
                // For these two types an empty <v> is an empty text; for the others a blank one is
                // no value.
                CellContent content = readCellContent(xml, scratch, same(type, "str") || same(type, "inlineStr"));
                Cell cell = cellOf(type, content, impl_->sharedStrings);
                // Cells that hold nothing are dropped here, so they neither widen the sheet nor
                // run into its limits, though they still advance the column.
                if (cell.present())
                    keepCell(sheet, limits, rowNumber, columnNumber, std::move(cell));
            }
        }
    } catch (const XmlError& e) {
        base::logFailure(lcXlsx(), e, "broken sheet part");
        unreadable("broken sheet part");
    }
    return sheet;
}

} // namespace dx::xlsx
