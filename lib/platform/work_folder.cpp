#include "platform/work_folder.h"

#include "base/errors.h"

#include <QDir>
#include <QTemporaryDir>

#include <stdexcept>

namespace dx::platform {

QString createWorkFolder(const QString& base) {
    if (base.isEmpty())
        throw base::ArgumentError(QStringLiteral("createWorkFolder: the base folder path is empty"));
    // QTemporaryDir picks the suffix and creates the folder atomically, so two
    // jobs never share one.
    QTemporaryDir dir(QDir(base).filePath(QStringLiteral("dorvanex_XXXXXX")));
    if (!dir.isValid())
        throw std::runtime_error(
            QStringLiteral("Cannot create a work folder in %1: %2").arg(base, dir.errorString()).toStdString());
    dir.setAutoRemove(false);
    return dir.path();
}

} // namespace dx::platform
