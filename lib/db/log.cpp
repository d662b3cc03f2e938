#include "db/log.h"

namespace dx::db {

Q_LOGGING_CATEGORY(lcDb, "dorvanex.db")

} // namespace dx::db
