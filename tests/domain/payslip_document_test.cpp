/*
 * Builds payslip PDFs from pay summaries made in memory and reads the finished bytes back with
 * poppler's command-line tools. summaryOf passes marks and money items through workerPaySummary,
 * build waits for the document, and Poppler stores its bytes in a temporary file for the tools to
 * read as text, page data or pictures. The later tests paint doc.pages directly or through a
 * printer and compare the result with the file. The tools pdftotext, pdfinfo, pdffonts, pdftoppm
 * and pdfimages must be on the search path.
 */
#include "domain/payroll/payslip_document.h"

#include "base/formatting.h"
#include "payroll_fixture.h"
#include "platform/printing.h"

#include <QImage>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dx;
using namespace dx::payroll;

namespace {

db::SiteRecord nhaKho() {
    db::SiteRecord s;
    s.id = 1;
    s.name = QStringLiteral("Nhà kho Bình Dương");
    return s;
}

db::WorkerRecord worker(qint64 id, const QString& name, double rate = 300000) {
    db::WorkerRecord w;
    w.id = id;
    // Matches the id that nhaKho gives the site.
    w.projectId = 1;
    w.fullName = name;
    w.role = QStringLiteral("Thợ hồ");
    w.dailyRate = rate;
    return w;
}

db::MoneyItem item(const char* type, double amount) {
    db::MoneyItem m;
    m.type = QString::fromLatin1(type);
    m.amount = amount;
    return m;
}

// A summary over `days` consecutive marked dates from 1 May 2024.
PeriodSummary summaryOf(int days, const std::vector<std::pair<db::WorkerRecord, DateMarks>>& workers,
                        const std::vector<db::MoneyItem>& money = {}) {
    PeriodSummary s;
    s.site = nhaKho();
    s.start = QStringLiteral("2024-05-01");
    // The period lasts at least 31 days even when fewer dates are marked: days = 1 ends on
    // 2024-05-31, which the file name test relies on, while days = 62 ends on 2024-07-01.
    s.end = base::dateKey(QDate(2024, 5, 1).addDays(std::max(days, 31) - 1));
    for (int d = 0; d < days; ++d)
        s.markedDates.append(base::dateKey(QDate(2024, 5, 1).addDays(d)));
    // Each worker gets the same money items, so an advance of 500000 given for two workers is
    // taken off both.
    for (const auto& [w, marks] : workers)
        s.workers.push_back(workerPaySummary(s.site, w, days, marks, money));
    return s;
}

// Every marked day worked in full.
DateMarks fullDays(int days) {
    // A full day is worth 0.5 + 0.5 + 0.5 x 1.5 = 1.75 units. A test that needs a different day
    // inserts the same date again, which replaces the full one.
    DateMarks marks;
    for (int d = 0; d < days; ++d)
        marks.insert(base::dateKey(QDate(2024, 5, 1).addDays(d)), {true, true, true, std::nullopt});
    return marks;
}

QSet<qint64> idsOf(const PeriodSummary& s) {
    QSet<qint64> ids;
    for (const auto& w : s.workers)
        ids.insert(w.worker.id);
    return ids;
}

PayslipDocument build(const PeriodSummary& s, const QSet<qint64>& ids) {
    return test::await(buildPayslipDocument(s, ids));
}

// Runs one of poppler's tools over a document written to a temporary file.
class Poppler {
public:
    // dir_ is declared before path_ so that it exists when path_ is built from it. The local file
    // closes as the constructor returns, which puts the bytes on disk before a tool opens them.
    explicit Poppler(const QByteArray& pdf) : path_(dir_.filePath("payslips.pdf")) {
        QFile file(path_);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
    }
    QString run(const QString& program, QStringList args) const {
        // Most tools here take the document as their last argument. pdftoppm wants the output root
        // after it, so picture passes both itself, and pdftotext needs a final dash to write to
        // standard output instead of a file.
        if (program != "pdftoppm")
            args.append(path_);
        if (program == "pdftotext")
            args.append("-");
        QProcess p;
        p.start(program, args);
        // The ASSERT macros need a function returning void, so a failure is recorded here and the
        // test goes on. A tool that cannot start also ends up here, because the wait then returns
        // false.
        EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QString text(int page = 0) const {
        return page ? run("pdftotext", {"-f", QString::number(page), "-l", QString::number(page)})
                    : run("pdftotext", {});
    }
    // Page `page` (from 1) as poppler pictures it at dpi dots per inch.
    QImage picture(int page, int dpi) const {
        const QString root = dir_.filePath(QStringLiteral("page"));
        // With -singlefile the page number stays out of the name, so the result is page.png for
        // whichever page was asked. The next call overwrites it, which works because the picture
        // is loaded before this one returns.
        run("pdftoppm", {"-png", "-singlefile", "-r", QString::number(dpi), "-f", QString::number(page), "-l",
                         QString::number(page), path_, root});
        // compare reads scan lines as 32-bit values, hence the fixed format. A file that cannot be
        // read gives a null picture.
        return QImage(root + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    }
    // The value of one "Name: value" line of pdfinfo.
    QString info(const QString& name) const {
        // The name goes into the pattern unescaped, so it must hold no special characters. Without
        // a matching line the result is an empty string.
        const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(name), QRegularExpression::MultilineOption);
        return line.match(run("pdfinfo", {"-enc", "UTF-8"})).captured(1).trimmed();
    }

private:
    QTemporaryDir dir_;
    QString path_;
};

// How two pictures of one page compare, over the area both cover: the share
// of pixels whose grey differs from that of every pixel around the same
// place in the other by more than edge smoothing explains (text may sit a
// fraction of a pixel apart), and the share of inked pixels in the first.
struct PictureComparison {
    double differing = 0;
    double inked = 0;
};

// Takes each pixel of a and searches the 3 by 3 block around the same place in b until one grey
// lies within 96. A black pixel (0) over a white one (255) still matches if a neighbour in b is
// 60, but not if the whole block is white. Both pictures must use 32 bits per pixel.
PictureComparison compare(const QImage& a, const QImage& b) {
    const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
    auto grey = [](const QImage& image, int x, int y) {
        return qGray(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]);
    };
    qint64 differing = 0, inked = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int ga = grey(a, x, y);
            inked += ga < 160;
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy)
                for (int dx = -1; dx <= 1 && !matched; ++dx) {
                    const int bx = x + dx, by = y + dy;
                    // Neighbours outside the common area are skipped; without the bounds checks,
                    // pixels on the edge would read outside the picture.
                    matched = bx >= 0 && by >= 0 && bx < w && by < h && std::abs(ga - grey(b, bx, by)) <= 96;
                }
            differing += !matched;
        }
    }
    // As a double, the area keeps the shares from being cut to 0 by integer division. If a picture
    // is null the area is 0 and both shares are NaN, which fails the callers' checks against their
    // limits.
    const double area = double(w) * h;
    return {differing / area, inked / area};
}

