#include "platform/log.h"

namespace dx::platform {

Q_LOGGING_CATEGORY(lcPlatform, "dorvanex.platform")

} // namespace dx::platform
