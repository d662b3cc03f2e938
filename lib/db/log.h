#pragma once
// The logging category of the database file: "dorvanex.db". Failures are recorded through
// base::logFailure or base::errorText with it (see base/log.h).
#include "base/log.h"

namespace dx::db {

Q_DECLARE_LOGGING_CATEGORY(lcDb)

} // namespace dx::db
