/*
 * Turns the pay summaries of the chosen workers into one A4 PDF with a payslip per worker, and
 * hands back the layout so the same pages can be painted on other devices. A build picks the
 * workers, loads fonts and logo under a lock, then measures all text on the PDF writer, splits
 * each worker's blocks into pages and paints them in a background run. Positions are kept in
 * points; Measure converts while the layout is made and Sheet while a page is painted. Pages and
 * paint callbacks point into the layout object, so it is built in place and shared by pointer.
 */
#include "domain/payroll/payslip_document.h"

#include "base/errors.h"
#include "base/formatting.h"
#include "base/run_computation.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace dx::payroll {

namespace {

// A4 portrait and the page margins, in points.
constexpr double kPageWidth = 595.2756;
// A4 is 297 mm high: 297 / 25.4 * 72 gives 841.89 points.
constexpr double kPageHeight = 841.8898;
constexpr double kMarginLeft = 32, kMarginTop = 26, kMarginRight = 32, kMarginBottom = 24;
// 595.2756 - 32 - 32 = 531.2756 points for the header, the table and the blocks below it.
constexpr double kContentWidth = kPageWidth - kMarginLeft - kMarginRight;
constexpr double kLogoBoxWidth = 52, kLogoBoxHeight = 26;
// A logo that fills the 52 point box is 0.72 inch wide, so 384 pixels give about 532 per inch; a
// logo held back by the box height is denser still.
constexpr int kLogoPixelWidth = 384;

// Day table: fixed columns, the note takes the rest.
constexpr double kColumnWidths[] = {78, 46, 46, 46, 72};
// The fixed columns add up to 288 points, which leaves the note 243.28, and 233.28 for its text
// once both side margins are taken off.
constexpr double kCellSideMargin = 5;
constexpr double kHeadRowPadding = 4;
constexpr double kGridLine = 0.4;
// A note longer than this many lines is cut, so that a row always fits a page.
constexpr int kMaxNoteLines = 8;

const QColor kInk(0x1A, 0x11, 0x43);
const QColor kGrey(0x6B, 0x65, 0x80);
const QColor kAccent(0x00, 0x69, 0xCA);
const QColor kBoxShade(0xE7, 0xF3, 0xFF);
const QColor kRowShade(0xF3, 0xF5, 0xF9);
const QColor kHeadBand(0x1A, 0x11, 0x43);
const QColor kGridColour(0xA7, 0xAC, 0xBA);
const QColor kRuleLight(0xDD, 0xE0, 0xE8);

const QString kRegularFontAsset = QStringLiteral(":/assets/fonts/Roboto-Regular.ttf");
const QString kBoldFontAsset = QStringLiteral(":/assets/fonts/Roboto-Bold.ttf");
const QString kLogoAsset = QStringLiteral(":/assets/images/Logo258-Final-1.png");

// Inner margin above and below the text of a data cell: tighter as the
// month fills, so that a whole month stays on one page.
double dataCellPadding(qsizetype markedDates) {
    // The limits are inclusive. With 31 dates the tightest padding saves 31 * 2 * (3.5 - 0.95) =
    // 158.1 points of table height against the widest.
    if (markedDates <= 21)
        return 3.5;
    if (markedDates <= 26)
        return 2;
    return 0.95;
}

// The summary holds its start and end as ISO date strings, so each is parsed back to a date before
// it is shown in short form.
QString periodText(const PeriodSummary& s) {
    auto shortOf = [](const QString& key) { return base::shortDate(QDate::fromString(key, Qt::ISODate)); };
    return shortOf(s.start) + QStringLiteral(" - ") + shortOf(s.end);
}

// A text style of the document: its size in points, weight and colour,
// and its line height in points as measured at the layout's resolution.
struct Style {
    double points = 0;
    bool bold = false;
    QColor colour;
    double lineHeight = 0;
};

// Measuring and drawing both build their fonts here. If one of them set up a font differently,
// text would no longer fit the widths and heights worked out for it.
QFont fontOf(const QString& family, double points, bool bold) {
    QFont f(family);
    f.setPointSizeF(points);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    return f;
}

// Text measured on the device the layout is made for, in points. Only used
// while the layout is made.
class Measure {
public:
    // k_ is device units per point: at 1200 dpi it is 1200 / 72 = 16.67. Widths passed in are
    // multiplied by it, results are divided by it.
    Measure(const QPaintDevice& device, QString family)
        : device_(device), family_(std::move(family)), k_(device.logicalDpiY() / 72.0) {}

    // Line height needs the finished font, so a style is made complete here and block heights can
    // later be added up without measuring again.
    Style style(double points, bool bold, const QColor& colour) const {
        return {points, bold, colour, QFontMetricsF(fontOf(family_, points, bold), &device_).height() / k_};
    }
    double width(const Style& s, const QString& text) const { return metrics(s).horizontalAdvance(text) / k_; }
    QString elided(const Style& s, const QString& text, double width) const {
        return metrics(s).elidedText(text, Qt::ElideRight, width * k_);
    }
    double wrappedHeight(const Style& s, const QString& text, double width) const {
        // The box is practically endless in height, so only the width makes the text wrap and the
        // full height comes back, even for a note that will be cut later.
        const QRectF box(0, 0, width * k_, 1e9);
        return metrics(s).boundingRect(box, Qt::TextWordWrap, text).height() / k_;
    }

private:
    // The device is passed along so that the metrics follow its resolution and not the screen's.
    QFontMetricsF metrics(const Style& s) const { return {fontOf(family_, s.points, s.bold), &device_}; }

