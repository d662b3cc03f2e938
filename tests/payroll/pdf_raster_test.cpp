// Pictures of PDF pages, as the payslip preview and the printer make them.
#include "platform/printing.h"

#include "test_support.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace dx;

namespace {

// Two A4 pages with nothing on them but a black square near the top left of the second.
QByteArray twoPagePdf() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    writer.newPage();
    painter.fillRect(QRectF(100, 100, 50, 50), Qt::black);
    painter.end();
    return bytes;
}

} // namespace

TEST(PdfRaster, PagesArePicturedOnWhiteAtTheResolutionAsked) {
    const QByteArray pdf = twoPagePdf();
    ASSERT_EQ(platform::pdfPageCount(pdf), 2);
    const QImage first = platform::rasterisePdfPage(pdf, 0, 135);
    // 1.875 pixels per point of the A4 page.
    EXPECT_EQ(first.size(), QSize(1116, 1579));
    // QtPdf leaves empty paper transparent; the picture has none.
    EXPECT_FALSE(first.hasAlphaChannel());
    EXPECT_EQ(first.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_EQ(first.pixel(250, 250), qRgb(255, 255, 255));

    const QImage second = platform::rasterisePdfPage(pdf, 1, 72);
    EXPECT_EQ(second.size(), QSize(595, 842));
    EXPECT_EQ(second.pixel(125, 125), qRgb(0, 0, 0));
    EXPECT_EQ(second.pixel(200, 200), qRgb(255, 255, 255));
}

TEST(PdfRaster, UnreadableBytesAndMissingPagesFail) {
    const QByteArray notPdf("%PDF-1.4 and then nothing");
    EXPECT_EQ(platform::pdfPageCount(notPdf), 0);
    EXPECT_THROW(platform::rasterisePdfPage(notPdf, 0, 135), std::runtime_error);
    const QByteArray pdf = twoPagePdf();
    EXPECT_THROW(platform::rasterisePdfPage(pdf, 2, 135), std::runtime_error);
    EXPECT_THROW(platform::rasterisePdfPage(pdf, -1, 135), std::runtime_error);
}

TEST(PdfRaster, TheServiceGivesThePictureAndPassesFailuresOn) {
    platform::QtPrintService printing;
    const QImage page = test::await(printing.rasterisePage(twoPagePdf(), 1, 135));
    EXPECT_EQ(page.size(), QSize(1116, 1579));
    auto failing = printing.rasterisePage(QByteArray("nope"), 0, 135);
    EXPECT_THROW(test::await(failing), std::runtime_error);
}
