/*
 * Exercises the xlsx reader end to end: a test describes a workbook as a JSON job, the fixture has
 * it written and hands back its bytes, and the reader opens those bytes and returns sheets whose
 * cells are then compared. Jobs either list sheets with rows or spell out package parts as raw
 * XML, which allows markup that an ordinary writer would not produce. Opening comes first and
 * reading a sheet second, and the error tests depend on which of the two steps throws. The last
 * test needs no workbook and checks column letters alone.
 */
#include "workbooks.h"
#include "xlsx/xlsx_reader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dx;
using xlsx::Cell;

namespace {

class XlsxReaderTest : public ::testing::Test {
protected:
    // JSON literals pick this overload, ready-made objects the one below. Both write to the same
    // book.xlsx, so a test that needs several workbooks keeps the returned bytes rather than the
    // file.
    QByteArray workbook(const QByteArray& job) { return test::writeWorkbook(dir.filePath("book.xlsx"), job); }
    QByteArray workbook(QJsonObject job) {
        // The job was taken by value, so adding the path leaves the caller's object unchanged.
        job.insert("path", dir.filePath("book.xlsx"));
        return test::writeWorkbook(job);
    }
    // The test framework builds a new fixture for each test, so each one gets its own directory,
    // removed when the fixture is destroyed.
    QTemporaryDir dir;
};

// Looks a cell up by 1-based row and column, as spreadsheets number them. Rows may be shorter than
// the sheet is wide, so a position outside the stored data yields an empty cell. An Empty result
// therefore does not tell a stored blank from a missing one.
const Cell& at(const xlsx::Sheet& sheet, int row, int column) {
    static const Cell empty;
    // The cast to an unsigned type makes one comparison cover both ends: row 0 becomes a huge
    // index and fails just like a row past the last.
    if (size_t(row - 1) >= sheet.rows.size())
        return empty;
    const auto& cells = sheet.rows[size_t(row - 1)];
    return size_t(column - 1) < cells.size() ? cells[size_t(column - 1)] : empty;
}

// A hand-written workbook with the workbook part named by the package's
// relationships, so its sheets' targets resolve against that folder.
QJsonObject handWrittenJob(const QString& sheetXml, const QString& sharedStrings = {}) {
    // The sheet's target is absolute and contains a ".." step, while the shared strings' target is
    // relative to book/. Tests built on these parts need both forms resolved.
    QJsonObject parts{
        {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "officeDocument\" Target=\"book/main.xml\"/></Relationships>"},
        {"book/main.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                          "<sheet name=\"Một\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>"},
        {"book/_rels/main.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "worksheet\" Target=\"/book/sheets/../sheets/s.xml\"/>"
         "<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "sharedStrings\" Target=\"strings.xml\"/></Relationships>"},
        {"book/sheets/s.xml",
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + sheetXml +
             "</sheetData></worksheet>"},
    };
    // Without shared strings the part is left out, yet the relationship rId8 still names it.
    // Workbooks made that way must open all the same.
    if (!sharedStrings.isEmpty())
        parts.insert("book/strings.xml", "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                                             sharedStrings + "</sst>");
    return QJsonObject{{"parts", parts}};
}

} // namespace

TEST_F(XlsxReaderTest, ReadsOpenpyxlCellsInWorkbookSheetOrder) {
    const auto bytes = workbook(R"({"sheets": [
        {"title": "Zeta", "rows": [
            ["chữ Việt", 42, {"float": 1.5}, true, "=1+1", {"date": "2024-01-05"}, null, "  sau ô trống "],
            [],
            [null, null, false]]},
        {"title": "Alpha", "rows": []},
        {"title": "Giữa", "rows": [[-7]]}]})");
    const auto book = xlsx::Workbook::open(bytes);
    // The titles are in neither alphabetical nor reverse order, so sorting them would show up
    // here.
    EXPECT_EQ(book.sheetNames(), QStringList({"Zeta", "Alpha", "Giữa"}));

    const auto sheet = book.sheet(0);
    EXPECT_EQ(sheet.name, "Zeta");
    // The empty second row still takes a place, otherwise the third row's cells would move up to
    // row 2.
    ASSERT_EQ(sheet.rows.size(), 3u);
    EXPECT_EQ(sheet.columnCount, 8);
    EXPECT_EQ(at(sheet, 1, 1).type, Cell::Type::Text);
    EXPECT_EQ(at(sheet, 1, 1).text, "chữ Việt");
    EXPECT_EQ(at(sheet, 1, 2).type, Cell::Type::Number);
    EXPECT_EQ(at(sheet, 1, 2).number, 42);
    EXPECT_EQ(at(sheet, 1, 3).number, 1.5);
    EXPECT_EQ(at(sheet, 1, 4).type, Cell::Type::Boolean);
    EXPECT_EQ(at(sheet, 1, 4).number, 1);
    EXPECT_TRUE(at(sheet, 1, 5).formula);
    EXPECT_FALSE(at(sheet, 1, 1).formula);
    // Dates are the serial day numbers the file stores.
    EXPECT_EQ(at(sheet, 1, 6).type, Cell::Type::Number);
    // 1 January 2024 is serial day 45292, so 5 January is 45296.
    EXPECT_EQ(at(sheet, 1, 6).number, 45296);
    // The null leaves a gap rather than shifting the text after it from column 8 to column 7.
    EXPECT_EQ(at(sheet, 1, 7).type, Cell::Type::Empty);
    EXPECT_EQ(at(sheet, 1, 8).text, "  sau ô trống ");
    EXPECT_TRUE(sheet.rows[1].empty());
    EXPECT_EQ(at(sheet, 3, 3).type, Cell::Type::Boolean);
    // False and an empty cell could both give the number 0, so the type is checked as well.
    EXPECT_EQ(at(sheet, 3, 3).number, 0);
    EXPECT_EQ(at(sheet, 3, 1).type, Cell::Type::Empty);

    EXPECT_TRUE(book.sheet(1).rows.empty());
    EXPECT_EQ(book.sheet(1).columnCount, 0);
    // The temporary sheet lives until the end of the full expression, long enough for the number
    // to be read through the returned reference.
    EXPECT_EQ(at(book.sheet(2), 1, 1).number, -7);
}