    // Only a reference, so a Measure must not outlive its device. The layout therefore uses it as
    // a local of its constructor and never stores it.
    const QPaintDevice& device_;
    QString family_;
    double k_;
};

// Point coordinates on the painter's device. The drawing is made in the
// units of the layout's resolution, and scaled to the device's own: the
// fonts are sized so that they come out at the size they were measured at,
// so a page looks the same on every device.
class Sheet {
public:
    Sheet(QPainter& painter, QString family, double layoutDpi)
        : painter_(painter), family_(std::move(family)), k_(layoutDpi / 72.0) {
        const QPaintDevice* device = painter.device();
        // With a layout at 1200 dpi and a 96 dpi screen, a 9 point font is asked for at 9 * 12.5 =
        // 112.5 points, which is 150 pixels; the painter's scale of 0.08 brings it to 12 pixels,
        // again 9 points at 96 dpi.
        fontScale_ = layoutDpi / device->logicalDpiY();
        const double sx = device->logicalDpiX() / layoutDpi, sy = device->logicalDpiY() / layoutDpi;
        // On a device with the layout's own resolution, such as the writer it was measured on, the
        // transform is left alone.
        if (sx != 1 || sy != 1) {
            // Must be read before scale() changes it, since the destructor puts this value back.
            before_ = painter.worldTransform();
            scaled_ = true;
            painter.scale(sx, sy);
        }
    }
    // The painter's transform is as it was; its pen, brush and font are those
    // of the last drawing.
    ~Sheet() {
        // One painter may draw many pages; without this the scales of successive pages would
        // multiply.
        if (scaled_)
            painter_.setWorldTransform(before_);
    }
    // A copy would put the transform back when it ends, while the first Sheet is still drawing.
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    void text(const QRectF& r, const Style& s, int flags, const QString& text) {
        // Font and pen are set on every call, because the other drawing methods leave their own
        // pen behind.
        painter_.setFont(fontOf(family_, s.points * fontScale_, s.bold));
        painter_.setPen(s.colour);
        painter_.drawText(device(r), flags, text);
    }
    // Wrapped inside r; with cut, what does not fit is cut off at its edges.
    void wrappedText(const QRectF& r, const Style& s, int flags, const QString& text, bool cut) {
        if (!cut)
            return this->text(r, s, flags | kWrap, text);
        // The clip must end with this note, or later cells and the grid would be cut to its
        // rectangle; restore() also brings back the earlier font and pen.
        painter_.save();
        painter_.setClipRect(device(r));
        this->text(r, s, flags | kWrap, text);
        painter_.restore();
    }
    void fill(const QRectF& r, const QColor& colour, double radius = 0) {
        // Without a pen the shape has no outline and covers just its rectangle. The methods that
        // draw lines or text set their own pen afterwards.
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(colour);
        if (radius > 0)
            painter_.drawRoundedRect(device(r), radius * k_, radius * k_);
        else
            painter_.drawRect(device(r));
        // Leaves no brush set, so a later outline isn't filled with this colour.
        painter_.setBrush(Qt::NoBrush);
    }
    void frame(const QRectF& r, const QColor& colour, double lineWidth) {
        // Line widths are in points too and grow with the resolution; a plain pen of 0.4 would be
        // far too thin at a high one.
        painter_.setPen(QPen(colour, lineWidth * k_));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(device(r));
    }
    void line(double x1, double y1, double x2, double y2, const QColor& colour, double lineWidth) {
        painter_.setPen(QPen(colour, lineWidth * k_));
        painter_.drawLine(QPointF(x1 * k_, y1 * k_), QPointF(x2 * k_, y2 * k_));
    }
    void image(const QRectF& r, const QImage& image) { painter_.drawImage(device(r), image); }

private:
    static constexpr int kWrap = Qt::TextWordWrap;
    // Goes from points to units of the layout's resolution only. The step to the device's own
    // units is the painter's scale, so it must not be added here.
    QRectF device(const QRectF& r) const { return {r.x() * k_, r.y() * k_, r.width() * k_, r.height() * k_}; }

