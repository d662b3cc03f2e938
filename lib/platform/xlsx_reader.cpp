#include "platform/xlsx_reader.h"

#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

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
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash);
}

// A relationship target resolved against the folder of the part that names it.
QString resolvePart(const QString& folder, const QString& target) {
    QStringList parts;
    QString path = target;
    if (path.startsWith(QLatin1Char('/'))) {
        path = path.mid(1);
    } else if (!folder.isEmpty()) {
        path = folder + QLatin1Char('/') + path;
    }
    for (const QString& piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == QLatin1String("."))
            continue;
        if (piece == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << piece;
    }
    return parts.join(QLatin1Char('/'));
}

// The attribute of this local name, whatever its namespace.
QStringView attribute(const QXmlStreamReader& xml, QLatin1String name) {
    for (const QXmlStreamAttribute& a : xml.attributes()) {
        if (a.name() == name)
            return a.value();
    }
    return {};
}

// The relationships id ("r:id"): the attribute "id" in a relationships namespace.
QString relationshipId(const QXmlStreamReader& xml) {
    for (const QXmlStreamAttribute& a : xml.attributes()) {
        if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
            return a.value().toString();
    }
    return {};
}

struct Relationship {
    QString type;
    QString target;  // resolved part name
};

} // namespace

int columnNumber(QStringView letters) {
    int column = 0;
    for (const QChar ch : letters) {
        const char16_t c = ch.unicode();
        int digit = 0;
        if (c >= u'A' && c <= u'Z')
            digit = c - u'A' + 1;
        else if (c >= u'a' && c <= u'z')
            digit = c - u'a' + 1;
        else
            break;
        column = column * 26 + digit;
        if (column > kSheetColumnBound)
            return kSheetColumnBound + 1;
    }
    return column;
}

struct Workbook::Impl {
    QByteArray bytes;
    zip_t* archive = nullptr;
    struct SheetEntry {
        QString name;
        QString part;
    };
    std::vector<SheetEntry> sheets;
    std::vector<QString> sharedStrings;

    ~Impl() {
        if (archive)
            zip_discard(archive);
    }

    std::optional<zip_uint64_t> locate(const QString& part) const {
        const QByteArray name = part.toUtf8();
        const zip_int64_t index = zip_name_locate(archive, name.constData(), ZIP_FL_NOCASE);
        if (index < 0)
            return std::nullopt;
        return zip_uint64_t(index);
    }