TEST_F(XlsxReaderTest, ReadsInlineAndRichStringsCellsWithoutReferencesAndCachedFormulaResults) {
    // A cell without a reference takes the column after the previous one: B2 is column 2, so the
    // next four land in columns 3 to 6, before H2 jumps to 8. The row without a number likewise
    // follows row 2 as row 3.
    const auto bytes = workbook(handWrittenJob(
        "<row r=\"2\">"
        "<c r=\"B2\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> nội dòng</t></is></c>"
        "<c t=\"s\"><v>0</v></c>"
        "<c t=\"str\"><f>A1&amp;\"x\"</f><v>kết quả</v></c>"
        "<c><f t=\"shared\" si=\"0\"/><v>12</v></c>"
        "<c t=\"e\"><v>#DIV/0!</v></c>"
        "<c r=\"H2\" s=\"3\"/>"
        "<c r=\"I2\"><f>NOW()</f><v></v></c>"
        "</row><row><c r=\"A3\" t=\"s\"><v>1</v></c></row>",
        "<si><r><t>Hai </t></r><r><rPr><b/></rPr><t>phần</t></r><rPh sb=\"0\" eb=\"1\"><t>PHONETIC</t></rPh></si>"
        "<si><t>ba</t></si>"));
    const auto book = xlsx::Workbook::open(bytes);
    ASSERT_EQ(book.sheetNames(), QStringList({"Một"}));
    const auto sheet = book.sheet(0);
    ASSERT_EQ(sheet.rows.size(), 3u);
    // The file starts at row 2, so row 1 is filled in as empty to keep index and row number in
    // step.
    EXPECT_TRUE(sheet.rows[0].empty());
    EXPECT_EQ(at(sheet, 2, 2).text, " nội dòng");
    // The two runs of shared string 0 are joined, and the phonetic text beside them is left out.
    EXPECT_EQ(at(sheet, 2, 3).text, "Hai phần");
    EXPECT_EQ(at(sheet, 2, 4).type, Cell::Type::Text);
    EXPECT_EQ(at(sheet, 2, 4).text, "kết quả");
    EXPECT_TRUE(at(sheet, 2, 4).formula);
    EXPECT_EQ(at(sheet, 2, 5).number, 12);
    EXPECT_TRUE(at(sheet, 2, 5).formula);
    EXPECT_EQ(at(sheet, 2, 6).type, Cell::Type::Error);
    EXPECT_EQ(at(sheet, 2, 6).text, "#DIV/0!");
    // A styled cell without a value is not kept; a formula without its result is.
    EXPECT_EQ(at(sheet, 2, 8).type, Cell::Type::Empty);
    EXPECT_EQ(at(sheet, 2, 9).type, Cell::Type::Empty);
    EXPECT_TRUE(at(sheet, 2, 9).formula);
    EXPECT_EQ(sheet.columnCount, 9);
    EXPECT_EQ(at(sheet, 3, 1).text, "ba");
}

