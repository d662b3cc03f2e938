/*
 * Draws payslip pages in the background and runs the save, print and share steps as coroutines.
 * Page changes and zooms set targetDpi_ and call render, which takes a new renderGeneration_; a
 * result is used only while its number is still the latest. The three actions go through
 * runAction, which holds busy_ and shows a failure as a message. A coroutine can outlive the
 * model, so a QPointer is checked after a wait before members are touched.
 */
#include "features/payslips/payslip_preview_model.h"

#include "base/errors.h"
#include "base/formatting.h"
#include "platform/work_folder.h"
#include "ui/file_routines.h"
#include "ui/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include <qcoro/qcorofuture.h>

namespace dx::payslips {

using namespace payroll;

PayslipPreviewModel::PayslipPreviewModel(QObject* parent) : QObject(parent), context_(ui::AppContext::instance()) {}

// Setting the same file again changes nothing. A new one is rendered even when the index is
// already 0, since the picture still belongs to the former file.
void PayslipPreviewModel::setFile(PayslipFile* file) {
    if (file == file_)
        return;
    file_ = file;
    emit fileChanged();
    showPage(0);
}

void PayslipPreviewModel::showPage(int index) {
    if (index != pageIndex_) {
        pageIndex_ = index;
        emit pageIndexChanged();
    }
    targetDpi_ = kPreviewDpi;
    render(false);
}

QSizeF PayslipPreviewModel::pageSize() const {
    const auto& pages = file_ ? file_->document().pages : nullptr;
    if (!pages || pageIndex_ < 0 || pageIndex_ >= pages->pageCount())
        return {};
    return pages->pageSize(pageIndex_);
}

void PayslipPreviewModel::requestResolution(double dpi) {
    if (!file_ || renderState_ == RenderState::Failed || !std::isfinite(dpi))
        return;
    // Rounded up and held between 135 and 300. With a target of 300, a wish for 201 keeps it (201
    // * 1.5 = 301.5), while 200 gives exactly 300 and makes a coarser picture.
    const double wanted = std::clamp(std::ceil(dpi), kPreviewDpi, kMaxPreviewDpi);
    // Half again as fine as needed is kept: zooming out a little does not
    // make a new picture.
    if (wanted <= targetDpi_ && wanted * 1.5 > targetDpi_)
        return;
    targetDpi_ = wanted;
    // Outside Ready there is no picture to keep, so render starts over with an empty one.
    render(renderState_ == RenderState::Ready);
}

void PayslipPreviewModel::previousPage() {
    if (pageIndex_ > 0)
        showPage(pageIndex_ - 1);
}

void PayslipPreviewModel::nextPage() {
    if (pageIndex_ + 1 < pageCount())
        showPage(pageIndex_ + 1);
}

// Going through showPage puts the resolution back to kPreviewDpi and leaves the Failed state, in
// which requestResolution does nothing.
void PayslipPreviewModel::retryRender() { showPage(pageIndex_); }

QCoro::Task<> PayslipPreviewModel::render(bool keepPicture) {
    const quint64 generation = ++renderGeneration_;
    // Copied, since targetDpi_ may change while the page is being drawn.
    const double dpi = targetDpi_;
    if (!keepPicture) {
        renderState_ = RenderState::Rendering;
        pageImage_ = QImage();
        emit pictureChanged();
    }
    // The generation has already been raised, so a picture still being drawn for the former file
    // is dropped.
    if (!file_)
        co_return;
    QPointer<PayslipPreviewModel> self(this);
    QImage picture;
    try {
        auto rendering = context_->printing().renderPage(file_->document().pages, pageIndex_, dpi);
        picture = co_await rendering;
    } catch (...) {
        base::logFailure(ui::lcUi(), std::current_exception(), "payslip page not drawn");
        picture = QImage();
    }
    // A later page change or zoom has started its own picture.
    if (!self || generation != renderGeneration_)
        co_return;
    if (picture.isNull() && keepPicture) {
        // The coarser picture stays; a later zoom asks again.
        targetDpi_ = pageImageDpi_;
        co_return;
    }
    pageImage_ = picture;
    pageImageDpi_ = dpi;
    renderState_ = picture.isNull() ? RenderState::Failed : RenderState::Ready;
    emit pictureChanged();
}

QCoro::Task<> PayslipPreviewModel::runAction(Step step) {
    if (busy_ || !file_)
        co_return;
    QPointer<PayslipPreviewModel> self(this);
    busy_ = true;
    emit busyChanged();
    try {
        // The step takes its own copy of the document, so a change of file during the wait does
        // not affect it.
        auto running = (this->*step)(file_->document());
        co_await running;
    } catch (...) {
        if (self)
            context_->messages()->show(base::errorText(std::current_exception(), ui::lcUi()));
    }
    if (self) {
        busy_ = false;
        emit busyChanged();
    }
}

void PayslipPreviewModel::save() { runAction(&PayslipPreviewModel::saveStep); }
void PayslipPreviewModel::print() { runAction(&PayslipPreviewModel::printStep); }
void PayslipPreviewModel::share() { runAction(&PayslipPreviewModel::shareStep); }

QCoro::Task<> PayslipPreviewModel::saveStep(payroll::PayslipDocument document) {
    QPointer<PayslipPreviewModel> self(this);
    auto saving = ui::saveFile(context_->fileDialogs(), document.bytes, document.fileName);
    // False shows no message; an exception is left to runAction.
    const bool saved = co_await saving;
    if (saved && self)
        context_->messages()->show(QStringLiteral("Đã lưu tệp PDF."));
}

QCoro::Task<> PayslipPreviewModel::printStep(payroll::PayslipDocument document) {
    auto printing = context_->printing().print(document.pages, document.fileName);
    co_await printing;
}

QCoro::Task<> PayslipPreviewModel::shareStep(payroll::PayslipDocument document) {
    // The share service takes a file: the bytes go to a work folder that is
    // deleted as soon as the service has answered.
    const QString folder = platform::createWorkFolder(QDir::tempPath());
    // Lives in the coroutine's frame, so the folder stays through the wait below and is removed
    // when the step ends, also by an exception.
    struct Cleanup {
        QString folder;
        ~Cleanup() { QDir(folder).removeRecursively(); }
    } cleanup{folder};
    const QString path = QDir(folder).filePath(document.fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document.bytes) != document.bytes.size())
        throw std::runtime_error("Cannot write the file to share");
    // Closing writes out buffered bytes before the path is handed on.
    file.close();
    auto sharing = context_->share().shareFile(path, QStringLiteral("application/pdf"), document.fileName);
    const bool available = co_await sharing;
    if (!available)
        throw base::StateError(QStringLiteral("Thiết bị chưa hỗ trợ chia sẻ. Hãy lưu tệp vào máy."));
}

} // namespace dx::payslips
