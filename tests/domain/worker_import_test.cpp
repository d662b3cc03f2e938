/*
 * Follows a worker import from workbook bytes to stored rows. The tests describe workbooks in
 * JSON, have them written as .xlsx and pass the bytes to readWorkbook, which returns valid rows
 * together with a list of problems, or throws FormatError when the file as a whole cannot be used.
 * addImportedWorkers then takes such a result and stores its rows for one site, all or none. The
 * duplicate count works on plain values and needs neither a file nor a database.
 */
#include "base/errors.h"
#include "db/stores.h"
#include "domain/worker_import/worker_import.h"
#include "test_support.h"
#include "workbooks.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dx;
using namespace dx::worker_import;
using test::await;

namespace {

// Default rows list their cells in this order. A test that passes another header has to order its
// cells to match.
const QJsonArray kHeader{"Họ tên", "Vị trí", "Mức lương", "Số điện thoại"};

// A sheet for the writer's job. (A QJsonArray made of one QJsonArray would be a copy, not a nesting.)
QJsonObject sheet(const QString& title, const std::vector<QJsonArray>& rows) {
    QJsonArray all;
    for (const auto& r : rows)
        all.append(r);
    return QJsonObject{{"title", title}, {"rows", all}};
}

// One text per list, so that a mismatch is printed as readable lines.
std::string lines(const QStringList& list) { return list.join("\n").toStdString(); }

class WorkerImportTest : public ::testing::Test {
protected:
    // extra carries further options for the writer. It is taken by value and completed here, so
    // path and sheets replace entries of the same name.
    QByteArray book(const QJsonArray& sheets, QJsonObject extra = {}) {
        extra.insert("path", dir.filePath(QString("book%1.xlsx").arg(++made)));
        extra.insert("sheets", sheets);
        return test::writeWorkbook(extra);
    }
    // One sheet: the header, then the rows.
    QByteArray rows(const std::vector<QJsonArray>& rows, const QJsonArray& header = kHeader) {
        // The header takes row 1 of the sheet, so the first entry of rows is row 2 in the problem
        // texts.
        std::vector<QJsonArray> all{header};
        all.insert(all.end(), rows.begin(), rows.end());
        return book(QJsonArray{sheet("Nhân công", all)});
    }
    // Gives the text of the refusal, or "(read)" when the workbook was accepted. No expected
    // message equals that, so a missing refusal shows up in the comparison.
    static QString failure(const QByteArray& bytes) {
        try {
            worker_import::readWorkbook(bytes);
        } catch (const base::FormatError& e) {
            return e.message();
        }
        return "(read)";
    }
    // A workbook of one hand-written sheet around these rows.
    QByteArray handWritten(const QString& rowsXml) {
        // The parts form a chain that has to stay linked: _rels/.rels points to the workbook,
        // whose sheet carries the id rId1, and the workbook's own relationships lead from rId1 to
        // sheet1.xml. rowsXml is pasted in unescaped, so the caller supplies finished markup.
        const QString rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
        const QJsonObject parts{
            {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
            {"_rels/.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"" + rel +
                                "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
            {"xl/workbook.xml", "<workbook xmlns:r=\"" + rel +
                                    "\"><sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
            {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"" + rel +
                                               "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
            {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rowsXml + "</sheetData></worksheet>"},
        };
        return test::writeWorkbook(
            QJsonObject{{"path", dir.filePath(QString("hand%1.xlsx").arg(++made))}, {"parts", parts}});
    }
    QTemporaryDir dir;
    // Numbers the files of one test, so a second workbook does not overwrite the first.
    int made = 0;
};

const QString kHeaderMessage = "Dòng 1 cần đủ 4 cột không trùng tên: Họ tên, Vị trí, Mức lương, Số điện thoại.";

} // namespace

TEST_F(WorkerImportTest, HeaderColumnsAreFoundByFoldedNameInAnyOrder) {
    // The cells follow this test's own header, with the phone second and the wage fourth. Folding
    // drops case and accents, which lets "vi tri" stand for Vị trí, and the unknown fifth column
    // is ignored.
    const auto result =
        worker_import::readWorkbook(rows({QJsonArray{"Lan", "0901 234 567", "Thợ phụ", 300000, "ghi chú"}},
                                         {"HỌ TÊN", "Số Điện Thoại", "vi tri", "MỨC LƯƠNG", "Ghi chú"}));
    ASSERT_TRUE(result.problems.isEmpty()) << result.problems.join("\n").toStdString();
    ASSERT_EQ(result.validRows.size(), 1u);
    const auto& w = result.validRows[0];
    EXPECT_EQ(w.name, "Lan");
    EXPECT_EQ(w.role, "Thợ phụ");
    EXPECT_EQ(w.dailyRate, 300000);
    EXPECT_EQ(w.phone, "0901 234 567");
    // The sheet has no column for this; imported workers start as active.
    EXPECT_TRUE(w.active);
}

TEST_F(WorkerImportTest, HeadersThatAreMissingOrRepeatedAreRefused) {
    // Matching is exact after folding: the extra word in "Họ và tên" makes it a different name,
    // whereas " họ TÊN " folds to the same name as the first column and counts as a repeat.
    const std::vector<std::pair<const char*, QJsonArray>> cases = {
        {"Họ và tên", {"Họ và tên", "Vị trí", "Mức lương", "Số điện thoại"}},
        {"two Họ tên", {"Họ tên", "Vị trí", "Mức lương", "Số điện thoại", " họ TÊN "}},
        {"no phone column", {"Họ tên", "Vị trí", "Mức lương"}},
    };
    for (const auto& [tag, header] : cases)
        EXPECT_EQ(failure(rows({QJsonArray{"An", "Thợ", 1, "0901234567"}}, header)), kHeaderMessage) << tag;
}

TEST_F(WorkerImportTest, EveryRowIsCheckedAndItsProblemsListedInOrder) {
    // Skipped rows still count, so the numbers in the problems are those the user sees in the
    // spreadsheet. A wage typed as text may have dots between thousands or a đ behind it:
    // "450.000" and "450000 đ" both give 450000. A phone stored as a number is taken as its
    // digits, and the lost leading 0 is not put back.
    const auto result = worker_import::readWorkbook(rows({
        QJsonArray{"  Đỗ Minh Khang ", "Thợ chính", 450000, "0901234567"},      // 2: valid
        QJsonArray{"   ", " ", "  ", "   "},                                    // 3: skipped
        QJsonArray{"Số thực", "", QJsonObject{{"float", 450000.0}}, ""},        // 4: valid, role and phone default
        QJsonArray{"Chữ chấm", "Phụ", "450.000", 901234567},                    // 5: valid, phone lost its 0
        QJsonArray{"Chữ đ", "Phụ", "450000 đ", ""},                             // 6: valid
        QJsonArray{"Lẻ", "Phụ", 450000.5, ""},                                  // 7
        QJsonArray{"Âm", "Phụ", -1, ""},                                        // 8
        QJsonArray{"Trống", "Phụ", QJsonValue(), ""},                           // 9
        QJsonArray{"Công thức", "Phụ", "=400000+50000", ""},                    // 10
        QJsonArray{123, "Phụ", 1, ""},                                          // 11
        QJsonArray{"Số vị trí", 5, 1, "0901.234.567"},                          // 12
        QJsonArray{"Điện thoại lẻ", "", 1, 901234567.5},                        // 13
        QJsonArray{"Điện thoại ngắn", "", 1, "0901 234"},                       // 14
        QJsonArray{QString(101, 'a'), QString(81, 'b'), "x", QString(25, '1')}, // 15
        QJsonArray{QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue()},     // 16: skipped
        QJsonArray{QJsonObject{{"date", "2024-01-05"}}, "", 1, ""},             // 17: a date is a number
    }));
    // Problems follow the rows, and within a row the order is fixed: formula, name, role, wage,
    // phone. Row 10 gets two entries because its formula has no stored result, which leaves the
    // wage empty too.
    const QStringList expected = {
        "Dòng 7 • mức lương phải là số nguyên VNĐ không âm",
        "Dòng 8 • mức lương phải là số nguyên VNĐ không âm",
        "Dòng 9 • mức lương phải là số nguyên VNĐ không âm",
        "Dòng 10 • hãy thay công thức bằng giá trị, mức lương phải là số nguyên VNĐ không âm",
        "Dòng 11 • họ tên không hợp lệ",
        "Dòng 12 • vị trí không hợp lệ",
        "Dòng 13 • số điện thoại không hợp lệ",
        "Dòng 14 • số điện thoại không hợp lệ",
        "Dòng 15 • họ tên không hợp lệ, vị trí không hợp lệ, mức lương phải là số nguyên VNĐ không âm, số điện thoại "
        "không hợp lệ",
        "Dòng 17 • họ tên không hợp lệ",
    };
    EXPECT_EQ(lines(result.problems), lines(expected));
    // Good rows are kept in sheet order even when others fail: indexes 0 to 3 are rows 2, 4, 5 and
    // 6.
    ASSERT_EQ(result.validRows.size(), 4u);
    EXPECT_EQ(result.validRows[0].name, "Đỗ Minh Khang");
    EXPECT_EQ(result.validRows[0].dailyRate, 450000);
    EXPECT_EQ(result.validRows[1].role, "Công nhân");
    EXPECT_EQ(result.validRows[1].phone, "");
    EXPECT_EQ(result.validRows[1].dailyRate, 450000);
    EXPECT_EQ(result.validRows[2].phone, "901234567");
    EXPECT_EQ(result.validRows[2].dailyRate, 450000);
    EXPECT_EQ(result.validRows[3].dailyRate, 450000);
    // Four rows are valid, yet the problems in the others block the whole result.
    EXPECT_FALSE(result.canSave());
}

TEST_F(WorkerImportTest, ARowOfFormulasWithoutResultsIsReportedNotSkipped) {
    // openpyxl stores formulas without computed values, so every cell of row 3 reads as empty text.
    const auto result = worker_import::readWorkbook(rows({
        QJsonArray{"An", "Thợ phụ", 300000, "0901234567"},
        QJsonArray{"=A2", "=B2", "=C2", "=D2"},
        QJsonArray{QJsonValue(), QJsonValue(), "=C2*2", QJsonValue()},
    }));
    // Read by their values alone, these rows would look as blank as the skipped ones above, so the
    // presence of a formula has to count. Role and phone are not complained about, because both
    // may be empty.
    EXPECT_EQ(
        lines(result.problems),
        "Dòng 3 • hãy thay công thức bằng giá trị, họ tên không hợp lệ, mức lương phải là số nguyên VNĐ không âm\n"
        "Dòng 4 • hãy thay công thức bằng giá trị, họ tên không hợp lệ, mức lương phải là số nguyên VNĐ không âm");
    ASSERT_EQ(result.validRows.size(), 1u);
    EXPECT_EQ(result.validRows[0].name, "An");
    EXPECT_FALSE(result.canSave());
}

TEST_F(WorkerImportTest, AHeaderWithoutWorkersOrOnlyBadRowsCannotBeSaved) {
    // The blank row is skipped, which leaves no worker and no faulty row. The problem therefore
    // concerns the sheet and has no row number.
    const auto empty = worker_import::readWorkbook(rows({QJsonArray{" ", "", QJsonValue(), ""}}));
    EXPECT_EQ(lines(empty.problems), "Chưa có dòng nhân công nào dưới tiêu đề.");
    EXPECT_TRUE(empty.validRows.empty());
    EXPECT_FALSE(empty.canSave());

    const auto bad = worker_import::readWorkbook(rows({QJsonArray{42, "", 1, ""}}));
    EXPECT_EQ(lines(bad.problems), "Dòng 2 • họ tên không hợp lệ");
    EXPECT_FALSE(bad.canSave());

    // The least a row needs is a name and a wage; role and phone are blank here.
    EXPECT_TRUE(worker_import::readWorkbook(rows({QJsonArray{"An", "", 1, ""}})).canSave());
}

TEST_F(WorkerImportTest, TheFirstSheetWithRowsIsRead) {
    // The empty sheet is passed over and reading stops at the second. The third would fail the
    // header rule if it were read.
    const auto bytes = book(QJsonArray{
        sheet("Trống", {}),
        sheet("Danh sách", {kHeader, QJsonArray{"Hà", "Phụ", 350000, ""}}),
        sheet("Khác", {QJsonArray{"x"}}),
    });
    const auto result = worker_import::readWorkbook(bytes);
    ASSERT_EQ(result.validRows.size(), 1u);
    EXPECT_EQ(result.validRows[0].name, "Hà");

    // With no rows in either sheet there is nothing to list problems for, so this is thrown and
    // not put into a result.
    EXPECT_EQ(failure(book(QJsonArray{sheet("A", {}), sheet("B", {})})), "Bảng tính trống.");
}

TEST_F(WorkerImportTest, FilesThatCannotBeReadOrAreTooLargeAreRefusedWithTheirTexts) {
    // Readable on its own, so a refusal of a workbook built from it comes from the option added to
    // it.
    const QJsonArray one{sheet("A", {kHeader, QJsonArray{"An", "", 1, ""}})};
    const QString unreadable = "Không đọc được tệp. Hãy dùng tệp .xlsx theo mẫu, không đặt mật khẩu.";
    const QString tooLarge = "Bảng tính quá lớn. Hãy tách thành các tệp nhỏ hơn.";
    const QString tooManyRows = "Hãy giữ tối đa 10.000 nhân công và bỏ các cột thừa.";

    // Plain separated text is not a zip archive, which an .xlsx file has to be.
    EXPECT_EQ(failure("Họ tên;Vị trí\nAn;Thợ"), unreadable);
    EXPECT_EQ(failure(test::writeWorkbook(dir.filePath("locked.xlsx"), R"({"encrypted": true})")), unreadable);
    // A file of about 2 KB whose cell text nests 60,000 elements.
    const QString nested = QString("<b>").repeated(60'000) + "An" + QString("</b>").repeated(60'000);
    const QByteArray deep = handWritten("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Họ tên</t></is></c></row>"
                                        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>" +
                                        nested + "</t></is></c></row>");
    // The nested tags alone are 420,000 characters, but they repeat and pack into under 4 KB. The
    // limit on file size therefore cannot catch this one, and the refusal has to come from reading
    // the XML.
    EXPECT_LT(deep.size(), 4096);
    EXPECT_EQ(failure(deep), unreadable);
    // This and the next case get the text for a workbook that is too large, not the one for a file
    // over the byte limit.
    EXPECT_EQ(failure(book(one, {{"zero_part", 40 * 1024 * 1024}})), tooLarge);
    EXPECT_EQ(failure(book(one, {{"filler_parts", 1992}})), tooLarge);
    // One byte over the limit. The bytes are no workbook either, so getting the size message shows
    // that the size is checked before anything is parsed.
    EXPECT_EQ(failure(QByteArray(worker_import::kImportFileLimit + 1, 'x')),
              "Tệp quá lớn. Hãy chia thành các tệp dưới 8 MB.");

    QJsonArray wide = kHeader;
    // Fills the header up to 101 columns, one more than is accepted. The fillers share one name,
    // which is allowed since the rule against repeats concerns the four required columns.
    while (wide.size() < 101)
        wide.append("thừa");
    EXPECT_EQ(failure(book(QJsonArray{sheet("A", {wide})})), tooManyRows);
    // Back to 100 columns, the widest sheet that is read. The data row may be shorter than the
    // header.
    wide.removeLast();
    EXPECT_EQ(
        worker_import::readWorkbook(book(QJsonArray{sheet("A", {wide, QJsonArray{"An", "", 1}})})).validRows.size(),
        1u);

    std::vector<QJsonArray> many{kHeader};
    // With the header this makes 10,001 rows, so the limit of 10,000 is on workers and not on
    // sheet rows. One worker more is refused.
    for (int i = 0; i < 10'000; ++i)
        many.push_back(QJsonArray{QString("Người %1").arg(i), "", 300000, ""});
    EXPECT_EQ(worker_import::readWorkbook(book(QJsonArray{sheet("A", many)})).validRows.size(), 10'000u);
    many.push_back(QJsonArray{"Thêm một", "", 300000, ""});
    EXPECT_EQ(failure(book(QJsonArray{sheet("A", many)})), tooManyRows);
}

TEST(WorkerImportDuplicates, KeysAndCounts) {
    // The key is the trimmed, lower-case name, a bar and the digits of the phone. Accents stay,
    // unlike in header matching, and the bar remains when there is no phone.
    EXPECT_EQ(worker_import::duplicateKey("  Đỗ Minh KHANG ", "(090) 123-4567"), "đỗ minh khang|0901234567");
    EXPECT_EQ(worker_import::duplicateKey("An", ""), "an|");
    db::WorkerRecord existing;
    existing.fullName = "An";
    existing.phone = "0901 234 567";
    db::WorkerRecord noPhone;
    noPhone.fullName = "Bình";
    const std::vector<workers::WorkerFormInput> rows = {
        {"an", "", "0901.234.567", 1, true}, // same as a worker of the site
        {"Bình", "", "", 1, true},           // same too
        {"Chi", "", "", 1, true},            // new
        {"CHI", "", "", 1, true},            // same as the row before
        {"Binh", "", "", 1, true},           // accents are kept: new
    };
    // The keys are an|0901234567, bình|, chi|, chi| and binh|. The first two match workers of the
    // site and the second chi| matches the row before it, which makes 3.
    EXPECT_EQ(worker_import::countLikelyDuplicates({existing, noPhone}, rows), 3);
    // A lone row is not counted as a duplicate of itself.
    EXPECT_EQ(worker_import::countLikelyDuplicates({}, {rows[2]}), 0);
}

class AddImportedWorkersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two sites and no workers, so what stored() returns was put there by the import.
        await(database.execute("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho'), (2, 'Cầu cảng')"));
    }
    db::Rows stored() {
        return await(database.query("SELECT project_id, full_name, role, phone, daily_rate, is_active FROM workers "
                                    "ORDER BY id"));
    }
    test::TempDatabase file;
    db::Database database{file.path()};
};

TEST_F(AddImportedWorkersTest, AddsEveryValidRowThroughTheWorkerRowRule) {
    worker_import::ImportResult result;
    // Built by hand, with outer spaces that readWorkbook would already have removed, so the
    // trimmed values below show that the row rule runs again on saving.
    result.validRows = {{" Đỗ Minh Khang ", " Thợ chính ", " 0901234567 ", 450000, true},
                        {"Hồ Thu Hà", "", "", 350000, true}};
    EXPECT_EQ(await(worker_import::addImportedWorkers(database, 2, result)), 2);
    const auto rows = stored();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].value("project_id").toLongLong(), 2);
    EXPECT_EQ(rows[0].value("full_name").toString(), "Đỗ Minh Khang");
    EXPECT_EQ(rows[0].value("role").toString(), "Thợ chính");
    EXPECT_EQ(rows[0].value("phone").toString(), "0901234567");
    EXPECT_EQ(rows[0].value("daily_rate").toDouble(), 450000);
    EXPECT_EQ(rows[0].value("is_active").toLongLong(), 1);
    EXPECT_EQ(rows[1].value("role").toString(), "Công nhân");
    EXPECT_TRUE(rows[1].value("phone").isNull());
}

TEST_F(AddImportedWorkersTest, RefusesAResultThatCannotBeSavedAndAddsNothingWhenOneRowFails) {
    worker_import::ImportResult withProblem;
    withProblem.validRows = {{"An", "", "", 1, true}};
    withProblem.problems = {"Dòng 3 • họ tên không hợp lệ"};
    // One result has a row but also a problem, the other has neither. A result needs at least one
    // row and no problems to be saved.
    for (const worker_import::ImportResult& r : {withProblem, worker_import::ImportResult{}}) {
        try {
            await(worker_import::addImportedWorkers(database, 1, r));
            // Reached when nothing was thrown. It records the failure without ending the loop, so
            // the second result is tried as well.
            ADD_FAILURE() << "saved";
        } catch (const base::FormatError& e) {
            EXPECT_EQ(e.message(), "Hãy sửa các dòng lỗi trước khi lưu.");
        }
    }

    worker_import::ImportResult broken;
    // No problems are listed, so this gets past the check on the result. An is fine and comes
    // first; Bình's wage of 1.5 is then refused by the row rule.
    broken.validRows = {{"An", "", "", 1, true}, {"Bình", "", "", 1.5, true}};
    EXPECT_THROW(await(worker_import::addImportedWorkers(database, 1, broken)), base::FormatError);
    worker_import::ImportResult gone;
    gone.validRows = {{"An", "", "", 1, true}};
    // Site 99 does not exist. The kind of error is left open here, just that it throws.
    EXPECT_ANY_THROW(await(worker_import::addImportedWorkers(database, 99, gone)));
    // Covers the refused attempts above together, including An, who must not remain after Bình's
    // row failed.
    EXPECT_TRUE(stored().empty());
}
