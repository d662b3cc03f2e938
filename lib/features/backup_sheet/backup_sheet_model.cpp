#include "features/backup_sheet/backup_sheet_model.h"

#include "base/formatting.h"
#include "ui/file_routines.h"
#include "platform/work_folder.h"
#include "db/backup.h"
#include "base/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorofuture.h>

namespace dx::backup_sheet {

BackupSheetModel::BackupSheetModel(QObject* parent) : QObject(parent), context_(ui::AppContext::instance()) {
    checkKeptCopies();
}

void BackupSheetModel::setMessage(const QString& text) {
    message_ = text;
    emit stateChanged();
}

QCoro::Task<> BackupSheetModel::checkKeptCopies() {
    QPointer<BackupSheetModel> self(this);
    try {
        auto& db = context_->database();
        // The file name is known once the database has been opened, also
        // when the file turns out to be damaged (its kept copies matter most then).
        try {
            auto opening = db.query(QStringLiteral("SELECT 1"));
            co_await opening;
        } catch (const db::DamagedDatabaseError&) {
        }
        if (!self)
            co_return;
        const QString prePairing = db::prePairingFile(db);
        const QString preRestore = db::preRestoreFile(db);
        if (QFileInfo::exists(prePairing))
            prePairingCopy_ = prePairing;
        if (QFileInfo::exists(preRestore))
            preRestoreCopy_ = preRestore;
        emit stateChanged();
    } catch (...) {
        if (self)
            setMessage(QStringLiteral("Chưa thể kiểm tra bản sao trên máy."));
    }
}

QCoro::Task<> BackupSheetModel::runAction(Action action) {
    if (busy_)
        co_return;
    QPointer<BackupSheetModel> self(this);
    busy_ = true;
    message_.clear();
    emit stateChanged();
    QString folder;
    try {
        folder = platform::createWorkFolder(QDir::tempPath());
        auto running = action(folder);
        co_await running;
    } catch (...) {
        if (self)
            message_ = base::errorText(std::current_exception());
    }
    if (self) {
        busy_ = false;
        emit stateChanged();
    }
    if (!folder.isEmpty() && QFileInfo::exists(folder))
        QDir(folder).removeRecursively();
}

QCoro::Task<bool> BackupSheetModel::confirm(QString title, QString text, QString confirmLabel, bool destructive) {
    QPointer<BackupSheetModel> self(this);
    auto answered = answer_.ask();
    emit confirmationRequested(title, text, confirmLabel, destructive);
    const bool confirmed = co_await answered;
    co_return self && confirmed;
}

void BackupSheetModel::saveCopy() {
    runAction([this, self = QPointer<BackupSheetModel>(this)](QString folder) -> QCoro::Task<> {
        auto making = db::makeDatedCopy(context_->database(), folder);
        const QString copy = co_await making;
        if (!self)
            co_return;
        QFile file(copy);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("Cannot read the copy");
        const QByteArray bytes = file.readAll();
        auto saving = ui::saveFile(context_->fileDialogs(), bytes, QFileInfo(copy).fileName());
        const bool saved = co_await saving;
        if (saved && self)
            emit finished(QStringLiteral("Đã lưu bản sao dữ liệu."));
    });
}

void BackupSheetModel::shareCopy() {
    runAction([this, self = QPointer<BackupSheetModel>(this)](QString folder) -> QCoro::Task<> {
        auto making = db::makeDatedCopy(context_->database(), folder);
        const QString copy = co_await making;
        if (!self)
            co_return;
        auto sharing = context_->share().shareFile(copy, QStringLiteral("application/octet-stream"),
                                                   QStringLiteral("Bản sao lưu Dorvanex"));
        const bool shared = co_await sharing;
        if (!shared)
            throw base::StateError(QStringLiteral("Hãy lưu tệp sao lưu vào máy để chia sẻ."));
    });
}

void BackupSheetModel::restoreFromFile() {
    runAction([this](QString folder) { return restore(folder, std::nullopt); });
}

void BackupSheetModel::undoLastRestore() {
    const QString copy = preRestoreCopy_;
    runAction([this, copy](QString folder) { return restore(folder, copy); });
}

void BackupSheetModel::usePrePairingCopy() {
    const QString copy = prePairingCopy_;
    runAction([this, copy](QString folder) { return restore(folder, copy); });
}

QCoro::Task<> BackupSheetModel::restore(QString folder, std::optional<QString> given) {
    QPointer<BackupSheetModel> self(this);
    auto& db = context_->database();
    auto checking = db::requireUnpaired(db);
    co_await checking;
    const QString working = QDir(folder).filePath(QStringLiteral("nhap.db"));
    QString source;
    if (given) {
        source = *given;
    } else {
        auto choosing = ui::chooseFile(context_->fileDialogs(), QStringLiteral("db"));
        const std::optional<QString> chosen = co_await choosing;
        if (!chosen)
            co_return;
        source = *chosen;
    }
    if (!QFile::copy(source, working))
        throw base::StateError(QStringLiteral("Không đọc được tệp sao lưu SQLite của Dorvanex."));

    auto validating = db::validateCopy(db, working);
    const db::CopyCounts counts = co_await validating;
    if (!self)
        co_return;
    const QString text = QStringLiteral("Bản sao có %1 công trình, %2 nhân công, %3 bản ghi chấm công và %4 khoản tiền.\n\n"
                                        "Toàn bộ dữ liệu hiện tại sẽ được thay thế. Dorvanex giữ một bản trước khi khôi "
                                        "phục trên máy này.")
                             .arg(counts.sites)
                             .arg(counts.workers)
                             .arg(counts.attendanceRows)
                             .arg(counts.moneyItems);
    auto asking = confirm(QStringLiteral("Thay dữ liệu hiện tại?"), text, QStringLiteral("Khôi phục"), true);
    const bool confirmed = co_await asking;
    if (!confirmed || !self)
        co_return;

    auto replacing = db::replaceWithCopy(db, working);
    const db::Replaced replaced = co_await replacing;
    if (!self)
        co_return;
    context_->sitesState()->select(std::optional<qint64>());
    const QString& kept = replaced.oldData;
    if (replaced.damagedFileSetAside) {
        // The damaged file is no copy to go back to; the sheet stays open so
        // that its new place can be read.
        setMessage(QStringLiteral("Đã khôi phục %1 công trình và %2 nhân công. Tệp dữ liệu hỏng được giữ lại tại %3.")
                       .arg(counts.sites)
                       .arg(counts.workers)
                       .arg(kept));
        co_return;
    }
    if (kept != db::preRestoreFile(db)) {
        preRestoreCopy_ = kept;
        setMessage(QStringLiteral("Đã khôi phục dữ liệu. Bản hoàn tác được giữ tại ") + kept + QStringLiteral("."));
        co_return;
    }
    preRestoreCopy_ = kept;
    emit finished(QStringLiteral("Đã khôi phục %1 công trình và %2 nhân công.").arg(counts.sites).arg(counts.workers));
}

void BackupSheetModel::compact() {
    runAction([this, self = QPointer<BackupSheetModel>(this)](QString) -> QCoro::Task<> {
        auto asking = confirm(QStringLiteral("Thu gọn cơ sở dữ liệu?"),
                              QStringLiteral("Thu hồi dung lượng trống sau khi xóa dữ liệu lớn. Thao tác cần dung lượng "
                                             "tạm và có thể mất vài phút. Hãy giữ ứng dụng mở."),
                              QStringLiteral("Thu gọn"), false);
        const bool confirmed = co_await asking;
        if (!confirmed || !self)
            co_return;
        auto compacting = db::compactDatabase(context_->database());
        co_await compacting;
        if (self)
            emit finished(QStringLiteral("Đã thu gọn cơ sở dữ liệu."));
    });
}

} // namespace dx::backup_sheet