void expectContainsAll(const QString& text, const QStringList& pieces) {
    for (const auto& piece : pieces)
        EXPECT_TRUE(text.contains(piece)) << "missing: " << piece.toStdString();
}

} // namespace

TEST(PayslipDocument, TwoWorkersOverAMonthReadBackWithPoppler) {
    DateMarks an = fullDays(31);
    // Replaces the full 2 May with a morning. The line break and the runs of spaces in the note
    // must print as single spaces.
    an.insert("2024-05-02", {true, false, false, QStringLiteral("Mưa\n  to    quá")});
    DateMarks binh;
    binh.insert("2024-05-01", {true, true, false, std::nullopt});
    // A row without shifts is still an absence, but its note has to reach the page.
    binh.insert("2024-05-03", {false, false, false, QStringLiteral("Đi khám bệnh")});
    // 2024-05-02: no row at all.
    auto s = summaryOf(31, {{worker(7, "Nguyễn Văn An"), an}, {worker(9, "Trần Thị Bình", 350000), binh}},
                       {item("ADVANCE", 500000), item("BONUS", 120000)});

    const auto doc = build(s, idsOf(s));
    EXPECT_EQ(doc.pageCount, 2);
    EXPECT_EQ(doc.fileName, "Phieu-luong-2-nguoi-2024-05-01-2024-05-31.pdf");
    EXPECT_TRUE(doc.bytes.startsWith("%PDF-"));

    const Poppler pdf(doc.bytes);
    EXPECT_EQ(pdf.info("Pages"), "2");
    EXPECT_EQ(pdf.info("Title"), QStringLiteral("Phiếu lương công nhân - Nhà kho Bình Dương"));
    EXPECT_TRUE(pdf.info("Page size").endsWith("(A4)")) << pdf.info("Page size").toStdString();

    // Both fonts embedded: name, type, encoding, emb, sub, uni …
    const QString fonts = pdf.run("pdffonts", {});
    for (const char* name : {"Roboto-Regular", "Roboto-Bold"}) {
        // Embedding a subset puts a tag and a plus sign before the font name, so that part is
        // optional. The columns matched after the name are type, encoding and the embedded flag,
        // which must be yes.
        const QRegularExpression row(QStringLiteral("^(\\w+\\+)?%1\\s+CID TrueType\\s+\\S+\\s+yes\\b").arg(name),
                                     QRegularExpression::MultilineOption);
        EXPECT_TRUE(row.match(fonts).hasMatch()) << name << "\n" << fonts.toStdString();
    }

    const QString first = pdf.text(1);
    // Units are 30 x 1.75 + 0.5 = 53, and pay is 53 x 300000 = 15900000. Adding the bonus of
    // 120000 and taking off the advance of 500000 leaves 15520000.
    expectContainsAll(first, {// header
                              "PHIẾU LƯƠNG CÔNG NHÂN", "Nhà kho Bình Dương", "Kỳ lương", "01/05/2024 - 31/05/2024",
                              "HỌ VÀ TÊN", "Nguyễn Văn An", "VỊ TRÍ", "Thợ hồ", "ĐƠN GIÁ / CÔNG", "300.000đ",
                              "Công mỗi ca", "Sáng 0,5", "Chiều 0,5", "Tối 0,5 x 1,5",
                              // table
                              "Ngày", "Sáng", "Chiều", "Tối", "Công ngày", "Ghi chú", "01/05/2024", "31/05/2024",
                              "1,75", "Mưa to quá",
                              // totals: 30 full days and one morning
                              "Tổng số công", "53", "Ca sáng / chiều / tối", "31 / 30 / 30", "Số ngày vắng",
                              "Lương công", "15.900.000đ", "Phụ cấp / Thưởng", "120.000đ", "Tạm ứng", "500.000đ",
                              "THỰC LĨNH", "15.520.000đ", "Người lập phiếu", "Người nhận lương", "(Ký, ghi rõ họ tên)",
                              // footer
                              "Mã nhân công 7", "Trang 1 / 2"});
    EXPECT_FALSE(first.contains("Trần Thị Bình"));

    const QString second = pdf.text(2);
    expectContainsAll(second, {"PHIẾU LƯƠNG CÔNG NHÂN", "Trần Thị Bình", "350.000đ", "Đi khám bệnh", "Vắng",
                               "Mã nhân công 9", "Trang 2 / 2"});
    // 1 May: morning and afternoon; 2 May: no row; 3 May: only a note.
    EXPECT_TRUE(second.contains(QRegularExpression("02/05/2024\\s+-\\s+-\\s+-\\s+0\\s+Vắng")));
    // Of the 31 dates, 1 May was worked and 3 May shows its note instead of this word, which
    // leaves 29. The label in the totals is spelled with a small letter and does not count.
    EXPECT_EQ(second.count("Vắng"), 29);
}