    QPainter& painter_;
    QString family_;
    double k_;
    double fontScale_ = 1;
    QTransform before_;
    bool scaled_ = false;
};

// The text styles of the document.
struct Styles {
    // Every style is measured on the layout's device, and both the block heights and the painting
    // read these same values.
    explicit Styles(const Measure& m)
        : title(m.style(18, true, kInk)), siteName(m.style(11, true, kAccent)), period(m.style(10, false, kGrey)),
          boxLabel(m.style(8, true, kGrey)), boxValue(m.style(11, true, kInk)), weights(m.style(9, false, kGrey)),
          cell(m.style(9, false, kInk)), cellUnits(m.style(9, true, kAccent)), headCell(m.style(9, true, Qt::white)),
          empty(m.style(10, false, kGrey)), totalLabel(m.style(10, false, kInk)), totalValue(m.style(10, true, kInk)),
          bandLabel(m.style(12, true, Qt::white)), bandValue(m.style(14, true, Qt::white)),
          signTitle(m.style(10, true, kInk)), signHint(m.style(8, false, kGrey)), footer(m.style(8, false, kGrey)) {}
    Style title, siteName, period, boxLabel, boxValue, weights, cell, cellUnits, headCell, empty, totalLabel,
        totalValue, bandLabel, bandValue, signTitle, signHint, footer;
};

// A piece of a payslip's body that is never split over two pages.
struct Block {
    // The gap to the block above on the same page; it is dropped when the block starts a page.
    double spaceBefore = 0;
    double height = 0;
    // A row of the day table: a page that starts with it repeats the title row.
    bool tableRow = false;
    // Called with the block's top in points from the upper page edge. A page may be painted more
    // than once, so a callback must not use up or change what it holds.
    std::function<void(Sheet&, double top)> paint;
};

struct PlacedBlock {
    // Points into the section's own blocks or at the layout's repeated title row, so neither may
    // be moved in memory once pages exist.
    const Block* block;
    double top;
};

// One worker's payslip: its header's values as shown, its body blocks and
// its pages.
struct Section {
    // Points into the layout's own list of selected workers, which is not changed after
    // construction.
    const WorkerPaySummary* worker = nullptr;
    // Already shortened to their column widths, so painting needs no measuring.
    std::array<QString, 3> boxValues;
    std::vector<Block> blocks;
    std::vector<std::vector<PlacedBlock>> pages;
};

// The whole document laid out once, on the device the PDF is written to;
// it then paints any page onto any device. Holds copies of all it shows.
class PayslipLayout final : public platform::PagedDrawing {
public:
    // The steps build on each other: styles give the header and footer heights, these give the
    // body's limits, and the sections need the limits and the title row to break their pages.
    PayslipLayout(const QPaintDevice& device, const PeriodSummary& summary, std::vector<WorkerPaySummary> selected,
                  const QString& family, QImage logo)
        : summary_(summary), selected_(std::move(selected)), family_(family), logo_(std::move(logo)),
          layoutDpi_(device.logicalDpiY()), s_(Measure(device, family)), period_(periodText(summary_)),
          weightsText_(weightsText(summary_.site)), cellPadding_(dataCellPadding(summary_.markedDates.size())) {
        const Measure measure(device, family);
        // Adds up the same heights and gaps that paintHeader steps through, plus 10 points of air
        // below. A gap changed in one place must change in the other, or the body overlaps the
        // header.
        headerHeight_ = titleHeight() + 6 + siteLineHeight() + 8 + boxHeight() + 6 + s_.weights.lineHeight + 10;
        // The 4 is the distance from the footer's rule down to its text, as paintFooter draws it.
        footerHeight_ = 4 + s_.footer.lineHeight;
        bodyTop_ = kMarginTop + headerHeight_;
        // The last 8 points keep the body clear of the footer's rule.
        bodyBottom_ = kPageHeight - kMarginBottom - footerHeight_ - 8;
        // Must exist before the sections: each takes a copy as its first table block, and
        // continued pages point at this one.
        headRow_ = tableHeadRow();

        periodLine_ = QStringLiteral("Kỳ lương  ") + period_;
        // One point of slack, so the line isn't drawn in a box exactly as wide as its text.
        periodWidth_ = measure.width(s_.period, periodLine_) + 1;
        // Needs periodWidth_ from the line above, as the site name gets what the period leaves
        // free.
        siteNameShown_ = measure.elided(s_.siteName, summary_.site.name, siteNameWidth());

        sections_.reserve(selected_.size());
        for (const auto& worker : selected_) {
            // Moving a finished section keeps the storage of its blocks, so the pointers in its
            // pages stay valid; those of a copied section would still lead to the old blocks.
            sections_.push_back(layOut(measure, worker));
            // Flattens the pages of all workers into one list: with 2 pages for the first and 1
            // for the second it holds (0,0), (0,1), (1,0), so page index 2 is the second worker's
            // only page.
            for (std::size_t p = 0; p < sections_.back().pages.size(); ++p)
                pages_.push_back({sections_.size() - 1, p});
        }
    }

    int pageCount() const override { return int(pages_.size()); }
    QSizeF pageSize(int) const override { return {kPageWidth, kPageHeight}; }

