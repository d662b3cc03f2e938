#pragma once
// The private networks this machine is on: every IPv4 address that passes the
// private-address rule, with the adapter that carries it, in the order the
// system lists them. The computer offers and serves sync only on these.
#include "platform/network_interfaces.h"
#include "sync/link_record.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace dx::sync {

QList<NetworkChoice> privateNetworks(const QList<platform::InterfaceAddress>& addresses);

// Reads the system's list and keeps the private entries.
QCoro::Task<QList<NetworkChoice>> readPrivateNetworks(platform::NetworkInterfaces& interfaces);

} // namespace dx::sync