TEST(PayslipDocument, LongPeriodsRunOverPagesNumberedAcrossTheFile) {
    // 62 rows need two pages, and the second worker starts on a new page, so his slip takes pages
    // 3 and 4.
    auto s = summaryOf(62, {{worker(1, "An"), fullDays(62)}, {worker(2, "Bình"), fullDays(62)}});
    const auto doc = build(s, idsOf(s));
    ASSERT_EQ(doc.pageCount, 4);
    const Poppler pdf(doc.bytes);
    EXPECT_EQ(pdf.info("Pages"), "4");
    const struct {
        int page;
        const char* name;
        const char* number;
    } pages[] = {{1, "Mã nhân công 1", "Trang 1 / 4"},
                 {2, "Mã nhân công 1", "Trang 2 / 4"},
                 {3, "Mã nhân công 2", "Trang 3 / 4"},
                 {4, "Mã nhân công 2", "Trang 4 / 4"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        // The header and the table's title row on every page.
        expectContainsAll(pdf.text(p.page), {"PHIẾU LƯƠNG CÔNG NHÂN", "HỌ VÀ TÊN", "Công ngày", p.name, p.number});
    }
    // Each payslip's totals on its last page.
    EXPECT_FALSE(pdf.text(1).contains("THỰC LĨNH"));
    EXPECT_TRUE(pdf.text(2).contains("THỰC LĨNH"));
    EXPECT_TRUE(pdf.text(4).contains("THỰC LĨNH"));
}

TEST(PayslipDocument, APeriodWithoutMarkedDatesPrintsALineAndTheMoney) {
    // With no marked dates the pay is 0, so the net is 0 - 150000 and has to print with its minus
    // sign.
    auto s = summaryOf(0, {{worker(3, "Chi"), {}}}, {item("ADVANCE", 150000)});
    const auto doc = build(s, {3});
    const QString text = Poppler(doc.bytes).text();
    expectContainsAll(text, {"Chưa có ngày chấm công trong kỳ.", "Tạm ứng", "150.000đ", "-150.000đ"});
    EXPECT_FALSE(text.contains("Công ngày"));
}

TEST(PayslipDocument, DataCellsTightenAsTheMonthFills) {
    // The distance between two rows is the text's height plus twice the inner margin.
    auto rowPitch = [](int days) {
        auto s = summaryOf(days, {{worker(1, "An"), fullDays(days)}});
        // The -bbox output gives each word with its corner coordinates in points, the unit of the
        // margins compared below.
        const QString html = Poppler(build(s, {1}).bytes).run("pdftotext", {"-bbox", "-f", "1", "-l", "1"});
        // Dates in the table's first column (the period text stands at the right).
        const QRegularExpression word(R"re(xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>\d\d/0[56]/2024<)re");
        std::vector<double> tops;
        for (auto it = word.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            // The pattern also finds the dates of the period in the header; the limit on x keeps
            // just the table's left column.
            if (m.captured(1).toDouble() < 110)
                tops.push_back(m.captured(2).toDouble());
        }
        EXPECT_EQ(tops.size(), std::size_t(days));
        // Averages over the gaps between rows, so 21 rows are divided by 20. With fewer than two
        // rows there is no gap to measure.
        return tops.size() < 2 ? 0.0 : (tops.back() - tops.front()) / double(tops.size() - 1);
    };
    const double p21 = rowPitch(21), p22 = rowPitch(22), p26 = rowPitch(26), p27 = rowPitch(27);
    // The inner margin counts above and below the text: going from 3.5 to 2 shortens the pitch by
    // 3 points, and from 2 to 0.95 by 2.1. Between 22 and 26 rows the margin stays the same.
    EXPECT_NEAR(p21 - p22, 2 * (3.5 - 2), 0.05);
    EXPECT_NEAR(p22 - p26, 0, 0.05);
    EXPECT_NEAR(p26 - p27, 2 * (2 - 0.95), 0.05);
    // 31 days at the tightest still fit one page with the totals.
    auto month = summaryOf(31, {{worker(1, "An"), fullDays(31)}});
    EXPECT_EQ(build(month, {1}).pageCount, 1);
}

TEST(PayslipDocument, ALongNoteWrapsInItsCellAndAnEndlessOneIsCut) {
    const QString longNote =
        QStringLiteral("Làm thêm phần cốp pha tầng hai, chờ xe bê tông đến muộn nên ở lại đến tối");
    DateMarks marks;
    marks.insert("2024-05-01", {true, false, false, longNote});
    // 3000 repeats are far more than a page can hold, so the note must be cut for the document to
    // stay on one page.
    marks.insert("2024-05-02", {true, false, false, QStringLiteral("bắt đầu ") + QString("rất dài ").repeated(3000)});
    auto s = summaryOf(2, {{worker(1, "An"), marks}});
    const auto doc = build(s, {1});
    EXPECT_EQ(doc.pageCount, 1);
    const QString text = Poppler(doc.bytes).text();
    // Wrapped: the whole note is there, over more than one line.
    EXPECT_TRUE(text.simplified().contains(longNote));
    // A line break inside the cell splits the note in the raw text, and simplified turns that
    // break into a space. Finding the note unsplit here would mean that it had not wrapped.
    EXPECT_FALSE(text.contains(longNote));
    EXPECT_TRUE(text.contains("bắt đầu"));
    EXPECT_LT(text.count(QStringLiteral("rất dài")), 200);
    expectContainsAll(text, {"THỰC LĨNH", "Trang 1 / 1"});
}

TEST(PayslipDocument, FileNames) {
    auto s = summaryOf(1, {{worker(1, "Đỗ Minh Khang"), {}},
                           {worker(2, "Lê Văn Tám"), {}},
                           {worker(3, "!!! ... ?"), {}},
                           {worker(4, "  Phạm Thu-Hà (tổ 2) "), {}}});
    // Takes positions in s.workers, not worker ids: index 0 is the worker with id 1.
    auto only = [&](std::initializer_list<int> indexes) {
        std::vector<WorkerPaySummary> chosen;
        for (int i : indexes)
            chosen.push_back(s.workers.at(i));
        return payslipFileName(s, chosen);
    };
    EXPECT_EQ(only({0}), "Phieu-luong-do-minh-khang-2024-05-01-2024-05-31.pdf");
    EXPECT_EQ(only({0, 1, 2}), "Phieu-luong-3-nguoi-2024-05-01-2024-05-31.pdf");
    // The name has no letter or digit, so it shrinks to a single dash, which stands between the
    // prefix's dash and the date's.
    EXPECT_EQ(only({2}), "Phieu-luong---2024-05-01-2024-05-31.pdf");
    // Leading spaces leave nothing behind, the space and bracket before the group become one dash,
    // and the closing bracket leaves the dash at the end.
    EXPECT_EQ(only({3}), "Phieu-luong-pham-thu-ha-to-2--2024-05-01-2024-05-31.pdf");
    // The document of one worker carries his name.
    EXPECT_EQ(build(s, {1}).fileName, "Phieu-luong-do-minh-khang-2024-05-01-2024-05-31.pdf");
}

TEST(PayslipDocument, NoChosenWorkerOfTheSummaryFails) {
    auto s = summaryOf(3, {{worker(1, "An"), fullDays(3)}});
    for (const QSet<qint64>& ids : {QSet<qint64>{}, QSet<qint64>{2, 3}}) {
        // Called outside expectFailure on purpose of the check: the error has to arrive through
        // the future when it is awaited, not be thrown by the call. An empty choice and ids that
        // the summary lacks give the same message.
        auto future = buildPayslipDocument(s, ids);
        test::expectFailure([&] { test::await(future); }, "Chọn ít nhất một nhân công.");
    }
}

TEST(PayslipDocument, TheLogoGoesIn384PixelsWide) {
    QFile asset(":/assets/images/Logo258-Final-1.png");
    ASSERT_TRUE(asset.open(QIODevice::ReadOnly));
    const QByteArray png = prepareLogo(asset.readAll());
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(png).width(), 384);

    auto s = summaryOf(2, {{worker(1, "An"), fullDays(2)}, {worker(2, "Bình"), fullDays(2)}});
    const QString images = Poppler(build(s, idsOf(s)).bytes).run("pdfimages", {"-list"});
    // page num type width height …: the one logo, on each page, at 384 pixels.
    const QRegularExpression row(R"(^\s*(\d+)\s+\d+\s+image\s+(\d+)\s+(\d+))", QRegularExpression::MultilineOption);
    int rows = 0;
    for (auto it = row.globalMatch(images); it.hasNext(); ++rows)
        EXPECT_EQ(it.next().captured(2), "384") << images.toStdString();
    // Two one-page payslips, so two rows.
    EXPECT_EQ(rows, 2) << images.toStdString();
}

