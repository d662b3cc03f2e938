#pragma once
// Temporary work folders for jobs that need files on disk (backups, the
// spreadsheet template). The caller owns the folder and deletes it, with its
// contents, when the job is done.
#include <QString>

namespace dx::platform {

// Creates a new folder inside base whose name is "dorvanex_" followed by a
// unique suffix, and gives its path. Throws dx::base::ArgumentError for an empty
// base path and std::runtime_error when the folder cannot be made.
QString createWorkFolder(const QString& base);

} // namespace dx::platform