    // The part's bytes, inflated no further than the size the archive records.
    QByteArray read(zip_uint64_t index) const {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            unreadable("part without a size");
        zip_file_t* file = zip_fopen_index(archive, index, 0);
        if (!file)
            unreadable("part cannot be opened (encrypted or unknown method)");
        QByteArray out(qsizetype(stat.size), Qt::Uninitialized);
        zip_uint64_t filled = 0;
        bool failed = false;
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
            failed = zip_fread(file, &extra, 1) != 0;
        }
        zip_fclose(file);
        if (failed)
            unreadable("part is damaged or not as recorded");
        return out;
    }

    std::optional<QByteArray> readPart(const QString& part) const {
        const auto index = locate(part);
        if (!index)
            return std::nullopt;
        return read(*index);
    }

    // The relationships of `part` (from "<folder>/_rels/<name>.rels"), by id.
    QHash<QString, Relationship> relationships(const QString& part) const {
        const QString folder = folderOf(part);
        const QString name = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
        const QString relsPart =
            (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/") + name + QStringLiteral(".rels");
        QHash<QString, Relationship> out;
        const auto bytes = readPart(relsPart);
        if (!bytes)
            return out;
        QXmlStreamReader xml(*bytes);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship") ||
                attribute(xml, QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            out.insert(attribute(xml, QLatin1String("Id")).toString(),
                       {attribute(xml, QLatin1String("Type")).toString(),
                        resolvePart(folder, attribute(xml, QLatin1String("Target")).toString())});
        }
        if (xml.hasError())
            unreadable("broken relationships");
        return out;
    }

    void readWorkbookPart() {
        QString workbookPart = QStringLiteral("xl/workbook.xml");
        for (const Relationship& r : relationships(QString())) {
            if (r.type.endsWith(QLatin1String("/officeDocument"))) {
                workbookPart = r.target;
                break;
            }
        }
        const auto bytes = readPart(workbookPart);
        if (!bytes)
            unreadable("no workbook part");
        const auto rels = relationships(workbookPart);

        QXmlStreamReader xml(*bytes);
        bool inSheets = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("sheets")) {
                    inSheets = true;
                } else if (inSheets && xml.name() == QLatin1String("sheet")) {
                    const auto rel = rels.find(relationshipId(xml));
                    sheets.push_back({attribute(xml, QLatin1String("name")).toString(),
                                      rel == rels.end() ? QString() : rel->target});
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("sheets")) {
                inSheets = false;
            }
        }
        if (xml.hasError())
            unreadable("broken workbook part");

        for (const Relationship& r : rels) {
            if (r.type.endsWith(QLatin1String("/sharedStrings"))) {
                readSharedStrings(r.target);
                break;
            }
        }
    }

    // Text of an <si> or <is> element: its <t> and the <t> of its runs,
    // leaving out phonetic runs (<rPh>). The reader stands on the element.
    static QString richText(QXmlStreamReader& xml) {
        const QString element = xml.name().toString();
        QString text;
        int phonetic = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("rPh")) {
                    ++phonetic;
                } else if (xml.name() == QLatin1String("t")) {
                    const QString piece = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    if (!phonetic)
                        text += piece;
                }
            } else if (xml.isEndElement()) {
                if (xml.name() == QLatin1String("rPh"))
                    --phonetic;
                else if (xml.name() == element)
                    break;
            }
        }
        return text;
    }

    void readSharedStrings(const QString& part) {
        const auto bytes = readPart(part);
        if (!bytes)
            return;
        QXmlStreamReader xml(*bytes);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                sharedStrings.push_back(richText(xml));
        }
        if (xml.hasError())
            unreadable("broken shared strings");
    }
};

Workbook Workbook::open(QByteArray bytes, const ArchiveLimits& limits) {
    auto impl = std::make_shared<Impl>();
    impl->bytes = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(impl->bytes.constData(), zip_uint64_t(impl->bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        unreadable("cannot make a source");
    }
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
        if (stat.size > zip_uint64_t(limits.maxUnpackedBytes) - unpacked)
            throw ArchiveTooLargeError("too many unpacked bytes");
        unpacked += stat.size;
    }

    impl->readWorkbookPart();
    return Workbook(std::move(impl));
}

QStringList Workbook::sheetNames() const {
    QStringList names;
    for (const auto& s : impl_->sheets)
        names << s.name;
    return names;
}

namespace {

// Splits "AB12" into column 28 and row 12; 0 for a part that is missing.
void splitReference(QStringView ref, int& column, int& row) {
    qsizetype letters = 0;
    while (letters < ref.size() && ref[letters].isLetter())
        ++letters;
    column = columnNumber(ref.left(letters));
    bool ok = false;
    const int r = ref.mid(letters).toInt(&ok);
    row = ok ? r : 0;
}

double parseNumber(QStringView text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        unreadable("number cell without a number");
    return value;
}

} // namespace