TEST(PayslipDocument, AnUnreadableLogoFailsWithItsMessage) {
    for (const QByteArray& bytes : {QByteArray(), QByteArray("not an image at all")})
        test::expectFailure([&] { prepareLogo(bytes); }, "Không đọc được logo trên phiếu lương.");
}

TEST(PayslipDocument, ThePreviewPicturesTheSamePagesAsTheFile) {
    DateMarks an = fullDays(31);
    an.insert("2024-05-02",
              {true, false, false, QStringLiteral("Mưa to, nghỉ buổi chiều và làm bù vào tối thứ bảy tuần sau")});
    // 62 dates with 31 marked for one worker and none for the other put full rows, a wrapped note
    // and absences into the compared pages.
    auto s = summaryOf(62, {{worker(7, "Nguyễn Văn An"), an}, {worker(9, "Trần Thị Bình", 350000), {}}},
                       {item("ADVANCE", 500000)});
    const auto doc = build(s, idsOf(s));
    ASSERT_TRUE(doc.pages);
    ASSERT_EQ(doc.pages->pageCount(), doc.pageCount);
    const Poppler pdf(doc.bytes);
    for (int page = 0; page < doc.pageCount; ++page) {
        SCOPED_TRACE(page);
        const QImage shown = platform::renderPage(*doc.pages, page, 135);
        // renderPage counts pages from 0 and poppler from 1.
        const QImage file = pdf.picture(page + 1, 135);
        ASSERT_FALSE(file.isNull());
        // The two renderers may round the paper size to pixels differently, by one at most.
        EXPECT_LE(std::abs(shown.width() - file.width()), 1);
        EXPECT_LE(std::abs(shown.height() - file.height()), 1);
        const auto c = compare(shown, file);
        // Two blank pages would agree perfectly, so the page must also carry some ink.
        EXPECT_GT(c.inked, 0.02);
        // An A4 page at 135 dpi has about 1.76 million pixels, so fewer than about 880 may differ.
        EXPECT_LT(c.differing, 0.0005);
    }
    // The comparison tells pages apart.
    const auto other = compare(platform::renderPage(*doc.pages, 0, 135), pdf.picture(2, 135));
    // The first page against the second must differ by over 1 percent, twenty times the limit
    // above; otherwise that limit would prove nothing.
    EXPECT_GT(other.differing, 0.01);
}

