/*
 * Builds the Excel template for importing workers and returns it as bytes. buildTemplate has
 * writeWorkbook create the file in a work folder, reads it into memory, and lets replacePart swap
 * the sheet's XML for what patchTemplateSheet makes of it. The patch works on the finished XML, so
 * it depends on the cells and column elements the writer produced. Failures are thrown as
 * exceptions, and the folder is removed either way.
 */
#include "domain/worker_import/import_template.h"

#include "platform/work_folder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <xlsxwriter.h>
#include <zip.h>

#include <memory>
#include <stdexcept>

namespace dx::worker_import {

namespace {

const char* const kSheetPart = "xl/worksheets/sheet1.xml";

// Removes the folder and what is in it when the build ends, however it ends.
struct FolderGuard {
    QString path;
    ~FolderGuard() {
        // An empty path must be skipped: QDir would take it as the current directory and the
        // removal would empty that.
        if (!path.isEmpty())
            QDir(path).removeRecursively();
    }
};

// The formats of an example row: its texts and its rate.
struct RowStyles {
    lxw_format* text;
    lxw_format* number;
};

lxw_format* cellFormat(lxw_workbook* book, bool bold, lxw_color_t colour, lxw_color_t fill, uint8_t align,
                       uint8_t numberFormat) {
    // The workbook owns the format and frees it on closing, so the pointer must not be used after
    // that.
    lxw_format* f = workbook_add_format(book);
    format_set_font_name(f, "Arial");
    format_set_font_size(f, 12);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    format_set_align(f, align);
    if (bold)
        format_set_bold(f);
    format_set_font_color(f, colour);
    format_set_pattern(f, LXW_PATTERN_SOLID);
    format_set_bg_color(f, fill);
    // Built-in formats by index: 0 "General", 49 "@", 3 "#,##0". Given as
    // strings the writer would store the last two as custom formats.
    format_set_num_format_index(f, numberFormat);
    return f;
}

void check(lxw_error error) {
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(std::string("xlsxwriter: ") + lxw_strerror(error));
}

void writeWorkbook(const QString& path, const QString& folder) {
    const QByteArray file = QFile::encodeName(path);
    const QByteArray tmp = QFile::encodeName(folder);
    lxw_workbook_options options{};
    // The writer's temporary files go into the work folder too, so the folder's guard also clears
    // what a failed build leaves behind.
    options.tmpdir = const_cast<char*>(tmp.constData());
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    if (!book)
        throw std::runtime_error("xlsxwriter: cannot make a workbook");
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Nhân công");
    if (!sheet) {
        // Closing is also what frees the workbook, so it is needed on this path before throwing.
        workbook_close(book);
        throw std::runtime_error("xlsxwriter: cannot add the sheet");
    }

    constexpr lxw_color_t ink = 0x1A1143, white = 0xFFFFFF;
    lxw_format* header = cellFormat(book, true, white, 0x0069CA, LXW_ALIGN_LEFT, 0);
    // The texts use the "@" format, which keeps the phone column as text; the rate uses a number
    // format with grouping.
    const RowStyles rows[2] = {
        {cellFormat(book, false, ink, 0xE7F3FF, LXW_ALIGN_LEFT, 49),
         cellFormat(book, false, ink, 0xE7F3FF, LXW_ALIGN_RIGHT, 3)},
        {cellFormat(book, false, ink, white, LXW_ALIGN_LEFT, 49),
         cellFormat(book, false, ink, white, LXW_ALIGN_RIGHT, 3)},
    };

    struct Example {
        const char* name;
        const char* role;
        double rate;
        const char* phone;
    };
    const Example examples[2] = {{"Đỗ Minh Khang", "Thợ chính", 450000, "0901234567"},
                                 {"Hồ Thu Hà", "Thợ phụ", 350000, "0987654321"}};
    const char* headings[4] = {"Họ tên", "Vị trí", "Mức lương", "Số điện thoại"};
    for (lxw_col_t c = 0; c < 4; ++c)
        worksheet_write_string(sheet, 0, c, headings[c], header);
    for (lxw_row_t r = 0; r < 2; ++r) {
        const Example& e = examples[r];
        const RowStyles& s = rows[r];
        worksheet_write_string(sheet, r + 1, 0, e.name, s.text);
        worksheet_write_string(sheet, r + 1, 1, e.role, s.text);
        worksheet_write_number(sheet, r + 1, 2, e.rate, s.number);
        // Written as a string because a number would lose the leading zero of "0901234567".
        worksheet_write_string(sheet, r + 1, 3, e.phone, s.text);
    }
    const double widths[4] = {32, 24, 21, 24};
    for (lxw_col_t c = 0; c < 4; ++c)
        worksheet_set_column(sheet, c, c, widths[c], nullptr);
    worksheet_set_row(sheet, 0, 28, nullptr);
    worksheet_set_row(sheet, 1, 23, nullptr);
    worksheet_set_row(sheet, 2, 23, nullptr);
    // The file is only put together here, so this result tells whether it was written. The
    // workbook is freed by the call and the formats with it.
    check(workbook_close(book));
}

// Replaces one part of the archive with transform(its text); answers the new archive.
template <class Transform>
QByteArray replacePart(const QByteArray& archiveBytes, const char* part, Transform transform) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves ownership of the bytes with the caller: libzip reads them in place, so
    // archiveBytes must stay alive while the source is in use.
    zip_source_t* source =
        zip_source_buffer_create(archiveBytes.constData(), zip_uint64_t(archiveBytes.size()), 0, &error);
    if (!source)
        throw std::runtime_error("libzip: cannot make a source");
    zip_t* archive = zip_open_from_source(source, 0, &error);
    zip_error_fini(&error);
    if (!archive) {
        // A failed open does not take over the source, so it has to be freed here.
        zip_source_free(source);
        throw std::runtime_error("libzip: the workbook is not an archive");
    }
    // The source outlives the archive: it receives the archive written anew.
    zip_source_keep(source);
    // Drops the extra reference on every way out, including the throws below; without that
    // reference, closing the archive would free the source before it could be read back.
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keep(source, &zip_source_free);
    // Discarding frees the archive without writing its changes. This is valid only while the
    // archive is open, so it must not be called once zip_close has succeeded.
    auto fail = [&](const char* what) {
        zip_discard(archive);
        throw std::runtime_error(what);
    };

