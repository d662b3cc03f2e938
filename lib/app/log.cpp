#include "app/log.h"

namespace dx::app {

Q_LOGGING_CATEGORY(lcApp, "dorvanex.app")

} // namespace dx::app
