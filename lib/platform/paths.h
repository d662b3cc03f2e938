#pragma once
// The platform's path service: the folders that the program's files live in.
#include <QString>

namespace dx::platform {

// The current user's Documents folder; empty when the platform cannot name it.
QString documentsFolder();
// The system temporary folder.
QString temporaryFolder();

} // namespace dx::platform
