/*
 * Filters the system's interface addresses down to the private IPv4 ones, keeping their order; an
 * empty result means no private network was found.
 */
#include "sync/private_networks.h"

#include <QCoro/QCoroFuture>

namespace dx::sync {

QList<NetworkChoice> privateNetworks(const QList<platform::InterfaceAddress>& addresses) {
    QList<NetworkChoice> result;
    for (const auto& entry : addresses) {
        if (isPrivateIPv4(entry.address))
            result.append({entry.adapter, entry.address});
    }
    return result;
}

QCoro::Task<QList<NetworkChoice>> readPrivateNetworks(platform::NetworkInterfaces& interfaces) {
    auto listing = interfaces.list();
    // The list is awaited in full before filtering, so the result reflects one reading.
    const QList<platform::InterfaceAddress> addresses = co_await listing;
    co_return privateNetworks(addresses);
}

} // namespace dx::sync
