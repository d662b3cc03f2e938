#include "platform/printing.h"

#include "base/computation_pool.h"
#include "platform/dialog_result.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace dx::platform {

QImage renderPage(const PagedDrawing& document, int pageIndex, double dpi) {
    if (pageIndex < 0 || pageIndex >= document.pageCount())
        throw std::runtime_error("No such page");
    const int dots = std::max(1, int(std::lround(dpi)));
    const QSize pixels = (document.pageSize(pageIndex) * (dots / 72.0)).toSize();
    if (pixels.isEmpty())
        throw std::runtime_error("The page is empty");
    QImage image(pixels, QImage::Format_RGB32);
    if (image.isNull())
        throw std::runtime_error("No memory for the page picture");
    // The painter sizes the page by the image's resolution.
    const int dotsPerMeter = int(std::lround(dots / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    document.paintPage(painter, pageIndex);
    painter.end();
    return image;
}

void printPages(QPrinter& printer, const PagedDrawing& document) {
    const int count = document.pageCount();
    int first = 0, last = count - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::min(printer.fromPage(), count) - 1;
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() : count, first + 1, count) - 1;
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("Cannot start printing");
    for (int page = first; page <= last; ++page) {
        if (page > first)
            printer.newPage();
        document.paintPage(painter, page);
    }
    painter.end();
}

QFuture<QImage> QtPrintService::renderPage(PagedDrawingPtr document, int pageIndex, double dpi) {
    return QtConcurrent::run(&base::computationPool(),
                             [document = std::move(document), pageIndex, dpi](QPromise<QImage>& promise) {
                                 try {
                                     if (!document)
                                         throw std::runtime_error("No document");
                                     promise.addResult(platform::renderPage(*document, pageIndex, dpi));
                                 } catch (...) {
                                     promise.setException(std::current_exception());
                                 }
                             });
}

QCoro::Task<> QtPrintService::print(PagedDrawingPtr document, QString jobName) {
    if (!document || document->pageCount() == 0)
        throw std::runtime_error("No document to print");
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                       QPageLayout::Millimeter));
    // The pages already carry their margins: each is drawn over the whole sheet.
    printer->setFullPage(true);
    printer->setFromTo(0, 0);

    auto* dialog = new QPrintDialog(printer.get());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog refers to the printer until it is gone.
    QObject::connect(dialog, &QObject::destroyed, [printer] {});
    auto choosing = runDialog(dialog);
    const int result = co_await choosing;
    if (result != QDialog::Accepted)
        co_return;
    printPages(*printer, *document);
}

} // namespace dx::platform
