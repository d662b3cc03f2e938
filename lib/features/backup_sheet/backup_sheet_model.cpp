/*
 * Runs the backup sheet's actions as coroutines on the UI thread, with file work handed to
 * background workers. Each public action passes a lambda to runAction, which makes a temporary
 * work folder, awaits the lambda and deletes the folder before any failure is passed on. Restoring
 * from a chosen file, undoing a restore and using the pre-pairing copy share one routine that
 * differs only in where the source path comes from. Results reach the sheet in two ways: finished
 * closes it with a text, while setMessage keeps it open.
 */
#include "features/backup_sheet/backup_sheet_model.h"

#include "base/errors.h"
#include "base/formatting.h"
#include "base/run_computation.h"
#include "db/backup.h"
#include "platform/work_folder.h"
#include "ui/file_routines.h"
#include "ui/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorofuture.h>

namespace dx::backup_sheet {

namespace {

// Work on files goes to the thread pool, whatever its size.
} // namespace

BackupSheetModel::BackupSheetModel(QObject* parent) : QObject(parent), context_(ui::AppContext::instance()) {
    // The returned task is dropped: the coroutine runs on by itself and catches its own failures.
    checkKeptCopies();
}

void BackupSheetModel::setMessage(const QString& text) {
    message_ = text;
    emit stateChanged();
}

QCoro::Task<> BackupSheetModel::checkKeptCopies() {
    // Taken before the first suspension, because the sheet may be destroyed while the lookup runs.
    // Members may be touched after the await only once this pointer has been tested.
    QPointer<BackupSheetModel> self(this);
    try {
        auto& db = context_->database();
        // The copies lie beside the file, which is not opened for this: its
        // kept copies matter most when it turns out to be damaged.
        auto looking = db.runFileJob([&db](db::FileJob&) {
            // An empty string stands for a copy that does not exist.
            std::pair<QString, QString> kept;
            if (QFileInfo::exists(db::prePairingFile(db)))
                kept.first = db::prePairingFile(db);
            if (QFileInfo::exists(db::preRestoreFile(db)))
                kept.second = db::preRestoreFile(db);
            return kept;
        });
        const std::pair<QString, QString> kept = co_await looking;
        if (!self)
            co_return;
        // Only a path that was found is stored, so a lookup that finds nothing cannot wipe a path
        // set by a restore in the meantime.
        if (!kept.first.isEmpty())
            prePairingCopy_ = kept.first;
        if (!kept.second.isEmpty())
            preRestoreCopy_ = kept.second;
        emit stateChanged();
    } catch (...) {
        // Logged before the pointer is tested, so the failure is recorded even when no sheet is
        // left to show it.
        base::logFailure(ui::lcUi(), std::current_exception(), "kept copies not looked up");
        if (self)
            setMessage(QStringLiteral("Chưa thể kiểm tra bản sao trên máy."));
    }
}

QCoro::Task<> BackupSheetModel::runAction(Action action) {
    // A second request while one runs is dropped, not queued. The test precedes the clearing
    // below, so the running action's text stays.
    if (action_.busy())
        co_return;
    message_.clear();
    auto running = action_.run([action = std::move(action)](ui::ScreenAction& act) -> QCoro::Task<> {
        // Made and filled by the worker; removed whatever happened, also
        // once the sheet has gone, before the action ends.
        auto folder = std::make_shared<QString>();
        // C++ allows no co_await inside a catch handler, so the exception is parked here and the
        // folder is removed after the try block.
        std::exception_ptr ending;
        try {
            auto making =
                act.wait(base::runInBackground([folder] { *folder = platform::createWorkFolder(QDir::tempPath()); }));
            co_await making;
            auto acting = action(act, *folder);
            co_await acting;
        } catch (...) {
            // A failure, or the sheet having gone: passed on below.
            ending = std::current_exception();
        }
        // Still empty when making the folder failed; then there is nothing to remove.
        if (!folder->isEmpty()) {
            auto removing = base::runInBackground([path = *folder] {
                if (QFileInfo::exists(path))
                    QDir(path).removeRecursively();
            });
            co_await removing;
        }
        // Rethrown only after the removal, so that action_ still learns how the action ended.
        if (ending)
            std::rethrow_exception(ending);
    });
    co_await running;
}

// Emits the question and yields the answer given later through answerConfirmation. The texts are
// captured by value because the caller's arguments may be gone when they are used.
QCoro::Task<bool> BackupSheetModel::confirm(ui::ScreenAction& action, QString title, QString text, QString confirmLabel,
                                            bool destructive) {
    return action.confirm([this, title, text, confirmLabel, destructive] {
        emit confirmationRequested(title, text, confirmLabel, destructive);
    });
}

// Makes a dated copy in the work folder, reads it whole into memory and hands the bytes to the
// save dialog. When nothing was saved, the sheet stays open without a message.
void BackupSheetModel::saveCopy() {
    runAction([this](ui::ScreenAction& act, QString folder) -> QCoro::Task<> {
        auto making = act.wait(db::makeDatedCopy(context_->database(), folder));
        const QString copy = co_await making;
        auto reading = act.wait(base::runInBackground([copy] {
            QFile file(copy);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("Cannot read the copy");
            return file.readAll();
        }));
        const QByteArray bytes = co_await reading;
        // The copy's own file name, without its folder, is passed along for the saved file.
        auto saving = act.wait(ui::saveFile(context_->fileDialogs(), bytes, QFileInfo(copy).fileName()));
        const bool saved = co_await saving;
        if (saved)
            emit finished(QStringLiteral("Đã lưu bản sao dữ liệu."));
    });
}

void BackupSheetModel::shareCopy() {
    runAction([this](ui::ScreenAction& act, QString folder) -> QCoro::Task<> {
        auto making = act.wait(db::makeDatedCopy(context_->database(), folder));
        const QString copy = co_await making;
        auto sharing = act.wait(context_->share().shareFile(copy, QStringLiteral("application/octet-stream"),
                                                            QStringLiteral("Bản sao lưu Dorvanex")));
        const bool shared = co_await sharing;
        // Unlike in saveCopy, a false result counts as a failure here, and its text points the
        // user to saving the file instead.
        if (!shared)
            throw base::StateError(QStringLiteral("Hãy lưu tệp sao lưu vào máy để chia sẻ."));
    });
}

void BackupSheetModel::restoreFromFile() {
    runAction([this](ui::ScreenAction& act, QString folder) { return restore(act, folder, std::nullopt); });
}

void BackupSheetModel::undoLastRestore() {
    // The path is copied before the action starts, since a restore assigns preRestoreCopy_ anew
    // when it succeeds.
    const QString copy = preRestoreCopy_;
    runAction([this, copy](ui::ScreenAction& act, QString folder) { return restore(act, folder, copy); });
}

void BackupSheetModel::usePrePairingCopy() {
    const QString copy = prePairingCopy_;
    runAction([this, copy](ui::ScreenAction& act, QString folder) { return restore(act, folder, copy); });
}

// Checks, copies, validates, asks and only then replaces, so every early exit leaves the current
// data as it was. Without a given path the user is asked for a file.
QCoro::Task<> BackupSheetModel::restore(ui::ScreenAction& act, QString folder, std::optional<QString> given) {
    auto& db = context_->database();
    // Comes first, so that a refusal arrives before the user has picked a file or answered a
    // question.
    auto checking = act.wait(db::requireUnpaired(db));
    co_await checking;
    const QString working = QDir(folder).filePath(QStringLiteral("nhap.db"));
    QString source;
    if (given) {
        source = *given;
    } else {
        auto choosing = act.wait(ui::chooseFile(context_->fileDialogs(), QStringLiteral("db")));
        const std::optional<QString> chosen = co_await choosing;
        if (!chosen)
            co_return;
        source = *chosen;
    }
    // Validation and replacement work on this private copy, never on the source. QFile::copy does
    // not overwrite, which is no obstacle in a freshly made folder.
    auto copying = act.wait(base::runInBackground([source, working] { return QFile::copy(source, working); }));
    const bool copied = co_await copying;
    if (!copied)
        throw base::StateError(QStringLiteral("Không đọc được tệp sao lưu SQLite của Dorvanex."));

    // Must precede the question, whose text quotes the counts found in the copy.
    auto validating = act.wait(db::validateCopy(db, working));
    const db::CopyCounts counts = co_await validating;
    const QString text =
        QStringLiteral("Bản sao có %1 công trình, %2 nhân công, %3 bản ghi chấm công và %4 khoản tiền.\n\n"
                       "Toàn bộ dữ liệu hiện tại sẽ được thay thế. Dorvanex giữ một bản trước khi khôi "
                       "phục trên máy này.")
            .arg(counts.sites)
            .arg(counts.workers)
            .arg(counts.attendanceRows)
            .arg(counts.moneyItems);
    auto asking = confirm(act, QStringLiteral("Thay dữ liệu hiện tại?"), text, QStringLiteral("Khôi phục"), true);
    const bool confirmed = co_await asking;
    if (!confirmed)
        co_return;

    auto replacing = act.wait(db::replaceWithCopy(db, working));
    const db::Replaced replaced = co_await replacing;
    // Clears the Current site, because an id chosen in the old data need not exist in the restored
    // data.
    context_->sitesState()->select(std::optional<qint64>());
    const QString& kept = replaced.oldData;
    // The path is filled in last: a "%1" inside it would otherwise be replaced by a later arg
    // call.
    if (replaced.damagedFileSetAside) {
        // The damaged file is no copy to go back to; the sheet stays open so
        // that its new place can be read.
        setMessage(QStringLiteral("Đã khôi phục %1 công trình và %2 nhân công. Tệp dữ liệu hỏng được giữ lại tại %3.")
                       .arg(counts.sites)
                       .arg(counts.workers)
                       .arg(kept));
        co_return;
    }
    // The old data ended up somewhere other than the usual place, so the sheet stays open to show
    // the path. In the usual case below it closes.
    if (kept != db::preRestoreFile(db)) {
        preRestoreCopy_ = kept;
        setMessage(QStringLiteral("Đã khôi phục dữ liệu. Bản hoàn tác được giữ tại ") + kept + QStringLiteral("."));
        co_return;
    }
    preRestoreCopy_ = kept;
    emit finished(QStringLiteral("Đã khôi phục %1 công trình và %2 nhân công.").arg(counts.sites).arg(counts.workers));
}

void BackupSheetModel::compact() {
    // Needs no files of its own, so the folder argument is left unnamed. The question is asked as
    // non-destructive, unlike the one for restoring.
    runAction([this](ui::ScreenAction& act, QString) -> QCoro::Task<> {
        auto asking =
            confirm(act, QStringLiteral("Thu gọn cơ sở dữ liệu?"),
                    QStringLiteral("Thu hồi dung lượng trống sau khi xóa dữ liệu lớn. Thao tác cần dung lượng "
                                   "tạm và có thể mất vài phút. Hãy giữ ứng dụng mở."),
                    QStringLiteral("Thu gọn"), false);
        const bool confirmed = co_await asking;
        if (!confirmed)
            co_return;
        auto compacting = act.wait(db::compactDatabase(context_->database()));
        co_await compacting;
        emit finished(QStringLiteral("Đã thu gọn cơ sở dữ liệu."));
    });
}

} // namespace dx::backup_sheet
