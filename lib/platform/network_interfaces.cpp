#include "platform/network_interfaces.h"

#include "base/computation_pool.h"

#include <QNetworkInterface>
#include <QtConcurrent/QtConcurrentRun>

namespace dx::platform {

QFuture<QList<InterfaceAddress>> SystemNetworkInterfaces::list() {
    return QtConcurrent::run(&base::computationPool(), [] {
        QList<InterfaceAddress> result;
        for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
            for (const QNetworkAddressEntry& entry : interface.addressEntries())
                result.append({interface.humanReadableName(), entry.ip().toString()});
        }
        return result;
    });
}

} // namespace dx::platform
