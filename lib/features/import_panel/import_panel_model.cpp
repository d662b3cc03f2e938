#include "features/import_panel/import_panel_model.h"

#include "base/formatting.h"
#include "domain/worker_import/import_template.h"
#include "ui/file_routines.h"
#include "base/run_computation.h"
#include "base/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorofuture.h>

#include <cmath>

namespace dx::import_panel {

ImportPanelModel::ImportPanelModel(QObject* parent)
    : QObject(parent), context_(ui::AppContext::instance()), sync_(context_->syncController()) {}

ImportPanelModel::~ImportPanelModel() {
    // An open question is answered no; its action ends without touching the panel.
    answer_.give(false);
    if (sync_)
        sync_->setHold(this, false);
}

void ImportPanelModel::setSiteId(const QVariant& id) {
    std::optional<qint64> next;
    if (id.isValid() && !id.isNull())
        next = id.toLongLong();
    if (next == siteId_)
        return;
    siteId_ = next;
    workers_ = siteId_ ? context_->workersOfSite(*siteId_) : nullptr;
    emit siteChanged();
}

QVariantList ImportPanelModel::previewRows() const {
    QVariantList rows;
    if (!result_)
        return rows;
    const auto& valid = result_->validRows;
    const size_t first = size_t(page_) * worker_import::kPreviewPageRows;
    for (size_t i = first; i < valid.size() && i < first + worker_import::kPreviewPageRows; ++i) {
        const auto& w = valid[i];
        rows << QVariantMap{{QStringLiteral("name"), w.name},
                            {QStringLiteral("role"), w.role},
                            {QStringLiteral("rate"), base::moneyText(qint64(std::llround(w.dailyRate)))},
                            {QStringLiteral("phone"), w.phone.isEmpty() ? QStringLiteral("—") : w.phone}};
    }
    return rows;
}

void ImportPanelModel::nextPage() {
    if (page_ + 1 >= pageCount())
        return;
    ++page_;
    emit stateChanged();
}

void ImportPanelModel::previousPage() {
    if (page_ == 0)
        return;
    --page_;
    emit stateChanged();
}

QCoro::Task<> ImportPanelModel::runAction(Action action) {
    if (busy_)
        co_return;
    QPointer<ImportPanelModel> self(this);
    if (sync_)
        sync_->setHold(this, true);
    busy_ = true;
    errorText_.clear();
    emit stateChanged();
    try {
        auto running = action();
        co_await running;
    } catch (...) {
        if (self)
            errorText_ = base::errorText(std::current_exception());
    }
    if (!self)
        co_return;
    if (sync_)
        sync_->setHold(this, result_.has_value());
    busy_ = false;
    emit stateChanged();
}

QCoro::Task<bool> ImportPanelModel::confirm(QString title, QString text, QString confirmLabel) {
    QPointer<ImportPanelModel> self(this);
    auto answered = answer_.ask();
    emit confirmationRequested(title, text, confirmLabel);
    const bool confirmed = co_await answered;
    co_return self && confirmed;
}

void ImportPanelModel::chooseFile() {
    runAction([this] { return readChosenFile(); });
}

void ImportPanelModel::saveTemplate() {
    runAction([this] { return buildAndSaveTemplate(); });
}

void ImportPanelModel::addRows() {
    runAction([this] { return addValidRows(); });
}

QCoro::Task<> ImportPanelModel::readChosenFile() {
    QPointer<ImportPanelModel> self(this);
    auto choosing = ui::chooseFile(context_->fileDialogs(), QStringLiteral("xlsx"));
    const std::optional<QString> chosen = co_await choosing;
    if (!chosen || !self)
        co_return;
    result_.reset();
    fileName_ = QFileInfo(*chosen).fileName();
    page_ = 0;
    emit stateChanged();

    const QFileInfo info(*chosen);
    if (info.exists() && info.size() > worker_import::kImportFileLimit)
        throw base::FormatError(worker_import::kFileTooLargeText);
    QFile file(*chosen);
    if (!file.open(QIODevice::ReadOnly))
        throw base::FormatError(worker_import::kUnreadableText);
    // One byte past the limit is enough to know the file is too large.
    const QByteArray bytes = file.read(worker_import::kImportFileLimit + 1);
    file.close();

    // Always on the thread pool: even a small archive may unpack to a large sheet.
    auto reading = base::runComputation([bytes] { return worker_import::readWorkbook(bytes); }, base::kInPlaceComputationLimit + 1);
    worker_import::ImportResult result = co_await reading;
    if (!self)
        co_return;
    result_ = std::move(result);
    emit stateChanged();
}

QCoro::Task<> ImportPanelModel::buildAndSaveTemplate() {
    QPointer<ImportPanelModel> self(this);
    auto building = base::runComputation([base = QDir::tempPath()] { return worker_import::buildTemplate(base); },
                                       base::kInPlaceComputationLimit + 1);
    const QByteArray bytes = co_await building;
    if (!self)
        co_return;
    auto saving = ui::saveFile(context_->fileDialogs(), bytes, worker_import::kTemplateFileName);
    const bool saved = co_await saving;
    if (saved && self)
        context_->messages()->show(QStringLiteral("Đã lưu mẫu Excel. Hãy thay hai dòng ví dụ trước khi nhập."));
}

QCoro::Task<> ImportPanelModel::addValidRows() {
    QPointer<ImportPanelModel> self(this);
    if (!result_ || !result_->canSave() || !siteId_)
        co_return;
    static const std::vector<db::WorkerRecord> none;
    const auto* current = workers_ ? workers_->value() : nullptr;
    const int duplicates = worker_import::countLikelyDuplicates(current ? *current : none, result_->validRows);
    if (duplicates > 0) {
        auto asking = confirm(QStringLiteral("Có ") + QString::number(duplicates) + QStringLiteral(" dòng có thể trùng"),
                              QStringLiteral("Họ tên và số điện thoại đã xuất hiện trong tệp hoặc tại ") + siteName_ +
                                  QStringLiteral(". Tiếp tục sẽ tạo thêm nhân công riêng."),
                              QStringLiteral("Vẫn thêm"));
        const bool confirmed = co_await asking;
        if (!confirmed || !self)
            co_return;
    }
    if (!result_ || !siteId_)
        co_return;
    const QString siteName = siteName_;
    auto adding = worker_import::addImportedWorkers(context_->database(), *siteId_, *result_);
    const int added = co_await adding;
    if (!self)
        co_return;
    result_.reset();
    fileName_.clear();
    page_ = 0;
    emit stateChanged();
    context_->messages()->show(QStringLiteral("Đã thêm ") + QString::number(added) + QStringLiteral(" nhân công vào ") +
                               siteName + QStringLiteral("."));
}

} // namespace dx::import_panel
