#include "platform/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QWindow>

#include <qcoro/qcorosignal.h>

namespace dx::platform {

namespace {

QCoro::Task<std::optional<QString>> runDialog(QFileDialog* dialog) {
    QPointer<QFileDialog> guard(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->open();
    auto finished = qCoro(dialog, &QFileDialog::finished);
    const int result = co_await finished;
    if (!guard || result != QDialog::Accepted || guard->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return guard->selectedFiles().constFirst();
}

} // namespace

QCoro::Task<std::optional<QString>> QtFileDialogs::chooseOpenFile(QString extension) {
    auto* dialog = new QFileDialog(nullptr);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (extension == QLatin1String("xlsx"))
        dialog->setNameFilter(QStringLiteral("*.xlsx"));
    auto choosing = runDialog(dialog);
    co_return co_await choosing;
}

QCoro::Task<std::optional<QString>> QtFileDialogs::chooseSaveFile(QString suggestedName, QString extension) {
    auto* dialog = new QFileDialog(nullptr);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("*.") + extension);
    dialog->setDefaultSuffix(extension);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectFile(suggestedName);
    auto choosing = runDialog(dialog);
    co_return co_await choosing;
}

} // namespace dx::platform
