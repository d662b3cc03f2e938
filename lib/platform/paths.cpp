#include "platform/paths.h"

#include <QDir>
#include <QStandardPaths>

namespace dx::platform {

QString documentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

QString temporaryFolder() { return QDir::tempPath(); }

} // namespace dx::platform
