#pragma once
// The machine's network interfaces as the system lists them: each address
// with the name of the adapter that carries it, in the system's order.
#include <QFuture>
#include <QList>
#include <QString>

namespace dx::platform {

struct InterfaceAddress {
    QString adapter; // as the system names it to the user
    QString address; // the address as text (IPv4 dotted, IPv6 as Qt writes it)
    bool operator==(const InterfaceAddress&) const = default;
};

class NetworkInterfaces {
public:
    virtual ~NetworkInterfaces() = default;
    // Every address of every interface. The future finishes on the calling
    // thread's event loop; the listing itself may run elsewhere.
    virtual QFuture<QList<InterfaceAddress>> list() = 0;
};

// Qt's QNetworkInterface, read in a worker (adapters can be slow to list on
// Windows). Adapter names are the human-readable ones.
class SystemNetworkInterfaces : public NetworkInterfaces {
public:
    QFuture<QList<InterfaceAddress>> list() override;
};

} // namespace dx::platform
