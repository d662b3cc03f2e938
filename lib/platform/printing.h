#pragma once
// The system's printing as the screens need it: pictures of a PDF's pages
// and the print dialog that prints a PDF. The real one is Qt Print Support
// over QtPdf; tests put a fake in its place. UI thread only, except where a
// function says otherwise.
#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

namespace dx::platform {

class PrintService {
public:
    virtual ~PrintService() = default;
    // Page pageIndex (from 0) of the PDF at dpi dots per inch on white, made
    // on the thread pool. Fails when the bytes are no readable PDF or the
    // page does not exist.
    virtual QFuture<QImage> rasterisePage(QByteArray pdf, int pageIndex, double dpi) = 0;
    // Opens the system's print dialog for the PDF (A4, 2 cm margins, the job
    // named jobName) and, when the user confirms, prints its pages as they
    // are. Finishes when the dialog has been dealt with.
    virtual QCoro::Task<> printPdf(QByteArray pdf, QString jobName) = 0;
};

class QtPrintService : public PrintService {
public:
    QFuture<QImage> rasterisePage(QByteArray pdf, int pageIndex, double dpi) override;
    QCoro::Task<> printPdf(QByteArray pdf, QString jobName) override;
};

// The page drawn onto white (QtPdf renders onto a transparent background);
// throws std::runtime_error when the PDF cannot be read or has no such page.
// Any thread.
QImage rasterisePdfPage(const QByteArray& pdf, int pageIndex, double dpi);

// The number of pages, or 0 when the bytes are no readable PDF. Any thread.
int pdfPageCount(const QByteArray& pdf);

} // namespace dx::platform
