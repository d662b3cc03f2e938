#pragma once
// The sync controller's link start: makes the LAN endpoint available on the
// private network that the Link record names, moves it when the adapter's
// address changed, and turns every failure into the controller's message.
// Runs on the UI thread.
#include "sync/lan_endpoint.h"
#include "sync/link_record.h"
#include "platform/network_interfaces.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace dx::sync {

inline const QString kNoPrivateNetworkText =
    QStringLiteral("Kết nối lại mạng riêng đã chọn hoặc chọn một địa chỉ khác.");
inline const QString kCannotOpenText =
    QStringLiteral("Không mở được kết nối. Hãy kiểm tra mạng đã chọn và đóng bản Dorvanex khác nếu có.");
// "Wi‑Fi" with a non-breaking hyphen (U+2011).
inline const QString kNotLinkedText = QStringLiteral("Chưa nối được hai máy. Kiểm tra Wi\u2011Fi và địa chỉ máy tính.");

// What the link start needs of the sync controller, which implements it.
class LinkStartHost {
public:
    virtual ~LinkStartHost() = default;

    // The object whose lifetime bounds the step (the controller itself).
    virtual QObject* lifetime() = 0;
    virtual bool disposed() const = 0;
    virtual bool blocked() const = 0;
    // The Sync status says the link is enabled.
    virtual bool linkEnabled() const = 0;
    virtual const std::optional<LinkRecord>& link() const = 0;
    virtual platform::NetworkInterfaces& networkInterfaces() = 0;

    // The "starting" mark that keeps two link starts apart.
    virtual bool connecting() const = 0;
    virtual void setConnecting(bool on) = 0;

    virtual LanEndpoint* endpoint() const = 0;
    // Closes the running endpoint, if any, and forgets it.
    virtual void dropEndpoint() = 0;
    // Makes a new endpoint in sync mode with the controller's hooks and
    // session, and keeps it as the running one (not started yet).
    virtual LanEndpoint* makeSyncEndpoint(const NetworkChoice& network, const LinkRecord& link,
                                          const LanIdentity& identity) = 0;
    // Replaces the record in memory and stores it in the secure store.
    virtual QCoro::Task<void> replaceLink(LinkRecord record) = 0;

    virtual void setMessage(const std::optional<QString>& text) = 0;
    virtual void notify() = 0;
};

// The network to serve on: the entry with the record's adapter and address,
// else the first one with its adapter name.
std::optional<NetworkChoice> chooseNetwork(const QList<NetworkChoice>& networks, const LinkRecord& link);

QCoro::Task<void> startForSync(LinkStartHost& host);

} // namespace dx::sync