TEST(PayslipDocument, PagesPaintedAtOnceOnSeveralThreadsComeOutTheSame) {
    auto s = summaryOf(31, {{worker(1, "An"), fullDays(31)}, {worker(2, "Bình"), fullDays(31)}});
    const auto doc = build(s, idsOf(s));
    ASSERT_EQ(doc.pageCount, 2);
    // Painted one after the other before the threads start, as the reference for the exact
    // comparison below.
    const QImage alone[] = {platform::renderPage(*doc.pages, 0, 135), platform::renderPage(*doc.pages, 1, 135)};
    platform::QtPrintService printing;
    std::vector<QFuture<QImage>> renderings;
    // All eight renderings are started before the first is awaited, so they can overlap; each page
    // is asked for four times.
    for (int i = 0; i < 8; ++i)
        renderings.push_back(printing.renderPage(doc.pages, i % 2, 135));
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(test::await(renderings[std::size_t(i)]) == alone[i % 2]) << i;
}

TEST(PayslipDocument, PrintingSendsTheSamePagesToThePrinter) {
    auto s = summaryOf(62, {{worker(1, "An"), fullDays(62)}});
    const auto doc = build(s, {1});
    ASSERT_EQ(doc.pageCount, 2);
    const Poppler file(doc.bytes);
    QTemporaryDir dir;
    // Prints through a printer that writes PDF; from 0 prints every page.
    auto printed = [&](const QString& name, int from, int to) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(name));
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                          QPageLayout::Millimeter));
        // Puts the origin at the corner of the paper, so the 20 mm margins set above do not shift
        // the pages.
        printer.setFullPage(true);
        if (from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, to);
        }
        platform::printPages(printer, *doc.pages);
        // Read while the printer still exists, so this relies on printPages having finished
        // painting by the time it returns.
        QFile out(dir.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::ReadOnly));
        return out.readAll();
    };

    const Poppler all(printed("all.pdf", 0, 0));
    EXPECT_EQ(all.info("Pages"), "2");
    EXPECT_TRUE(all.info("Page size").endsWith("(A4)"));
    EXPECT_EQ(all.text(), file.text());
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const auto c = compare(all.picture(page, 72), file.picture(page, 72));
        EXPECT_GT(c.inked, 0.02);
        EXPECT_LT(c.differing, 0.0005);
    }

    const Poppler second(printed("second.pdf", 2, 2));
    EXPECT_EQ(second.info("Pages"), "1");
    // A single printed page keeps the text it has in the whole document, page number included.
    EXPECT_EQ(second.text(), file.text(2));
}