Sheet Workbook::sheet(int index, const SheetLimits& limits) const {
    if (index < 0 || index >= int(impl_->sheets.size()))
        throw std::out_of_range("sheet index");
    const auto& entry = impl_->sheets[size_t(index)];
    Sheet sheet;
    sheet.name = entry.name;
    if (entry.part.isEmpty())
        unreadable("sheet without a part");
    const auto bytes = impl_->readPart(entry.part);
    if (!bytes)
        unreadable("missing sheet part");

    QXmlStreamReader xml(*bytes);
    const auto& shared = impl_->sharedStrings;
    bool inData = false;
    int rowNumber = 0;
    int columnNumber = 0;

    auto keep = [&](int row, int column, Cell&& cell) {
        if (row > limits.maxRows || column > limits.maxColumns)
            throw SheetTooLargeError("a value beyond the sheet's limits");
        if (size_t(row) > sheet.rows.size())
            sheet.rows.resize(size_t(row));
        auto& cells = sheet.rows[size_t(row - 1)];
        if (size_t(column) > cells.size())
            cells.resize(size_t(column));
        cells[size_t(column - 1)] = std::move(cell);
        sheet.columnCount = std::max(sheet.columnCount, column);
    };

    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("sheetData"))
                inData = false;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const QStringView name = xml.name();
        if (name == QLatin1String("sheetData")) {
            inData = true;
        } else if (inData && name == QLatin1String("row")) {
            const QStringView r = attribute(xml, QLatin1String("r"));
            bool ok = false;
            const int given = r.toInt(&ok);
            rowNumber = ok ? given : rowNumber + 1;
            if (rowNumber < 1 || rowNumber > kSheetRowBound)
                unreadable("row number out of range");
            columnNumber = 0;
        } else if (inData && name == QLatin1String("c")) {
            if (rowNumber == 0)
                unreadable("cell outside a row");
            int column = 0, refRow = 0;
            splitReference(attribute(xml, QLatin1String("r")), column, refRow);
            columnNumber = column > 0 ? column : columnNumber + 1;
            if (columnNumber > kSheetColumnBound)
                unreadable("column out of range");
            const QString type = attribute(xml, QLatin1String("t")).toString();

            Cell cell;
            QString value;
            bool hasValue = false;
            QString inlineText;
            bool hasInline = false;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement()) {
                    if (xml.name() == QLatin1String("f")) {
                        cell.formula = true;
                        xml.skipCurrentElement();
                    } else if (xml.name() == QLatin1String("v")) {
                        value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                        // A formula saved without its result may leave an empty <v/>.
                        hasValue = !QStringView(value).trimmed().isEmpty() || type == QLatin1String("str") ||
                                   type == QLatin1String("inlineStr");
                    } else if (xml.name() == QLatin1String("is")) {
                        inlineText = Impl::richText(xml);
                        hasInline = true;
                    } else {
                        xml.skipCurrentElement();
                    }
                } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
                    break;
                }
            }

            if (type == QLatin1String("inlineStr")) {
                if (hasInline) {
                    cell.type = Cell::Type::Text;
                    cell.text = inlineText;
                } else if (hasValue) {
                    cell.type = Cell::Type::Text;
                    cell.text = value;
                }
            } else if (hasValue) {
                if (type == QLatin1String("s")) {
                    bool ok = false;
                    const qlonglong i = QStringView(value).trimmed().toLongLong(&ok);
                    if (!ok || i < 0 || i >= qlonglong(shared.size()))
                        unreadable("shared string index out of range");
                    cell.type = Cell::Type::Text;
                    cell.text = shared[size_t(i)];
                } else if (type == QLatin1String("str")) {
                    cell.type = Cell::Type::Text;
                    cell.text = value;
                } else if (type == QLatin1String("b")) {
                    cell.type = Cell::Type::Boolean;
                    cell.number = parseNumber(value) != 0 ? 1 : 0;
                } else if (type == QLatin1String("e")) {
                    cell.type = Cell::Type::Error;
                    cell.text = value;
                } else if (type == QLatin1String("d")) {
                    cell.type = Cell::Type::Date;
                    cell.text = value;
                } else if (type.isEmpty() || type == QLatin1String("n")) {
                    cell.type = Cell::Type::Number;
                    cell.number = parseNumber(value);
                } else {
                    unreadable("unknown cell type");
                }
            }
            if (cell.present())
                keep(rowNumber, columnNumber, std::move(cell));
        }
    }
    if (xml.hasError())
        unreadable("broken sheet part");
    return sheet;
}

} // namespace dx::xlsx
