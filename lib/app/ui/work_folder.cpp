#include "app/ui/work_folder.h"

#include "db/errors.h"

#include <QDir>
#include <QTemporaryDir>

#include <stdexcept>

namespace dx::ui {

QString createWorkFolder(const QString& base) {
    if (base.isEmpty())
        throw ArgumentError(QStringLiteral("createWorkFolder: the base folder path is empty"));
    // QTemporaryDir picks the suffix and creates the folder atomically, so two
    // jobs never share one.
    QTemporaryDir dir(QDir(base).filePath(QStringLiteral("dorvanex_XXXXXX")));
    if (!dir.isValid())
        throw std::runtime_error(
            QStringLiteral("Cannot create a work folder in %1: %2").arg(base, dir.errorString()).toStdString());
    dir.setAutoRemove(false);
    return dir.path();
}

} // namespace dx::ui
