#pragma once
// For tests: an interface list that says what the test sets and counts the
// times it was read. Futures finish before the call returns.
#include "platform/network_interfaces.h"

#include <QPromise>

namespace dx::platform {

class FakeNetworkInterfaces : public NetworkInterfaces {
public:
    QList<InterfaceAddress> addresses;
    int reads = 0;

    QFuture<QList<InterfaceAddress>> list() override {
        ++reads;
        QPromise<QList<InterfaceAddress>> promise;
        promise.start();
        promise.addResult(addresses);
        promise.finish();
        return promise.future();
    }
};

} // namespace dx::platform