TEST_F(XlsxReaderTest, SheetLimitsCountOnlyCellsThatHoldSomething) {
    const auto bytes = workbook(handWrittenJob("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"XFD1\" s=\"2\"/></row>"
                                               "<row r=\"2\"><c r=\"C2\"><v>3</v></c></row>"
                                               "<row r=\"900\" s=\"1\"/>"));
    const auto book = xlsx::Workbook::open(bytes);
    // The limits are rows, then columns, and both are inclusive. Only A1 and C2 hold values,
    // giving 2 rows and 3 columns; the styled XFD1 and the bare row 900 add nothing.
    const auto sheet = book.sheet(0, {2, 3});
    EXPECT_EQ(sheet.rows.size(), 2u);
    EXPECT_EQ(sheet.columnCount, 3);
    // Each limit is lowered by one in turn, so row 2 and then column C is the one that goes over.
    EXPECT_THROW(book.sheet(0, {1, 3}), xlsx::SheetTooLargeError);
    EXPECT_THROW(book.sheet(0, {2, 2}), xlsx::SheetTooLargeError);
}

TEST_F(XlsxReaderTest, RefusesWhatIsNotAReadableWorkbook) {
    struct Case {
        const char* tag;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"not a zip", QByteArray("Họ tên,Vị trí\nAn,Thợ\n")},
        {"empty file", QByteArray()},
        {"password-protected (compound file)", workbook(R"({"encrypted": true})")},
        {"zip without a workbook", workbook(R"({"parts": {"a.txt": "hello"}})")},
        {"broken workbook XML", workbook(R"({"parts": {"xl/workbook.xml": "<workbook><sheets><sheet"}})")},
        {"undeclared prefix", workbook(R"({"parts": {"xl/workbook.xml": "<workbook><x:sheets/></workbook>"}})")},
        {"attribute twice", workbook(R"({"parts": {"xl/workbook.xml": "<workbook a=\"1\" a=\"2\"/>"}})")},
        // Workbooks carry none; refused rather than expanded.
        {"document type", workbook(R"({"parts": {"xl/workbook.xml": "<!DOCTYPE w [<!ENTITY e \"x\">]><workbook/>"}})")},
        {"control character", workbook(R"({"parts": {"xl/workbook.xml": "<workbook>\u0001</workbook>"}})")},
        {"bad name", workbook(R"({"parts": {"xl/workbook.xml": "<workbook><8sheets/></workbook>"}})")},
        {"bad reference", workbook(R"({"parts": {"xl/workbook.xml": "<workbook>&#0;</workbook>"}})")},
        {"end tag of another", workbook(R"({"parts": {"xl/workbook.xml": "<workbook><sheets></workbook></sheets>"}})")},
    };
    // The tag is printed on failure, since the bytes alone would not show which case broke.
    for (const auto& c : cases) {
        EXPECT_THROW(xlsx::Workbook::open(c.bytes), xlsx::UnreadableError) << c.tag;
    }
    // A sheet whose recorded size understates what it inflates to is refused
    // (the reader inflates no more than was recorded).
    QJsonObject job = handWrittenJob("");
    // toObject() returns a copy, so the edited parts have to be stored back into the job.
    QJsonObject parts = job["parts"].toObject();
    // The handwritten sheet makes way for a part of zeros under the same name, so the relationship
    // now leads to that one.
    parts.remove("book/sheets/s.xml");
    job["parts"] = parts;
    job["zero_part"] = 64 * 1024 * 1024;
    job["zero_name"] = "book/sheets/s.xml";
    job["lie"] = true;
    const auto lying = workbook(job);
    // Opening stands outside the expectation because it has to succeed here: the mismatch shows
    // only once the sheet itself is read.
    const auto book = xlsx::Workbook::open(lying);
    EXPECT_THROW(book.sheet(0), xlsx::UnreadableError);
}

TEST_F(XlsxReaderTest, ArchiveLimitsAreCheckedBeforeAnythingIsInflated) {
    // openpyxl writes 9 parts of its own.
    const auto parts2000 = workbook(R"({"sheets": [{"title": "A", "rows": [["x"]]}], "filler_parts": 1991})");
    const auto parts2001 = workbook(R"({"sheets": [{"title": "A", "rows": [["x"]]}], "filler_parts": 1992})");
    EXPECT_NO_THROW(xlsx::Workbook::open(parts2000));
    EXPECT_THROW(xlsx::Workbook::open(parts2001), xlsx::ArchiveTooLargeError);

    // 256 MiB of zeros pack into a quarter of a megabyte.
    const auto bomb = workbook(R"({"sheets": [{"title": "A", "rows": [["x"]]}], "zero_part": 268435456})");
    // Shows that the packed size is small, so the refusal below must come from the unpacked size.
    EXPECT_LT(bomb.size(), 1024 * 1024);
    EXPECT_THROW(xlsx::Workbook::open(bomb), xlsx::ArchiveTooLargeError);
}