    const zip_int64_t index = zip_name_locate(archive, part, 0);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (index < 0 || zip_stat_index(archive, zip_uint64_t(index), 0, &stat) != 0)
        fail("libzip: the sheet part is missing");
    QByteArray text(qsizetype(stat.size), Qt::Uninitialized);
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!file)
        fail("libzip: cannot open the sheet part");
    const zip_int64_t read = zip_fread(file, text.data(), stat.size);
    zip_fclose(file);
    if (read != zip_int64_t(stat.size))
        fail("libzip: cannot read the sheet part");

    // The new part refers to these bytes without copying them, and libzip reads them only in
    // zip_close, so this variable must live until then.
    const QByteArray changed = transform(text);
    zip_source_t* replacement = zip_source_buffer(archive, changed.constData(), zip_uint64_t(changed.size()), 0);
    if (!replacement)
        fail("libzip: cannot make the new part");
    if (zip_file_replace(archive, zip_uint64_t(index), replacement, 0) != 0) {
        // The archive takes over the replacement only on success; after a failure it still belongs
        // to this function.
        zip_source_free(replacement);
        fail("libzip: cannot replace the sheet part");
    }
    // A failed close leaves the archive open, which is why fail may still discard it.
    if (zip_close(archive) != 0)
        fail("libzip: cannot write the archive");

    zip_stat_t written;
    zip_stat_init(&written);
    // From here the archive is gone and only the source is left, so errors are thrown directly.
    // The size is used only if libzip marks it as valid.
    if (zip_source_stat(source, &written) != 0 || !(written.valid & ZIP_STAT_SIZE) || zip_source_open(source) != 0)
        throw std::runtime_error("libzip: cannot read the archive back");
    QByteArray out(qsizetype(written.size), Qt::Uninitialized);
    const zip_int64_t got = zip_source_read(source, out.data(), written.size);
    zip_source_close(source);
    if (got != zip_int64_t(written.size))
        throw std::runtime_error("libzip: short archive");
    return out;
}

} // namespace

// Gives the whole of column D the style of cell D3, so that phone numbers typed below the examples
// are treated as text as well, and rewrites the sheet's dimension. D3 is the phone cell of the
// second, white example row, so the column takes over its white fill too.
QByteArray patchTemplateSheet(const QByteArray& sheetXml) {
    QString xml = QString::fromUtf8(sheetXml);

    static const QRegularExpression cellD3(QStringLiteral("<c\\s[^>]*\\br=\"D3\"[^>]*>"));
    static const QRegularExpression styleAttribute(QStringLiteral("\\ss=\"(\\d+)\""));
    QString style;
    if (const auto cell = cellD3.match(xml); cell.hasMatch()) {
        if (const auto s = styleAttribute.match(cell.captured(0)); s.hasMatch())
            style = s.captured(1);
    }

    static const QRegularExpression rowNumber(QStringLiteral("<row\\s[^>]*\\br=\"(\\d+)\""));
    // The highest row number sets the range: rows 1, 2 and 3 give A1:D3. Without any row it would
    // stay 0.
    int rows = 0;
    for (auto it = rowNumber.globalMatch(xml); it.hasNext();)
        rows = std::max(rows, it.next().captured(1).toInt());
    static const QRegularExpression dimension(QStringLiteral("<dimension\\s+ref=\"[^\"]*\"\\s*/>"));
    xml.replace(dimension, QStringLiteral("<dimension ref=\"A1:D%1\"/>").arg(rows));

    // If D3 or its style is not found, the column is left as it was.
    if (!style.isEmpty()) {
        static const QRegularExpression columnD(
            QStringLiteral("<col\\s(?=[^>]*\\bmin=\"4\")(?=[^>]*\\bmax=\"4\")[^>]*?(/?)>"));
        static const QRegularExpression oldStyle(QStringLiteral("\\sstyle=\"[^\"]*\""));
        if (const auto col = columnD.match(xml); col.hasMatch()) {
            QString element = col.captured(0);
            // An existing style must go first, since an XML element may not carry the same
            // attribute twice.
            element.remove(oldStyle);
            // The insertion point lies before the closing bracket and, if captured, the slash: two
            // characters from the end for a self-closing element, otherwise one.
            const qsizetype end = element.size() - col.captured(1).size() - 1;
            element.insert(end, QStringLiteral(" style=\"") + style + QLatin1Char('"'));
            xml.replace(col.capturedStart(0), col.capturedLength(0), element);
        }
    }
    return xml.toUtf8();
}

QByteArray buildTemplate(const QString& tempBase) {
    // Declared before the file so that it is destroyed after it: the folder is removed once the
    // file is closed and its bytes are in memory.
    FolderGuard folder{platform::createWorkFolder(tempBase)};
    const QString path = QDir(folder.path).filePath(kTemplateFileName);
    writeWorkbook(path, folder.path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the written template");
    const QByteArray written = file.readAll();
    file.close();
    return replacePart(written, kSheetPart, patchTemplateSheet);
}

} // namespace dx::worker_import
