#pragma once
// The payslip PDF: one payslip per chosen worker of a Period summary, each
// starting on a new A4 page and running over as many pages as it needs, with
// the page numbers counted over the whole file.
#include "domain/payroll/period_summary.h"
#include "platform/printing.h"

#include <QByteArray>
#include <QFuture>
#include <QSet>
#include <QString>

#include <utility>
#include <vector>

namespace dx::payroll {

inline constexpr const char* kNoWorkerChosenMessage = "Chọn ít nhất một nhân công.";
inline constexpr const char* kLogoUnreadableMessage = "Không đọc được logo trên phiếu lương.";

// Handed to coroutines, so not an aggregate: g++ 12 destroys the members of
// an aggregate written in braces inside a co_await expression twice.
struct PayslipDocument {
    PayslipDocument() = default;
    PayslipDocument(QByteArray bytes, int pageCount, QString fileName, platform::PagedDrawingPtr pages = {})
        : bytes(std::move(bytes)), pageCount(pageCount), fileName(std::move(fileName)), pages(std::move(pages)) {}
    QByteArray bytes;
    int pageCount = 0;
    QString fileName;
    // The pages as laid out for the file, to be painted again on the screen
    // or a printer.
    platform::PagedDrawingPtr pages;
};

// What the assembly draws with: the fonts' family (already registered with
// the application's font database) and the prepared logo as PNG bytes.
struct PayslipAssets {
    QString fontFamily;
    QByteArray logoPng;
};

// Builds the document of the chosen workers, in the summary's order. The
// assets are read and the logo prepared on the calling thread (the UI
// thread), the pages assembled on a worker. Fails with
// kNoWorkerChosenMessage when no worker of the summary is chosen, with
// kLogoUnreadableMessage when the logo cannot be prepared.
QFuture<PayslipDocument> buildPayslipDocument(const PeriodSummary& summary, const QSet<qint64>& workerIds);

// Reads the fonts from the asset bundle and registers them (once per run),
// and gives the logo prepared once per run (a failure is tried again on the
// next call). UI thread.
PayslipAssets loadPayslipAssets();

// The image decoded at 384 pixels wide (height in proportion) and encoded as
// PNG; throws base::FormatError with kLogoUnreadableMessage when that fails.
QByteArray prepareLogo(const QByteArray& imageBytes);

// Lays out the pages once and paints them into the PDF. Any thread (a
// QGuiApplication must exist).
PayslipDocument assemblePayslipDocument(const PeriodSummary& summary, const std::vector<WorkerPaySummary>& selected,
                                        const PayslipAssets& assets);

// "Phieu-luong-" + slug + "-" + start + "-" + end + ".pdf": the slug is the
// folded name of a single worker, else the count followed by "-nguoi".
QString payslipFileName(const PeriodSummary& summary, const std::vector<WorkerPaySummary>& selected);

} // namespace dx::payroll
