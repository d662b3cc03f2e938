#include "platform/file_dialogs.h"

#include "platform/dialog_result.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QWindow>

#include <memory>

namespace dx::platform {

namespace {

QCoro::Task<std::optional<QString>> runFileDialog(QFileDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Read as the dialog finishes: it is deleted before the wait ends.
    auto chosen = std::make_shared<QStringList>();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, chosen] { *chosen = dialog->selectedFiles(); });
    auto running = runDialog(dialog);
    const int result = co_await running;
    if (result != QDialog::Accepted || chosen->isEmpty())
        co_return std::nullopt;
    co_return chosen->constFirst();
}

} // namespace

QCoro::Task<std::optional<QString>> QtFileDialogs::chooseOpenFile(QString extension) {
    auto* dialog = new QFileDialog(nullptr);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (extension == QLatin1String("xlsx"))
        dialog->setNameFilter(QStringLiteral("*.xlsx"));
    auto choosing = runFileDialog(dialog);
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
    auto choosing = runFileDialog(dialog);
    co_return co_await choosing;
}

} // namespace dx::platform
