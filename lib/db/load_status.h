#pragma once
// How far a piece of data a screen shows has come: still being read, there,
// or failed to read. Every watched query and every screen model reports it.

#include <QObject>

namespace dx::db {

namespace Load {
Q_NAMESPACE
enum class Status { Loading, Ready, Failed };
Q_ENUM_NS(Status)
} // namespace Load

using LoadStatus = Load::Status;

} // namespace dx::db
