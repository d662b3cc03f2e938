/*
 * Builds the worker import template and looks at it from three sides: as openpyxl reads its cells
 * and styles, as raw sheet XML, and as the import itself reads it back. The fixture builds the
 * workbook anew for each of its tests and saves a copy, because the describing helper works on a
 * path while the import takes bytes. The patch step, which sets the dimension and the format of
 * column D, is also tested alone on a small piece of XML.
 */
#include "domain/worker_import/import_template.h"
#include "domain/worker_import/worker_import.h"
#include "workbooks.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dx;
using namespace dx::worker_import;

namespace {

// Two directories: the template is built in base, which must be empty afterwards, and the copy for
// the tests is saved elsewhere so that it can't disturb that check.
class ImportTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        bytes = worker_import::buildTemplate(base.path());
        // The file object is local, so it is flushed and closed when SetUp ends, before a test
        // reads the workbook by its path.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString path() const { return saved.filePath(worker_import::kTemplateFileName); }
    QTemporaryDir base, saved;
    QByteArray bytes;
};

// QJsonDocument takes only an array or object at the top, so the value is wrapped in an array and
// the outer brackets are cut off again: 28 becomes [28] and then 28.
QString json(const QJsonValue& v) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

} // namespace

TEST_F(ImportTemplateTest, LeavesNoFileBehind) {
    EXPECT_TRUE(QDir(base.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

TEST_F(ImportTemplateTest, OpenpyxlSeesTheSheetCellsSizesAndStyles) {
    const QJsonObject seen = test::describeWorkbook(path());
    EXPECT_EQ(json(seen["sheets"]), R"(["Nhân công"])");

    // Fragments without braces, put together with a value below. Row 2 has the blue fill and row 3
    // the white one; the phone is stored as text so that its leading zero survives.
    const QString header =
        R"("font":["Arial",12,true,"FFFFFFFF"],"fill":["solid","FF0069CA"],"align":["left","center"],"format":"General")";
    const QString blue = R"("font":["Arial",12,false,"FF1A1143"],"fill":["solid","FFE7F3FF"])";
    const QString white = R"("font":["Arial",12,false,"FF1A1143"],"fill":["solid","FFFFFFFF"])";
    const QString text = R"("align":["left","center"],"format":"@")";
    const QString money = R"("align":["right","center"],"format":"#,##0")";
    const std::vector<std::pair<const char*, QString>> expected = {
        {"A1", R"({"value":"Họ tên","type":"s",)" + header + "}"},
        {"B1", R"({"value":"Vị trí","type":"s",)" + header + "}"},
        {"C1", R"({"value":"Mức lương","type":"s",)" + header + "}"},
        {"D1", R"({"value":"Số điện thoại","type":"s",)" + header + "}"},
        {"A2", R"({"value":"Đỗ Minh Khang","type":"s",)" + blue + "," + text + "}"},
        {"B2", R"({"value":"Thợ chính","type":"s",)" + blue + "," + text + "}"},
        {"C2", R"({"value":450000,"type":"n",)" + blue + "," + money + "}"},
        {"D2", R"({"value":"0901234567","type":"s",)" + blue + "," + text + "}"},
        {"A3", R"({"value":"Hồ Thu Hà","type":"s",)" + white + "," + text + "}"},
        {"B3", R"({"value":"Thợ phụ","type":"s",)" + white + "," + text + "}"},
        {"C3", R"({"value":350000,"type":"n",)" + white + "," + money + "}"},
        {"D3", R"({"value":"0987654321","type":"s",)" + white + "," + text + "}"},
    };
    const QJsonObject cells = seen["cells"].toObject();
    for (const auto& [cell, want] : expected) {
        // Comparing parsed objects makes the order of the keys irrelevant.
        const QJsonObject wanted = QJsonDocument::fromJson(want.toUtf8()).object();
        // A typing error in an expected text would parse to an empty object, which equals what a
        // missing cell gives, and the comparison would pass without testing anything.
        ASSERT_FALSE(wanted.isEmpty()) << want.toStdString();
        EXPECT_EQ(cells[cell].toObject(), wanted) << cell << ": " << json(cells[cell]).toStdString();
    }
    // The built-in formats 0, 49 and 3, no custom ones.
    EXPECT_FALSE(seen["customFormats"].toBool());

    // Excel shows these widths; the file stores them with the font's padding.
    const QJsonObject widths = seen["widths"].toObject();
    // For column A the file must hold 32 + 0.7109375 = 32.7109375.
    const std::vector<std::pair<const char*, double>> shown = {{"A", 32}, {"B", 24}, {"C", 21}, {"D", 24}};
    for (const auto& [column, width] : shown)
        EXPECT_NEAR(widths[column].toDouble(), width + 0.7109375, 1e-9) << column;
    EXPECT_EQ(json(seen["heights"]), R"({"1":28,"2":23,"3":23})");
}

TEST_F(ImportTemplateTest, TheDimensionCoversA1ToD3AndColumnDCarriesTheTextFormatOfD3) {
    const QJsonObject seen = test::describeWorkbook(path());
    EXPECT_EQ(json(seen["dimension"]), R"(["<dimension ref=\"A1:D3\"/>"])");
    EXPECT_EQ(seen["columnDFormat"].toString(), "@");
    const QString d3 = seen["d3"].toArray().at(0).toString();
    // Takes what stands between s=" and the next quote: from r="D3" s="7" t="s" it gets 7.
    const QString style = d3.section("s=\"", 1).section('"', 0, 0);
    ASSERT_FALSE(style.isEmpty()) << d3.toStdString();
    int columnD = 0;
    for (const auto& col : seen["cols"].toArray()) {
        const QString element = col.toString();
        // Only an element for column D alone counts; one that spans several columns is passed
        // over.
        if (!element.contains("min=\"4\" max=\"4\""))
            continue;
        ++columnD;
        EXPECT_TRUE(element.contains(" style=\"" + style + "\"")) << element.toStdString();
    }
    // Without this count the loop would pass when no such element exists at all.
    EXPECT_EQ(columnD, 1);
}

TEST(ImportTemplatePatch, SheetXmlChanges) {
    // Column D starts with style 1 while D3 has 7 and its neighbour C3 has 4, so the result shows
    // which cell the style was taken from.
    const QByteArray before =
        R"(<worksheet><dimension ref="A1"/><cols><col min="1" max="1" width="32"/><col min="4" max="4" width="24" style="1"/></cols>)"
        R"(<sheetData><row r="1"><c r="A1"/></row><row r="3" ht="23"><c r="C3" s="4"><v>1</v></c><c r="D3" s="7" t="s"><v>2</v></c></row></sheetData></worksheet>)";
    const QByteArray after = worker_import::patchTemplateSheet(before);
    EXPECT_TRUE(after.contains(R"(<dimension ref="A1:D3"/>)")) << after.toStdString();
    EXPECT_TRUE(after.contains(R"(<col min="4" max="4" width="24" style="7"/>)")) << after.toStdString();
    EXPECT_TRUE(after.contains(R"(<col min="1" max="1" width="32"/>)"));

    // Without a style on D3 the column is left as it was.
    QByteArray unstyled = before;
    // The attribute t="s" stays, so it mustn't be mistaken for a style.
    unstyled.replace(R"(<c r="D3" s="7" t="s">)", R"(<c r="D3" t="s">)");
    EXPECT_TRUE(worker_import::patchTemplateSheet(unstyled).contains(R"(<col min="4" max="4" width="24" style="1"/>)"));
}

TEST_F(ImportTemplateTest, TheUnchangedTemplateImportsAsItsTwoExamples) {
    // Exactly two rows also means that the header isn't read as a worker.
    const ImportResult result = readWorkbook(bytes);
    EXPECT_TRUE(result.problems.isEmpty());
    ASSERT_EQ(result.validRows.size(), 2u);
    EXPECT_EQ(result.validRows[0].name, "Đỗ Minh Khang");
    EXPECT_EQ(result.validRows[0].role, "Thợ chính");
    EXPECT_EQ(result.validRows[0].dailyRate, 450000);
    EXPECT_EQ(result.validRows[0].phone, "0901234567");
    EXPECT_EQ(result.validRows[1].name, "Hồ Thu Hà");
    EXPECT_EQ(result.validRows[1].dailyRate, 350000);
    EXPECT_EQ(result.validRows[1].phone, "0987654321");
}

TEST_F(ImportTemplateTest, APhoneTypedIntoD4StaysText) {
    const QString filled = saved.filePath("filled.xlsx");
    // Loads the saved template, fills row 4 and saves it under a new name. B4 is left empty on
    // purpose, so the role has to come from the default, and the third valid row follows the two
    // examples.
    const QByteArray edited = test::writeWorkbook(
        QJsonObject{{"path", filled},
                    {"load", path()},
                    {"set", QJsonObject{{"A4", "Lê Văn Tư"}, {"C4", 400000}, {"D4", "0912345678"}}}});
    const ImportResult result = readWorkbook(edited);
    EXPECT_TRUE(result.problems.isEmpty());
    ASSERT_EQ(result.validRows.size(), 3u);
    EXPECT_EQ(result.validRows[2].name, "Lê Văn Tư");
    EXPECT_EQ(result.validRows[2].role, "Công nhân");
    EXPECT_EQ(result.validRows[2].phone, "0912345678");
    // The text format of column D must outlast being loaded and saved by another program.
    EXPECT_EQ(test::describeWorkbook(filled)["columnDFormat"].toString(), "@");
}
