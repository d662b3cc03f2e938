// Pictures of a document's pages, as the payslip preview makes them.
#include "platform/printing.h"

#include "test_support.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace dx;

namespace {

// Two A4 pages with nothing on them but a black square near the top left of the second.
class TwoPages : public platform::PagedDrawing {
public:
    int pageCount() const override { return 2; }
    QSizeF pageSize(int) const override { return {595.2756, 841.8898}; }
    void paintPage(QPainter& painter, int pageIndex) const override {
        if (pageIndex != 1)
            return;
        const QPaintDevice* device = painter.device();
        painter.save();
        painter.scale(device->logicalDpiX() / 72.0, device->logicalDpiY() / 72.0);
        painter.fillRect(QRectF(100, 100, 50, 50), Qt::black);
        painter.restore();
    }
};

} // namespace

TEST(PageRender, PagesArePicturedOnWhiteAtTheResolutionAsked) {
    const TwoPages pages;
    const QImage first = platform::renderPage(pages, 0, 135);
    // 1.875 pixels per point of the A4 page.
    EXPECT_EQ(first.size(), QSize(1116, 1579));
    EXPECT_FALSE(first.hasAlphaChannel());
    EXPECT_EQ(first.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_EQ(first.pixel(250, 250), qRgb(255, 255, 255));

    const QImage second = platform::renderPage(pages, 1, 72);
    EXPECT_EQ(second.size(), QSize(595, 842));
    EXPECT_EQ(second.pixel(125, 125), qRgb(0, 0, 0));
    EXPECT_EQ(second.pixel(99, 125), qRgb(255, 255, 255));
    EXPECT_EQ(second.pixel(200, 200), qRgb(255, 255, 255));

    // The same point of the page at twice the resolution.
    const QImage fine = platform::renderPage(pages, 1, 144);
    EXPECT_EQ(fine.size(), QSize(1191, 1684));
    EXPECT_EQ(fine.pixel(250, 250), qRgb(0, 0, 0));
    EXPECT_EQ(fine.pixel(199, 250), qRgb(255, 255, 255));
    EXPECT_EQ(fine.pixel(301, 250), qRgb(255, 255, 255));
}

TEST(PageRender, MissingPagesFail) {
    const TwoPages pages;
    EXPECT_THROW(platform::renderPage(pages, 2, 135), std::runtime_error);
    EXPECT_THROW(platform::renderPage(pages, -1, 135), std::runtime_error);
}

TEST(PageRender, TheServiceGivesThePictureAndPassesFailuresOn) {
    platform::QtPrintService printing;
    const auto pages = std::make_shared<const TwoPages>();
    const QImage page = test::await(printing.renderPage(pages, 1, 135));
    EXPECT_EQ(page.size(), QSize(1116, 1579));
    auto missing = printing.renderPage(pages, 5, 135);
    EXPECT_THROW(test::await(missing), std::runtime_error);
    auto none = printing.renderPage(nullptr, 0, 135);
    EXPECT_THROW(test::await(none), std::runtime_error);
}
