#pragma once
// Helpers of the LAN tests: a LAN identity made once per process, link
// records over it, and a sync controller stand-in for the link start.
#include "platform/network_interfaces_fake.h"
#include "sync/lan_identity.h"
#include "sync/start_for_sync.h"

#include <QDateTime>
#include <QObject>

#include <memory>

namespace dx::test {

inline const sync::LanIdentity& testIdentity() {
    static const sync::LanIdentity identity = sync::buildLanIdentity(QDateTime::currentSecsSinceEpoch()).identity;
    return identity;
}

inline sync::LinkRecord testLink(const QString& address, const QString& adapter, bool withIdentity = true) {
    sync::LinkRecord link;
    link.pair = QString(43, u'p');
    link.token = QString(43, u't');
    link.address = address;
    link.pin = sync::certificateFingerprint(testIdentity().certificate);
    link.adapter = adapter;
    if (withIdentity)
        link.identity = testIdentity();
    return link;
}

// The controller's side of the link start, recording what the step does.
class FakeLinkStartHost : public sync::LinkStartHost {
public:
    QObject owner;
    bool disposedFlag = false;
    bool blockedFlag = false;
    bool enabled = true;
    std::optional<sync::LinkRecord> record;
    platform::FakeNetworkInterfaces interfaces;
    platform::NetworkInterfaces* listing = &interfaces; // what the step reads
    bool connectingFlag = false;
    std::unique_ptr<sync::LanEndpoint> running;
    sync::SessionRunner serve; // what the endpoints it makes run on a connection
    int endpointsMade = 0;
    QList<sync::LinkRecord> stored;
    std::optional<QString> message;
    int notifications = 0;

    QObject* lifetime() override { return &owner; }
    bool disposed() const override { return disposedFlag; }
    bool blocked() const override { return blockedFlag; }
    bool linkEnabled() const override { return enabled; }
    const std::optional<sync::LinkRecord>& link() const override { return record; }
    platform::NetworkInterfaces& networkInterfaces() override { return *listing; }
    bool connecting() const override { return connectingFlag; }
    void setConnecting(bool on) override { connectingFlag = on; }
    sync::LanEndpoint* endpoint() const override { return running.get(); }
    void dropEndpoint() override {
        if (running)
            running->close();
        running.reset();
    }
    sync::LanEndpoint* makeSyncEndpoint(const sync::NetworkChoice& network, const sync::LinkRecord& link,
                                        const sync::LanIdentity& identity) override {
        ++endpointsMade;
        running = std::make_unique<sync::LanEndpoint>(network, identity, link, sync::LanEndpointHooks{}, serve);
        return running.get();
    }
    QCoro::Task<void> replaceLink(sync::LinkRecord next) override {
        record = next;
        stored.append(next);
        co_return;
    }
    void setMessage(const std::optional<QString>& text) override { message = text; }
    void notify() override { ++notifications; }
};

} // namespace dx::test
