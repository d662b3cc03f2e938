/*
 * Runs the panel's three actions as coroutines on one ScreenAction, whose callback actionChanged()
 * renews the sync hold and tells QML to read the state again. Reading a workbook fills result_,
 * paging walks over its valid rows, and adding them empties it again. Each coroutine suspends at
 * its waits while the UI thread goes on, so site, name and workers can change between two steps.
 * That is why values are tested again or copied around a wait.
 */
#include "features/import_panel/import_panel_model.h"

#include "base/errors.h"
#include "base/formatting.h"
#include "base/run_computation.h"
#include "domain/worker_import/import_template.h"
#include "ui/file_routines.h"
#include "ui/qml_values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorofuture.h>

#include <cmath>

namespace dx::import_panel {

ImportPanelModel::ImportPanelModel(QObject* parent)
    : QObject(parent), context_(ui::AppContext::instance()), sync_(context_->syncController()) {}

ImportPanelModel::~ImportPanelModel() {
    // An open question is answered no as the action goes; its body ends
    // without touching the panel.
    if (sync_)
        sync_->setHold(this, false);
}

void ImportPanelModel::setSiteId(const QVariant& id) {
    const std::optional<qint64> next = ui::idFromQml(id);
    if (next == siteId_)
        return;
    // The result and page stay as they are, so a workbook already read can be added to the newly
    // set site.
    siteId_ = next;
    workers_ = siteId_ ? context_->workersOfSite(*siteId_) : nullptr;
    emit siteChanged();
}

QVariantList ImportPanelModel::previewRows() const {
    QVariantList rows;
    if (!result_)
        return rows;
    const auto& valid = result_->validRows;
    // Pages count from 0. With p rows to a page, page 2 covers rows 2p to 3p - 1, and the loop's
    // first test ends a short last page at the list's end.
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
    // Without valid rows pageCount() is 0, so this returns as well and page_ stays 0.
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

void ImportPanelModel::actionChanged() {
    // Both conditions are read afresh on every call, so the hold lasts from the start of a read
    // until its rows are added, not just while an action is busy.
    if (sync_)
        sync_->setHold(this, action_.busy() || result_.has_value());
    emit stateChanged();
}

void ImportPanelModel::chooseFile() {
    action_.run([this](ui::ScreenAction& act) { return readChosenFile(act); });
}

void ImportPanelModel::saveTemplate() {
    action_.run([this](ui::ScreenAction& act) { return buildAndSaveTemplate(act); });
}

void ImportPanelModel::addRows() {
    action_.run([this](ui::ScreenAction& act) { return addValidRows(act); });
}

QCoro::Task<> ImportPanelModel::readChosenFile(ui::ScreenAction& act) {
    auto choosing = act.wait(ui::chooseFile(context_->fileDialogs(), QStringLiteral("xlsx")));
    const std::optional<QString> chosen = co_await choosing;
    // A cancelled dialog leaves the earlier result, file name and page as they were, because the
    // reset comes only after this.
    if (!chosen)
        co_return;
    // The old rows go before the new file is read, so a failed read cannot leave them on show
    // under the new file's name.
    result_.reset();
    fileName_ = QFileInfo(*chosen).fileName();
    page_ = 0;
    emit stateChanged();

    // Always on the thread pool: even a small archive may unpack to a large sheet.
    auto reading = act.wait(base::runInBackground([path = *chosen] {
        const QFileInfo info(path);
        // The size is tested before opening, so a file known to be too large is refused without
        // reading its content into memory.
        if (info.exists() && info.size() > worker_import::kImportFileLimit)
            throw base::FormatError(worker_import::kFileTooLargeText);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw base::FormatError(worker_import::kUnreadableText);
        // One byte past the limit is enough to know the file is too large.
        const QByteArray bytes = file.read(worker_import::kImportFileLimit + 1);
        file.close();
        return worker_import::readWorkbook(bytes);
    }));
    worker_import::ImportResult result = co_await reading;
    // Reached only when the read delivers a result; otherwise result_ stays empty from the reset
    // above and canSave() is false.
    result_ = std::move(result);
    emit stateChanged();
}

QCoro::Task<> ImportPanelModel::buildAndSaveTemplate(ui::ScreenAction& act) {
    // The job gets the temporary path by value and captures nothing of the panel, so it can
    // outlast it on the pool.
    auto building =
        act.wait(base::runInBackground([base = QDir::tempPath()] { return worker_import::buildTemplate(base); }));
    const QByteArray bytes = co_await building;
    auto saving = act.wait(ui::saveFile(context_->fileDialogs(), bytes, worker_import::kTemplateFileName));
    const bool saved = co_await saving;
    if (saved)
        context_->messages()->show(QStringLiteral("Đã lưu mẫu Excel. Hãy thay hai dòng ví dụ trước khi nhập."));
}

QCoro::Task<> ImportPanelModel::addValidRows(ui::ScreenAction& act) {
    if (!result_ || !result_->canSave() || !siteId_)
        co_return;
    static const std::vector<db::WorkerRecord> none;
    // Until the site's workers are delivered an empty list stands in for them. It is static, so
    // both branches are lvalues and no list is copied.
    const auto* current = workers_ ? workers_->value() : nullptr;
    const int duplicates = worker_import::countLikelyDuplicates(current ? *current : none, result_->validRows);
    if (duplicates > 0) {
        const QString title =
            QStringLiteral("Có ") + QString::number(duplicates) + QStringLiteral(" dòng có thể trùng");
        const QString text = QStringLiteral("Họ tên và số điện thoại đã xuất hiện trong tệp hoặc tại ") + siteName_ +
                             QStringLiteral(". Tiếp tục sẽ tạo thêm nhân công riêng.");
        // The signal puts the question to QML, and this coroutine stays suspended until
        // answerConfirmation() passes the reply to action_. The action counts as running
        // meanwhile.
        auto asking =
            act.confirm([this, title, text] { emit confirmationRequested(title, text, QStringLiteral("Vẫn thêm")); });
        const bool confirmed = co_await asking;
        if (!confirmed)
            co_return;
    }
    // setSiteId() does not look at busy, so the site may have been cleared while the question was
    // open. Both optionals are tested again before they are dereferenced.
    if (!result_ || !siteId_)
        co_return;
    // Copied before the wait because QML can change siteName_ during the save; the message must
    // name the site the rows went to.
    const QString siteName = siteName_;
    auto adding = act.wait(worker_import::addImportedWorkers(context_->database(), *siteId_, *result_));
    const int added = co_await adding;
    // Cleared only after the rows are added, so a failed save keeps them for another try.
    result_.reset();
    fileName_.clear();
    page_ = 0;
    emit stateChanged();
    context_->messages()->show(QStringLiteral("Đã thêm ") + QString::number(added) + QStringLiteral(" nhân công vào ") +
                               siteName + QStringLiteral("."));
}

} // namespace dx::import_panel
