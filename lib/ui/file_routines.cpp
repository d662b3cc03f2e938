/*
 * Asks the user for a path, then checks its extension or writes to it. Cancelling is a normal
 * result, nullopt or false; a wrong extension or failed write throws.
 */
#include "ui/file_routines.h"

#include "base/errors.h"

#include <QFileInfo>
#include <QSaveFile>

namespace dx::ui {

QCoro::Task<std::optional<QString>> chooseFile(platform::FileDialogs& dialogs, QString extension) {
    auto choosing = dialogs.chooseOpenFile(extension);
    const std::optional<QString> chosen = co_await choosing;
    if (!chosen)
        co_return std::nullopt;
    const QString name = QFileInfo(*chosen).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString found = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    // Only the found suffix is lower-cased, so extension must be lower case without a dot: for
    // "xlsx", "Report.XLSX" passes, while "Report.xlsx.zip" yields "zip" and throws.
    if (found != extension)
        throw base::FormatError(QStringLiteral("Hãy chọn tệp có đuôi .") + extension + QStringLiteral("."));
    co_return chosen;
}

QCoro::Task<bool> saveFile(platform::FileDialogs& dialogs, QByteArray bytes, QString fileName) {
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1);
    auto choosing = dialogs.chooseSaveFile(fileName, extension);
    const std::optional<QString> target = co_await choosing;
    if (!target)
        co_return false;
    QSaveFile file(*target);
    // QSaveFile replaces the target only in commit(), so a short write or failed commit leaves an
    // existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("Cannot write the chosen file");
    co_return true;
}

} // namespace dx::ui