    void paintPage(QPainter& painter, int pageIndex) const override {
        // An index outside the document paints nothing.
        if (pageIndex < 0 || pageIndex >= pageCount())
            return;
        const auto [sectionIndex, local] = pages_[std::size_t(pageIndex)];
        const Section& section = sections_[sectionIndex];
        painter.setRenderHint(QPainter::Antialiasing);
        // Lives until the page is done, then gives the painter its former transform back.
        Sheet sheet(painter, family_, layoutDpi_);
        paintHeader(sheet, section);
        for (const auto& placed : section.pages[local])
            placed.block->paint(sheet, placed.top);
        // Counts from 1 and over the whole document, not anew for each worker.
        paintFooter(sheet, *section.worker, pageIndex + 1, pageCount());
    }

private:
    // The blocks of a worker's payslip and its pages.
    Section layOut(const Measure& measure, const WorkerPaySummary& worker) const {
        Section section;
        section.worker = &worker;
        const QString values[] = {worker.worker.fullName, worker.worker.role, base::moneyText(worker.worker.dailyRate)};
        // Shortened with the box's text width, so that a long name can't run into the next column.
        for (int c = 0; c < 3; ++c)
            section.boxValues[std::size_t(c)] = measure.elided(s_.boxValue, values[c], boxColumnTextWidth(c));
        // Without marked dates a single sentence takes the place of the whole table, title row
        // included; totals, net pay and signatures still follow.
        if (summary_.markedDates.isEmpty()) {
            section.blocks.push_back(emptyPeriodLine());
        } else {
            // This copy is not marked as a table row, so it never causes a second title row above
            // itself.
            section.blocks.push_back(headRow_);
            for (qsizetype i = 0; i < summary_.markedDates.size(); ++i)
                section.blocks.push_back(tableRow(measure, worker, i));
        }
        section.blocks.push_back(totalsLines(worker));
        section.blocks.push_back(netPayBand(worker));
        section.blocks.push_back(signatures());
        // Must come last: it stores the addresses of the blocks, and another push_back could move
        // them.
        paginate(section);
        return section;
    }

    static QString weightsText(const db::SiteRecord& site) {
        using base::numberText;
        return QStringLiteral("Công mỗi ca    Sáng ") + numberText(site.morningWeight) +
               QStringLiteral("    /    Chiều ") + numberText(site.afternoonWeight) + QStringLiteral("    /    Tối ") +
               numberText(site.eveningWeight) + QStringLiteral(" x ") + numberText(site.eveningMultiplier);
    }

    // The logo may be higher than the title's line, so the taller of the two sets the row.
    double titleHeight() const { return std::max(kLogoBoxHeight, s_.title.lineHeight); }
    double siteLineHeight() const { return std::max(s_.siteName.lineHeight, s_.period.lineHeight); }
    // 7 points of padding above and below, and 2 between label and value; paintHeader places the
    // texts with the same numbers.
    double boxHeight() const { return 7 + s_.boxLabel.lineHeight + 2 + s_.boxValue.lineHeight + 7; }
    // Keeps 12 points free between the site name and the period. Valid only once periodWidth_ is
    // set.
    double siteNameWidth() const { return kContentWidth - periodWidth_ - 12; }

    // The worker box: three columns in the proportions 8 : 6 : 6.
    static constexpr double kBoxShares[] = {8, 6, 6};
    // The first 20 is the 10 point inset on both sides, the second the sum of the shares. The
    // columns come to 511.28 * 8 / 20 = 204.51 and twice 511.28 * 6 / 20 = 153.38 points.
    static double boxColumnWidth(int c) { return (kContentWidth - 20) * kBoxShares[c] / 20; }
    // The 12 points held back are the gap to the next column.
    static double boxColumnTextWidth(int c) { return boxColumnWidth(c) - 12; }

    // Places the blocks from top to bottom and opens a new page when the next one doesn't fit.
    // Block order is kept and no block is split.
    void paginate(Section& section) const {
        // There is a first page from the start, so back() is valid in the loop.
        section.pages.emplace_back();
        double y = bodyTop_;
        for (const auto& block : section.blocks) {
            const bool pageEmpty = section.pages.back().empty();
            // With the body ending at 780 and y at 700, a block 75 high with 8 before it would
            // reach 783 and moves on. An empty page takes any block, so one too tall for a page
            // doesn't leave a blank page before it.
            if (!pageEmpty && y + block.spaceBefore + block.height > bodyBottom_) {
                section.pages.emplace_back();
                // The block starts right at the top of the body, without its space before.
                y = bodyTop_;
                if (block.tableRow) {
                    // The title row is only pointed at, not copied. Its height is added so the
                    // table row lands below it.
                    section.pages.back().push_back({&headRow_, y});
                    y += headRow_.height;
                }
            } else if (!pageEmpty) {
                y += block.spaceBefore;
            }
            section.pages.back().push_back({&block, y});
            y += block.height;
        }
    }