TEST_F(XlsxReaderTest, ReadsTheXmlThatSpreadsheetProgramsWrite) {
    // Prefixed elements, references, CDATA, comments, processing instructions
    // and line ends as other writers leave them.
    QJsonObject job = handWrittenJob("");
    QJsonObject parts = job["parts"].toObject();
    parts["book/sheets/s.xml"] =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<!-- written by hand -->"
        "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>"
        "<x:row r = '1' ><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>Nguy&#7877;n &amp; "
        "&#x110;&#xF4;&lt;&gt;&quot;&apos;</x:t></x:is></x:c>"
        "<x:c r=\"B1\" t=\"inlineStr\"><x:is><x:t><![CDATA[<b>&amp;</b>]]> sau<?pi x?><!-- c --></x:t></x:is></x:c>"
        "<x:c r=\"C1\" t=\"str\"><x:v>hai\r\ndòng\rba</x:v></x:c>"
        "<x:c r=\"D1\" t=\"inlineStr\"><x:is><x:t>ngo&#224;i<x:b>trong</x:b></x:t></x:is></x:c>"
        "<x:c r=\"E1\"><x:v> 1.5e3 </x:v></x:c></x:row>"
        "</x:sheetData></x:worksheet>";
    job["parts"] = parts;
    const auto sheet = xlsx::Workbook::open(workbook(job)).sheet(0);
    // Decimal and hexadecimal references are both decoded: 7877 is ễ, and hexadecimal 110 is Đ.
    EXPECT_EQ(at(sheet, 1, 1).text, u"Nguyễn & Đô<>\"'");
    // Inside CDATA the text is literal, so &amp; stays as written. The processing instruction and
    // the comment add nothing.
    EXPECT_EQ(at(sheet, 1, 2).text, "<b>&amp;</b> sau");
    // XML turns both a CR LF pair and a lone CR into a single line feed.
    EXPECT_EQ(at(sheet, 1, 3).text, "hai\ndòng\nba");
    // Text inside an unexpected child element is kept, in document order.
    EXPECT_EQ(at(sheet, 1, 4).text, u"ngoàitrong");
    // The spaces around the number are ignored and the exponent is applied.
    EXPECT_EQ(at(sheet, 1, 5).number, 1500);
}

TEST_F(XlsxReaderTest, TextNestedDeeperThanAnyWorkbookIsRefusedWithoutExhaustingTheStack) {
    // Wraps the text in that many nested elements, at seven characters of tags per level.
    const auto nested = [](int depth, const char* text) {
        return QString("<x>").repeated(depth) + text + QString("</x>").repeated(depth);
    };
    // Real rich text nests a few levels; a couple of hundred still reads.
    const auto deepButFine = xlsx::Workbook::open(workbook(handWrittenJob(
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + nested(200, "chữ") + "</t></is></c></row>")));
    EXPECT_EQ(at(deepButFine.sheet(0), 1, 1).text, "chữ");

    struct Case {
        const char* tag;
        QJsonObject job;
    };
    const std::vector<Case> cases = {
        {"inline string", handWrittenJob("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + nested(60'000, "x") +
                                         "</t></is></c></row>")},
        {"cell value",
         handWrittenJob("<row r=\"1\"><c r=\"A1\" t=\"str\"><v>" + nested(60'000, "x") + "</v></c></row>")},
        {"shared string", handWrittenJob("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
                                         "<si><t>" + nested(60'000, "x") + "</t></si>")},
    };
    for (const auto& c : cases) {
        const auto bytes = workbook(c.job);
        // At 60,000 levels the tags alone take 420,000 characters, yet they pack into under 4 KiB,
        // so file size gives no warning of the depth.
        EXPECT_LT(bytes.size(), 4096) << c.tag;
        // Opening and reading share one expression, so the refusal may come from either step.
        EXPECT_THROW(xlsx::Workbook::open(bytes).sheet(0), xlsx::UnreadableError) << c.tag;
    }
}

// Letters work as base-26 digits running from 1 to 26, with no zero: CV is 3 * 26 + 22 = 100, and
// XFD is 24 * 676 + 6 * 26 + 4 = 16384. Reading stops at the first digit, so B12 gives 2, and a
// reference without letters gives 0, which is no valid column.
TEST(XlsxColumnNumber, LettersToNumbers) {
    EXPECT_EQ(xlsx::columnNumber(u"A"), 1);
    EXPECT_EQ(xlsx::columnNumber(u"Z"), 26);
    EXPECT_EQ(xlsx::columnNumber(u"AA"), 27);
    EXPECT_EQ(xlsx::columnNumber(u"CV"), 100);
    EXPECT_EQ(xlsx::columnNumber(u"XFD"), 16384);
    EXPECT_EQ(xlsx::columnNumber(u"B12"), 2);
    EXPECT_EQ(xlsx::columnNumber(u"12"), 0);
}
