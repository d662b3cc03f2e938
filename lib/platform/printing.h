#pragma once
// The system's printing as the screens need it: pictures of a document's
// pages and the print dialog that prints it. A document paints its own
// pages, so the PDF file, the pictures and the printed sheets are one and
// the same drawing. The real service is Qt Print Support; tests put a fake
// in its place. UI thread only, except where a function says otherwise.
#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class QPainter;
class QPrinter;

namespace dx::platform {

// A laid-out document that can paint any of its pages, as often as asked.
// Immutable: its functions may be called from any thread, also at once.
class PagedDrawing {
public:
    virtual ~PagedDrawing() = default;
    virtual int pageCount() const = 0;
    // The size of a page in points.
    virtual QSizeF pageSize(int pageIndex) const = 0;
    // Paints page pageIndex (from 0) with its top left corner at the
    // painter's origin, one point being 1/72 inch of the painter's device
    // (its logical resolution).
    virtual void paintPage(QPainter& painter, int pageIndex) const = 0;
};

using PagedDrawingPtr = std::shared_ptr<const PagedDrawing>;

class PrintService {
public:
    virtual ~PrintService() = default;
    // Page pageIndex (from 0) at dpi dots per inch on white, made on the
    // thread pool. Fails when there is no document or no such page.
    virtual QFuture<QImage> renderPage(PagedDrawingPtr document, int pageIndex, double dpi) = 0;
    // Opens the system's print dialog (A4, 2 cm margins, the job named
    // jobName) and, when the user confirms, prints the pages as they are.
    // Finishes when the dialog has been dealt with.
    virtual QCoro::Task<> print(PagedDrawingPtr document, QString jobName) = 0;
};

class QtPrintService : public PrintService {
public:
    QFuture<QImage> renderPage(PagedDrawingPtr document, int pageIndex, double dpi) override;
    QCoro::Task<> print(PagedDrawingPtr document, QString jobName) override;
};

// The page painted onto white at dpi dots per inch (whole dots, at least
// one); throws std::runtime_error when there is no such page. Any thread.
QImage renderPage(const PagedDrawing& document, int pageIndex, double dpi);

// Paints the pages the printer's settings ask for (all, or its page range)
// onto it, each over a whole sheet from its corner, one page per sheet;
// throws std::runtime_error when the printer cannot start.
void printPages(QPrinter& printer, const PagedDrawing& document);

} // namespace dx::platform