    void paintHeader(Sheet& sheet, const Section& section) const {
        constexpr double left = kMarginLeft, width = kContentWidth;
        double y = kMarginTop;

        const double titleH = titleHeight();
        // The title leaves the logo's box and 8 points free on the right, with or without a logo.
        sheet.text({left, y, width - kLogoBoxWidth - 8, titleH}, s_.title, Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("PHIẾU LƯƠNG CÔNG NHÂN"));
        if (!logo_.isNull()) {
            // Fits the logo into 52 by 26 points in its own proportions: one twice as wide as high
            // fills the box, a square one becomes 26 by 26 and sits at the right margin.
            const QSizeF fitted = QSizeF(logo_.size()).scaled(kLogoBoxWidth, kLogoBoxHeight, Qt::KeepAspectRatio);
            sheet.image(
                {left + width - fitted.width(), y + (titleH - fitted.height()) / 2, fitted.width(), fitted.height()},
                logo_);
        }
        y += titleH + 6;

        const double siteH = siteLineHeight();
        // The name was shortened to this same width when the layout was made.
        sheet.text({left, y, siteNameWidth(), siteH}, s_.siteName, Qt::AlignLeft | Qt::AlignVCenter, siteNameShown_);
        sheet.text({left + width - periodWidth_, y, periodWidth_, siteH}, s_.period, Qt::AlignRight | Qt::AlignVCenter,
                   periodLine_);
        y += siteH + 8;

        const double boxH = boxHeight();
        // Painted before the labels and values, which would otherwise be covered by the shade.
        sheet.fill({left, y, width, boxH}, kBoxShade, 4);
        static const QString labels[] = {QStringLiteral("HỌ VÀ TÊN"), QStringLiteral("VỊ TRÍ"),
                                         QStringLiteral("ĐƠN GIÁ / CÔNG")};
        double x = left + 10;
        for (int c = 0; c < 3; ++c) {
            const double textW = boxColumnTextWidth(c);
            sheet.text({x, y + 7, textW, s_.boxLabel.lineHeight}, s_.boxLabel, Qt::AlignLeft | Qt::AlignVCenter,
                       labels[c]);
            sheet.text({x, y + 7 + s_.boxLabel.lineHeight + 2, textW, s_.boxValue.lineHeight}, s_.boxValue,
                       Qt::AlignLeft | Qt::AlignVCenter, section.boxValues[std::size_t(c)]);
            // Steps by the full column width, not the text width, which creates the gap between
            // columns.
            x += boxColumnWidth(c);
        }
        y += boxH + 6;

        sheet.text({left, y, width, s_.weights.lineHeight}, s_.weights, Qt::AlignLeft | Qt::AlignVCenter, weightsText_);
    }

