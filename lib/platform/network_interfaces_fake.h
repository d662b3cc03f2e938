#pragma once
// For tests: an interface list that says what the test sets and counts the
// times it was read. Futures finish before the call returns.
#include "platform/network_interfaces.h"

#include <QPromise>

#include <stdexcept>

namespace dx::platform {

class FakeNetworkInterfaces : public NetworkInterfaces {
public:
    QList<InterfaceAddress> addresses;
    int reads = 0;
    // When set, the list cannot be read.
    bool failing = false;

    QFuture<QList<InterfaceAddress>> list() override {
        ++reads;
        QPromise<QList<InterfaceAddress>> promise;
        promise.start();
        if (failing)
            promise.setException(std::make_exception_ptr(std::runtime_error("network list unavailable")));
        else
            promise.addResult(addresses);
        promise.finish();
        return promise.future();
    }
};

} // namespace dx::platform
