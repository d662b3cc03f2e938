/*
 * Defines the logging category for failures of the worker import.
 */
#include "domain/worker_import/log.h"

namespace dx::worker_import {

Q_LOGGING_CATEGORY(lcImport, "dorvanex.import")

} // namespace dx::worker_import