    void paintFooter(Sheet& sheet, const WorkerPaySummary& worker, int page, int total) const {
        // Lies 8 points below the end of the body, since both are worked out from the same footer
        // height.
        const double top = kPageHeight - kMarginBottom - footerHeight_;
        sheet.line(kMarginLeft, top, kMarginLeft + kContentWidth, top, kGridColour, 0.5);
        // Both texts use this one rectangle, the worker's number at its left and the page number
        // at its right.
        const QRectF text(kMarginLeft, top + 4, kContentWidth, s_.footer.lineHeight);
        sheet.text(text, s_.footer, Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Mã nhân công ") + QString::number(worker.worker.id));
        sheet.text(text, s_.footer, Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Trang %1 / %2").arg(page).arg(total));
    }

    // The x of each column's left edge, and the last column's width.
    static double columnLeft(int column) {
        // Takes columns 0 to 5: the sum for column 5 uses all five fixed widths and gives 32 + 288
        // = 320, where the note begins.
        double x = kMarginLeft;
        for (int i = 0; i < column; ++i)
            x += kColumnWidths[i];
        return x;
    }
    // The note ends at the right margin: 32 + 531.28 - 320 = 243.28 points.
    static double noteWidth() { return kMarginLeft + kContentWidth - columnLeft(5); }
    static double columnWidth(int column) { return column < 5 ? kColumnWidths[column] : noteWidth(); }

    // Neighbouring cells, and rows that follow each other, share an edge, so their frames fall on
    // the same line and read as one grid.
    static void paintGrid(Sheet& sheet, double top, double height) {
        for (int c = 0; c < 6; ++c)
            sheet.frame({columnLeft(c), top, columnWidth(c), height}, kGridColour, kGridLine);
    }

    Block tableHeadRow() const {
        Block b;
        b.height = 2 * kHeadRowPadding + s_.headCell.lineHeight;
        // The height is captured by value because b is local to this function, while the callback
        // lives on inside the layout.
        b.paint = [this, h = b.height](Sheet& sheet, double top) {
            sheet.fill({kMarginLeft, top, kContentWidth, h}, kHeadBand);
            static const QString titles[] = {QStringLiteral("Ngày"),      QStringLiteral("Sáng"),
                                             QStringLiteral("Chiều"),     QStringLiteral("Tối"),
                                             QStringLiteral("Công ngày"), QStringLiteral("Ghi chú")};
            for (int c = 0; c < 6; ++c) {
                const int align = (c == 5 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
                sheet.text({columnLeft(c) + kCellSideMargin, top, columnWidth(c) - 2 * kCellSideMargin, h}, s_.headCell,
                           align, titles[c]);
            }
            // Drawn after the band, which would otherwise hide the lines.
            paintGrid(sheet, top, h);
        };
        return b;
    }

    Block tableRow(const Measure& measure, const WorkerPaySummary& worker, qsizetype index) const {
        const QString& date = summary_.markedDates.at(index);
        // A date can be marked in the summary but missing for this worker; it then counts as an
        // empty mark and still gets its row.
        const auto found = worker.marks.constFind(date);
        const attendance::AttendanceMark mark = found != worker.marks.cend() ? *found : attendance::AttendanceMark{};
        // Turns line breaks and runs of spaces into single spaces, so the note's height depends on
        // wrapping alone.
        QString note = mark.note ? mark.note->simplified() : QString();
        // A day without shifts reads as absent only if it has no note; otherwise the note is shown
        // instead.
        if (note.isEmpty() && !mark.morning && !mark.afternoon && !mark.evening)
            note = QStringLiteral("Vắng");
        std::vector<QString> cells = {
            base::shortDate(QDate::fromString(date, Qt::ISODate)),
            mark.morning ? QStringLiteral("X") : QStringLiteral("-"),
            mark.afternoon ? QStringLiteral("X") : QStringLiteral("-"),
            mark.evening ? QStringLiteral("X") : QStringLiteral("-"),
            base::numberText(attendance::dayUnits(summary_.site, mark)),
            note,
        };
        const double textW = noteWidth() - 2 * kCellSideMargin;
        // The same style and width are used when painting, so the measured line breaks are the
        // ones drawn.
        const double noteH = note.isEmpty() ? 0 : measure.wrappedHeight(s_.cell, note, textW);
        const double maxNoteH = kMaxNoteLines * s_.cell.lineHeight;
        const double textH = std::clamp(noteH, s_.cell.lineHeight, maxNoteH);
        // A note that is cut shows its beginning.
        const bool noteCut = noteH > maxNoteH;
        const int noteAlign = Qt::AlignLeft | (noteCut ? Qt::AlignTop : Qt::AlignVCenter);
        Block b;
        b.tableRow = true;
        // The note sets the height of the row; the other cells need one line and are centred in
        // it.
        b.height = 2 * cellPadding_ + textH;
        // Follows the date's place in the period, so the stripes carry on over a page break and
        // are the same for each worker.
        const bool shaded = index % 2 == 1;
        // The callback keeps the finished strings and numbers, since the measure and the mark are
        // gone by the time a page is painted.
        b.paint = [this, cells = std::move(cells), shaded, noteAlign, noteCut, h = b.height](Sheet& sheet, double top) {
            if (shaded)
                sheet.fill({kMarginLeft, top, kContentWidth, h}, kRowShade);
            // Taking the padding off again gives back the text height the note was measured or cut
            // to.
            const double inner = h - 2 * cellPadding_;
            for (int c = 0; c < 6; ++c) {
                const QRectF r(columnLeft(c) + kCellSideMargin, top + cellPadding_,
                               columnWidth(c) - 2 * kCellSideMargin, inner);
                if (c == 5) {
                    if (!cells[c].isEmpty())
                        sheet.wrappedText(r, s_.cell, noteAlign, cells[c], noteCut);
                } else {
                    // Column 4, the day's units, has a bold style of its own; the shift and date
                    // columns share the plain one.
                    sheet.text(r, c == 4 ? s_.cellUnits : s_.cell, Qt::AlignHCenter | Qt::AlignVCenter, cells[c]);
                }
            }
            // Comes last so that the shading of odd rows doesn't cover the grid lines.
            paintGrid(sheet, top, h);
        };
        return b;
    }

    Block emptyPeriodLine() const {
        Block b;
        // The same 15 points above the text are used when it is painted.
        b.height = 15 + s_.empty.lineHeight + 15;
        b.paint = [this](Sheet& sheet, double top) {
            sheet.text({kMarginLeft, top + 15, kContentWidth, s_.empty.lineHeight}, s_.empty,
                       Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Chưa có ngày chấm công trong kỳ."));
        };
        return b;
    }

    Block totalsLines(const WorkerPaySummary& w) const {
        using base::moneyText;
        using Line = std::pair<QString, QString>;
        // The texts are made now, while the worker is at hand, so that painting only places them.
        const std::vector<Line> left = {
            {QStringLiteral("Tổng số công"), base::numberText(w.units)},
            {QStringLiteral("Ca sáng / chiều / tối"),
             QStringLiteral("%1 / %2 / %3").arg(w.morningCount).arg(w.afternoonCount).arg(w.eveningCount)},
            {QStringLiteral("Số ngày vắng"), QString::number(w.absentDays)},
        };
        const std::vector<Line> right = {
            {QStringLiteral("Lương công"), moneyText(w.pay)},
            {QStringLiteral("Phụ cấp / Thưởng"), moneyText(w.bonuses)},
            {QStringLiteral("Tạm ứng"), moneyText(w.advances)},
        };
        // Both styles share a line, so the taller one counts, with 2.4 points of padding above and
        // below.
        const double lineH = 2.4 + std::max(s_.totalLabel.lineHeight, s_.totalValue.lineHeight) + 2.4;
        Block b;
        b.spaceBefore = 10;
        // The longer column sets the height, so a line added to either side still fits the block.
        b.height = lineH * double(std::max(left.size(), right.size()));
        b.paint = [this, left, right, lineH](Sheet& sheet, double top) {
            constexpr double gap = 34;
            // (531.28 - 34) / 2 = 248.64 points for each column.
            constexpr double columnW = (kContentWidth - gap) / 2;
            auto column = [&](const std::vector<Line>& lines, double x) {
                double y = top;
                for (const auto& [label, value] : lines) {
                    // 4.8 is the padding above and below together, which leaves the bare text
                    // height.
                    const QRectF r(x, y + 2.4, columnW, lineH - 4.8);
                    sheet.text(r, s_.totalLabel, Qt::AlignLeft | Qt::AlignVCenter, label);
                    sheet.text(r, s_.totalValue, Qt::AlignRight | Qt::AlignVCenter, value);
                    // Moves on before the rule is drawn, so the rule lies at the bottom edge of
                    // its own line.
                    y += lineH;
                    sheet.line(x, y, x + columnW, y, kRuleLight, 0.5);
                }
            };
            column(left, kMarginLeft);
            column(right, kMarginLeft + columnW + gap);
        };
        return b;
    }

    Block netPayBand(const WorkerPaySummary& w) const {
        Block b;
        b.spaceBefore = 8;
        b.height = 7 + std::max(s_.bandLabel.lineHeight, s_.bandValue.lineHeight) + 7;
        // Net pay is worked out and formatted once, when the block is made.
        b.paint = [this, net = base::moneyText(netPay(w)), h = b.height](Sheet& sheet, double top) {
            sheet.fill({kMarginLeft, top, kContentWidth, h}, kAccent, 4);
            // Insets the label and the amount by 12 points from the ends of the band.
            const QRectF r(kMarginLeft + 12, top, kContentWidth - 24, h);
            sheet.text(r, s_.bandLabel, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("THỰC LĨNH"));
            sheet.text(r, s_.bandValue, Qt::AlignRight | Qt::AlignVCenter, net);
        };
        return b;
    }

    Block signatures() const {
        Block b;
        b.spaceBefore = 14;
        // The last 38 points stay empty for the signatures. They belong to the block, so a page
        // break can't part the titles from the room to sign.
        b.height = s_.signTitle.lineHeight + 2 + s_.signHint.lineHeight + 38;
        b.paint = [this](Sheet& sheet, double top) {
            constexpr double columnW = kContentWidth / 2;
            const QString titles[] = {QStringLiteral("Người lập phiếu"), QStringLiteral("Người nhận lương")};
            for (int i = 0; i < 2; ++i) {
                const double x = kMarginLeft + i * columnW;
                sheet.text({x, top, columnW, s_.signTitle.lineHeight}, s_.signTitle, Qt::AlignCenter, titles[i]);
                sheet.text({x, top + s_.signTitle.lineHeight + 2, columnW, s_.signHint.lineHeight}, s_.signHint,
                           Qt::AlignCenter, QStringLiteral("(Ký, ghi rõ họ tên)"));
            }
        };
        return b;
    }

    // Members are initialised in the order declared here. The period text, the weights text and
    // the cell padding are worked out from summary_, so it must stay ahead of them.
    PeriodSummary summary_;
    std::vector<WorkerPaySummary> selected_;
    QString family_;
    QImage logo_;
    double layoutDpi_;
    Styles s_;
    QString period_;
    QString weightsText_;
    double cellPadding_;
    double headerHeight_ = 0, footerHeight_ = 0, bodyTop_ = 0, bodyBottom_ = 0;
    // Continued pages hold the address of this member, so it must not be replaced once sections
    // are laid out.
    Block headRow_;
    QString periodLine_;
    double periodWidth_ = 0;
    QString siteNameShown_;
    std::vector<Section> sections_;
    // Per page of the file: its section and its page within the section.
    std::vector<std::pair<std::size_t, std::size_t>> pages_;
};

QByteArray readAsset(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read the asset " + path.toStdString());
    return file.readAll();
}

// Guards the two values below, which are filled on first use and then kept for the life of the
// process.
std::mutex g_assetsMutex;
// Stays empty if loading fails, so the next build tries again.
std::optional<QString> g_fontFamily;
std::optional<QByteArray> g_logo;

QString registerFonts() {
    QString family;
    // The name read last is returned for both files, so both must carry the same family name;
    // fontOf then tells them apart by weight alone.
    for (const QString& asset : {kRegularFontAsset, kBoldFontAsset}) {
        const int id = QFontDatabase::addApplicationFontFromData(readAsset(asset));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // Qt gives a negative id for data it can't load. Throwing here keeps the text from
        // silently falling back to another font.
        if (id < 0 || families.isEmpty())
            throw std::runtime_error("Cannot load the font " + asset.toStdString());
        family = families.constFirst();
    }
    return family;
}

} // namespace

// Returns the image as a PNG exactly 384 pixels wide. Data that can't be decoded, scaled or
// written all ends in the same error.
QByteArray prepareLogo(const QByteArray& imageBytes) {
    QByteArray png;
    {
        QBuffer source;
        source.setData(imageBytes);
        source.open(QIODevice::ReadOnly);
        QImageReader reader(&source);
        const QSize size = reader.size();
        // The size comes from the image's header, before decoding, and may be unknown. Such an
        // image is read as it is and passes only if it already is 384 wide.
        if (size.width() > 0 && size.height() > 0) {
            // Keeps the proportions: 1000 by 250 becomes 384 by 96. For 2000 by 2 the result
            // rounds to 0, so it is raised to 1, as a height of 0 would be no image.
            const int height = std::max(1, qRound(double(kLogoPixelWidth) * size.height() / size.width()));
            reader.setScaledSize(QSize(kLogoPixelWidth, height));
        }
        const QImage decoded = reader.read();
        QBuffer target(&png);
        target.open(QIODevice::WriteOnly);
        // A failed save may have written some bytes already, so they are cleared and the one check
        // below covers every case.
        if (decoded.isNull() || decoded.width() != kLogoPixelWidth || !decoded.save(&target, "PNG"))
            png.clear();
    }
    if (png.isEmpty())
        throw base::FormatError(QString::fromUtf8(kLogoUnreadableMessage));
    return png;
}

PayslipAssets loadPayslipAssets() {
    // Held while loading, so builds that start together wait for the first instead of registering
    // the fonts twice.
    std::lock_guard lock(g_assetsMutex);
    if (!g_fontFamily)
        g_fontFamily = registerFonts();
    // Apart from the fonts, so that a failure here leaves them registered and only the logo is
    // tried again.
    if (!g_logo) {
        QFile file(kLogoAsset);
        if (!file.open(QIODevice::ReadOnly))
            throw base::FormatError(QString::fromUtf8(kLogoUnreadableMessage));
        g_logo = prepareLogo(file.readAll());
    }
    return {*g_fontFamily, *g_logo};
}

QString payslipFileName(const PeriodSummary& summary, const std::vector<WorkerPaySummary>& selected) {
    QString slug;
    if (selected.size() == 1) {
        // Each run of other characters becomes one hyphen, so a folded name "a b  c" gives
        // "a-b-c".
        static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
        slug = base::foldForSearch(selected.front().worker.fullName).replace(others, QStringLiteral("-"));
    } else {
        // Any other number of workers is named by its count, such as "3-nguoi".
        slug = QString::number(selected.size()) + QStringLiteral("-nguoi");
    }
    return QStringLiteral("Phieu-luong-%1-%2-%3.pdf").arg(slug, summary.start, summary.end);
}

PayslipDocument assemblePayslipDocument(const PeriodSummary& summary, const std::vector<WorkerPaySummary>& selected,
                                        const PayslipAssets& assets) {
    // Decoded before the writer is set up, so a bad logo fails before any page work.
    const QImage logo = QImage::fromData(assets.logoPng, "PNG");
    if (logo.isNull())
        throw base::FormatError(QString::fromUtf8(kLogoUnreadableMessage));

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Declared outside the writer's scope because the layout outlives the writer; it keeps the
    // writer's resolution and measured values, not the writer.
    std::shared_ptr<const PayslipLayout> pages;
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Phiếu lương công nhân - ") + summary.site.name);
        writer.setCreator(QStringLiteral("Dorvanex"));
        // The margins are zero because the layout adds its own. Page margins here would shift the
        // origin and count twice.
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(kPageWidth, kPageHeight), QPageSize::Point),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        // Laid out once, measured on the writer; the same pages go to the
        // screen and the printer.
        pages = std::make_shared<const PayslipLayout>(writer, summary, selected, assets.fontFamily, logo);

        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error("The PDF writer did not start");
        for (int page = 0; page < pages->pageCount(); ++page) {
            // The writer begins on a first page, so a new one is needed only between pages; asking
            // for it each time would put a blank page in front.
            if (page > 0)
                writer.newPage();
            pages->paintPage(painter, page);
        }
        // Ending the painter completes the PDF, so this must happen before the bytes are handed
        // on.
        if (!painter.end())
            throw std::runtime_error("The PDF writer did not finish");
    }
    // The page count, the bytes and the drawing all come from one layout, so they can't disagree.
    return {bytes, pages->pageCount(), payslipFileName(summary, selected), pages};
}

QFuture<PayslipDocument> buildPayslipDocument(const PeriodSummary& summary, const QSet<qint64>& workerIds) {
    std::vector<WorkerPaySummary> selected;
    // Walks the summary rather than the set, which has no fixed order, so payslips follow the
    // summary's order and unknown ids are left out.
    for (const auto& w : summary.workers)
        if (workerIds.contains(w.worker.id))
            selected.push_back(w);
    // Reported through the future, so callers meet this failure in the same place as a failed
    // load.
    if (selected.empty())
        return QtFuture::makeExceptionalFuture<PayslipDocument>(
            std::make_exception_ptr(base::FormatError(QString::fromUtf8(kNoWorkerChosenMessage))));
    PayslipAssets assets;
    // Loaded in the calling thread before the background run starts; a failure is passed on as a
    // failed future instead of being thrown at the caller.
    try {
        assets = loadPayslipAssets();
    } catch (...) {
        return QtFuture::makeExceptionalFuture<PayslipDocument>(std::current_exception());
    }
    // A PDF is always worth a worker of its own, however few the pages.
    return base::runInBackground([summary, selected = std::move(selected), assets = std::move(assets)] {
        // Works on its own copies of the summary, the workers and the assets, so the caller may
        // change or drop its data meanwhile.
        return assemblePayslipDocument(summary, selected, assets);
    });
}

} // namespace dx::payroll
