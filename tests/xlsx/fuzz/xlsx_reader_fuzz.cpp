// libFuzzer target: arbitrary bytes as a chosen .xlsx file, through the
// workbook reader with the import's limits. Anything but the reader's own
// failures is a finding, and so is a sheet whose rows break what the reader
// promises (each row ends at a present cell, the column count is the highest
// present column, the limits hold).
//
// The first byte picks what the rest is. Even: the file's bytes as they are
// (archive handling). Odd: the XML of the parts, separated by "\n#\n" in the
// order sheet, shared strings, workbook, workbook relationships, package
// relationships; the target packs them into a stored archive with good
// checksums (a part left out gets a plain one), so the mutations reach the XML.
#include "xlsx/xlsx_reader.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>

using namespace dx;

namespace {

constexpr int kRows = 10'001;
constexpr int kColumns = 100;

void check(const xlsx::Sheet& sheet) {
    if (!sheet.rows.empty() && sheet.rows.back().empty())
        std::abort();
    if (sheet.rows.size() > size_t(kRows))
        std::abort();
    int highest = 0;
    for (const auto& row : sheet.rows) {
        if (!row.empty() && !row.back().present())
            std::abort();
        highest = std::max(highest, int(row.size()));
        for (const auto& cell : row) {
            if (cell.type == xlsx::Cell::Type::Boolean && cell.number != 0 && cell.number != 1)
                std::abort();
        }
    }
    if (highest != sheet.columnCount || highest > kColumns)
        std::abort();
}

void put16(QByteArray& out, quint32 v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}
void put32(QByteArray& out, quint32 v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A ZIP archive of these parts, stored without compression.
QByteArray storedArchive(const std::vector<std::pair<QByteArray, QByteArray>>& parts) {
    QByteArray out, directory;
    for (const auto& [name, data] : parts) {
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20), put16(out, 0), put16(out, 0), put16(out, 0), put16(out, 0x21);
        put32(out, crc), put32(out, quint32(data.size())), put32(out, quint32(data.size()));
        put16(out, quint32(name.size())), put16(out, 0);
        out += name;
        out += data;
        put32(directory, 0x02014b50);
        put16(directory, 20), put16(directory, 20), put16(directory, 0), put16(directory, 0), put16(directory, 0),
            put16(directory, 0x21);
        put32(directory, crc), put32(directory, quint32(data.size())), put32(directory, quint32(data.size()));
        put16(directory, quint32(name.size())), put16(directory, 0), put16(directory, 0), put16(directory, 0),
            put16(directory, 0);
        put32(directory, 0), put32(directory, offset);
        directory += name;
    }
    const quint32 at = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0), put16(out, 0), put16(out, quint32(parts.size())), put16(out, quint32(parts.size()));
    put32(out, quint32(directory.size())), put32(out, at), put16(out, 0);
    return out;
}

QByteArray packParts(QByteArrayView text) {
    static const char* const names[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/workbook.xml",
                                        "xl/_rels/workbook.xml.rels", "_rels/.rels"};
    static const char* const plain[] = {
        "<worksheet><sheetData/></worksheet>",
        "<sst/>",
        "<workbook xmlns:r=\"r\"><sheets><sheet name=\"A\" r:id=\"rId1\"/></sheets></workbook>",
        ("<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"),
        "<Relationships><Relationship Id=\"rId1\" Type=\"x/officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>",
    };
    std::vector<std::pair<QByteArray, QByteArray>> parts;
    size_t index = 0;
    while (index < 5) {
        const qsizetype cut = text.indexOf(QByteArrayView("\n#\n"));
        const QByteArrayView piece = cut < 0 ? text : text.first(cut);
        parts.emplace_back(names[index++], piece.toByteArray());
        if (cut < 0)
            break;
        text = text.sliced(cut + 3);
    }
    for (; index < 5; ++index)
        parts.emplace_back(names[index], plain[index]);
    return storedArchive(parts);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const QByteArrayView rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QByteArray file = (data[0] & 1) ? packParts(rest) : rest.toByteArray();
    try {
        const auto book = xlsx::Workbook::open(file);
        const qsizetype count = book.sheetNames().size();
        for (int i = 0; i < count; ++i) {
            try {
                check(book.sheet(i, {kRows, kColumns}));
            } catch (const xlsx::SheetTooLargeError&) {
            }
        }
    } catch (const xlsx::UnreadableError&) {
    } catch (const xlsx::ArchiveTooLargeError&) {
    }
    return 0;
}
