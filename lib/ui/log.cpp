#include "ui/log.h"

namespace dx::ui {

Q_LOGGING_CATEGORY(lcUi, "dorvanex.ui")

} // namespace dx::ui
