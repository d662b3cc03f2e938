/*
 * Starts the LAN endpoint for a stored link and records the outcome for the controller.
 * startForSync does the work through the host interface, which LinkStart implements over its own
 * fields. Because the link, the switches or the host itself can change during a co_await, the step
 * checks them again after waiting. LinkStart gathers message and notification in one outcome,
 * which start() hands over and clears.
 */
#include "sync/start_for_sync.h"
#include "sync/log.h"

#include "sync/private_networks.h"

#include <QPointer>

namespace dx::sync {

namespace {

// Ends in the catch-all of failureText, so the user sees the general not-linked text.
class MissingIdentityError : public std::runtime_error {
public:
    MissingIdentityError() : std::runtime_error("link record without a LAN identity") {}
};

QString failureText(std::exception_ptr failure) {
    // Rethrowing lets the catch clauses pick the text by type; a FormatError brings its own
    // message.
    try {
        std::rethrow_exception(failure);
    } catch (const base::FormatError& e) {
        return e.message();
    } catch (const SocketError&) {
        return kCannotOpenText;
    } catch (...) {
        return kNotLinkedText;
    }
}

} // namespace

// Two passes, so an exact match wins even when another address of the same adapter is listed
// before it.
std::optional<NetworkChoice> chooseNetwork(const QList<NetworkChoice>& networks, const LinkRecord& link) {
    for (const auto& network : networks) {
        if (network.adapter == link.adapter && network.address == link.address)
            return network;
    }
    for (const auto& network : networks) {
        if (network.adapter == link.adapter)
            return network;
    }
    return std::nullopt;
}

QCoro::Task<void> startForSync(LinkStartHost& host) {
    if (!host.link() || !host.linkEnabled() || host.connecting() || host.blocked())
        co_return;
    QPointer<QObject> alive(host.lifetime());
    // Set before the first co_await, so a second start entering meanwhile returns at the check
    // above.
    host.setConnecting(true);
    // A copy, so that a link replaced during the wait can be noticed by comparison.
    const LinkRecord link = *host.link();

    std::exception_ptr failure;
    bool started = false;
    try {
        auto reading = readPrivateNetworks(host.networkInterfaces());
        const QList<NetworkChoice> networks = co_await reading;
        // With the host gone, not even the connecting mark may be reset.
        if (!alive)
            co_return;
        const std::optional<NetworkChoice> chosen = chooseNetwork(networks, link);
        if (host.disposed() || host.link() != link || !host.linkEnabled()) {
            // stopped: the message stays as it was
        } else if (!chosen) {
            host.dropEndpoint();
            host.setMessage(kNoPrivateNetworkText);
        } else if (LanEndpoint* running = host.endpoint();
                   running && running->network().address == chosen->address && running->isListening()) {
            // already serving there
        } else {
            host.dropEndpoint();
            if (!link.identity)
                throw MissingIdentityError();
            LanEndpoint* endpoint = host.makeSyncEndpoint(*chosen, link, *link.identity);
            // Started before the moved address is stored, so a start that throws leaves the record
            // as it was.
            endpoint->start();
            if (chosen->address != link.address) {
                auto storing = host.replaceLink(withAddress(link, chosen->address));
                co_await storing;
                if (!alive)
                    co_return;
            }
            started = true;
        }
    } catch (...) {
        failure = std::current_exception();
        base::logFailure(lcSync(), failure, "link not started");
    }
    // The old message is cleared only after a new endpoint started; an endpoint already serving,
    // or a link changed meanwhile, leaves it alone.
    if (failure)
        host.setMessage(failureText(failure));
    else if (started)
        host.setMessage(std::nullopt);
    host.setConnecting(false);
    host.notify();
}

LinkStart::LinkStart(LinkStartServices services) : services_(std::move(services)) {}

LinkStart::~LinkStart() = default;

void LinkStart::adoptEndpoint(LanEndpoint* endpoint) {
    // The endpoint passed in must not be the one already held, since that one is closed and
    // scheduled for deletion here.
    dropEndpoint();
    endpoint_ = endpoint;
}

void LinkStart::dropEndpoint() {
    if (endpoint_) {
        LanEndpoint* endpoint = endpoint_;
        // Forgotten before close(), so code that runs during the closing finds no endpoint here.
        endpoint_ = nullptr;
        endpoint->close();
        endpoint->deleteLater();
    }
}

LanEndpoint* LinkStart::makeSyncEndpoint(const NetworkChoice& network, const LinkRecord& link,
                                         const LanIdentity& identity) {
    dropEndpoint();
    endpoint_ = services_.makeSyncEndpoint(network, link, identity);
    return endpoint_;
}

QCoro::Task<void> LinkStart::replaceLink(LinkRecord record) {
    // Memory is updated before the wait, so the new address stays in use here even if storing
    // fails.
    link_ = record;
    auto storing = services_.storeLink(std::move(record));
    co_await storing;
}

void LinkStart::setMessage(const std::optional<QString>& text) {
    // Tells a message cleared on purpose (set, but without text) from a start that left it alone.
    outcome_.messageSet = true;
    outcome_.message = text;
}

QCoro::Task<LinkStartOutcome> LinkStart::start() {
    // A start that finds another one running ends at once without an outcome.
    const bool first = !connecting_;
    // A second caller must not wipe the outcome that the running start is still filling.
    if (first)
        outcome_ = {};
    QPointer<LinkStart> alive(this);
    auto starting = startForSync(*this);
    co_await starting;
    if (!alive || !first)
        co_return LinkStartOutcome{};
    co_return std::exchange(outcome_, {});
}

} // namespace dx::sync
