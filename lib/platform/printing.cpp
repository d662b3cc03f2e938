#include "platform/printing.h"

#include "platform/dialog_result.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace dx::platform {

namespace {

// Printing pictures finer than this adds size, not sharpness.
constexpr double kMaxPrintDpi = 300;

// Loads from memory; a buffer is read at once, so the status is final on return.
class LoadedPdf {
public:
    explicit LoadedPdf(const QByteArray& pdf) : bytes_(pdf), buffer_(&bytes_) {
        buffer_.open(QIODevice::ReadOnly);
        document_.load(&buffer_);
    }
    bool ready() const { return document_.status() == QPdfDocument::Status::Ready; }
    QPdfDocument& document() { return document_; }

private:
    QByteArray bytes_;
    QBuffer buffer_;
    QPdfDocument document_;
};

} // namespace

QImage rasterisePdfPage(const QByteArray& pdf, int pageIndex, double dpi) {
    LoadedPdf loaded(pdf);
    if (!loaded.ready() || pageIndex < 0 || pageIndex >= loaded.document().pageCount())
        throw std::runtime_error("Cannot read the PDF page");
    const QSizeF points = loaded.document().pagePointSize(pageIndex);
    const QSize pixels = (points * (dpi / 72.0)).toSize();
    const QImage page = loaded.document().render(pageIndex, pixels);
    if (page.isNull())
        throw std::runtime_error("Cannot render the PDF page");
    QImage onWhite(page.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter painter(&onWhite);
    painter.drawImage(0, 0, page);
    painter.end();
    return onWhite;
}

int pdfPageCount(const QByteArray& pdf) {
    LoadedPdf loaded(pdf);
    return loaded.ready() ? loaded.document().pageCount() : 0;
}

QFuture<QImage> QtPrintService::rasterisePage(QByteArray pdf, int pageIndex, double dpi) {
    return QtConcurrent::run([pdf = std::move(pdf), pageIndex, dpi](QPromise<QImage>& promise) {
        try {
            promise.addResult(rasterisePdfPage(pdf, pageIndex, dpi));
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

QCoro::Task<> QtPrintService::printPdf(QByteArray pdf, QString jobName) {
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

    const int count = pdfPageCount(pdf);
    if (count == 0)
        throw std::runtime_error("Cannot read the PDF");
    int first = 0, last = count - 1;
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        first = std::min(printer->fromPage(), count) - 1;
        last = std::clamp(printer->toPage() > 0 ? printer->toPage() : count, first + 1, count) - 1;
    }
    const double dpi = std::min<double>(printer->resolution(), kMaxPrintDpi);
    QPainter painter;
    if (!painter.begin(printer.get()))
        throw std::runtime_error("Cannot start printing");
    for (int page = first; page <= last; ++page) {
        auto rendering = rasterisePage(pdf, page, dpi);
        const QImage picture = co_await rendering;
        if (page > first)
            printer->newPage();
        painter.drawImage(printer->paperRect(QPrinter::DevicePixel), picture);
    }
    painter.end();
}

} // namespace dx::platform
