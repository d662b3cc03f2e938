#pragma once
// One way for every layer to record a failure: the cause (the failure's type
// and its own text) and the place in the code, under the layer's logging
// category. A user-facing failure (FormatError, StateError) is the user's
// business, not a fault of the program, and is not recorded.
//
// Each layer declares its own category in its folder's log.h
// ("dorvanex.platform", "dorvanex.db", "dorvanex.sync", …); this one,
// "dorvanex.base", is where a failure goes when its caller names none.
//
// Never pass a secret (a token, a private key, a pairing code) to a log call:
// the log file is meant to be sent to someone.
#include <QLoggingCategory>
#include <QString>

#include <exception>
#include <source_location>

namespace dx::base {

Q_DECLARE_LOGGING_CATEGORY(lcBase)

// Whether the failure's message is meant for the user as it stands.
bool isUserFacing(std::exception_ptr failure);
bool isUserFacing(const std::exception& failure);

// The failure's type and text, "dx::db::SqlError: disk I/O error";
// "unknown failure" for something that is not a std::exception.
QString failureCause(std::exception_ptr failure);
QString failureCause(const std::exception& failure);

// Records a failure that is not user-facing as a warning under category,
// naming the place of the call and, when given, what was being done:
//   "db/backup.cpp:58: backup not written: dx::db::SqlError: disk I/O error".
// Does nothing for a user-facing failure or an empty pointer.
void logFailure(const QLoggingCategory& category, std::exception_ptr failure, const char* doing = nullptr,
                std::source_location at = std::source_location::current());
void logFailure(const QLoggingCategory& category, const std::exception& failure, const char* doing = nullptr,
                std::source_location at = std::source_location::current());

} // namespace dx::base
