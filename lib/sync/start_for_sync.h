#pragma once
// The sync controller's link start: makes the LAN endpoint available on the
// private network that the Link record names, moves it when the adapter's
// address changed, and turns every failure into the message to show.
// Runs on the UI thread.
#include "platform/network_interfaces.h"
#include "sync/lan_endpoint.h"
#include "sync/link_record.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace dx::sync {

inline const QString kNoPrivateNetworkText =
    QStringLiteral("Kết nối lại mạng riêng đã chọn hoặc chọn một địa chỉ khác.");
inline const QString kCannotOpenText =
    QStringLiteral("Không mở được kết nối. Hãy kiểm tra mạng đã chọn và đóng bản Dorvanex khác nếu có.");
// "Wi‑Fi" with a non-breaking hyphen (U+2011).
inline const QString kNotLinkedText = QStringLiteral("Chưa nối được hai máy. Kiểm tra Wi\u2011Fi và địa chỉ máy tính.");

// What the link start works with; LinkStart implements it.
class LinkStartHost {
public:
    virtual ~LinkStartHost() = default;

    // The object whose lifetime bounds the step.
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
    // Makes a new endpoint in sync mode and keeps it as the running one (not
    // started yet).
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

// What a link start ends with for the controller: the message it set last
// (when it set one) and whether the screens are to be told.
struct LinkStartOutcome {
    bool messageSet = false;
    std::optional<QString> message;
    bool notified = false;
};

// What a link start is given to work with.
struct LinkStartServices {
    std::shared_ptr<platform::NetworkInterfaces> networkInterfaces;
    // A new endpoint in sync mode (not started yet).
    std::function<LanEndpoint*(const NetworkChoice&, const LinkRecord&, const LanIdentity&)> makeSyncEndpoint;
    // Stores a record whose address moved.
    std::function<QCoro::Task<void>(LinkRecord)> storeLink;
};

// The controller's link start: owns the Link record in memory, the running
// endpoint and the "starting" mark. The controller tells it what changed
// (the record, paused or not, held or not, disposed) and reads each start's
// outcome; it never calls back into the controller.
class LinkStart : public QObject, private LinkStartHost {
public:
    explicit LinkStart(LinkStartServices services);
    ~LinkStart() override;

    const std::optional<LinkRecord>& link() const override { return link_; }
    void setLink(std::optional<LinkRecord> record) { link_ = std::move(record); }
    void setLinkEnabled(bool on) { enabled_ = on; }
    void setHeld(bool on) { held_ = on; }
    void dispose() { disposed_ = true; }

    bool connecting() const override { return connecting_; }
    LanEndpoint* endpoint() const override { return endpoint_; }
    // Keeps an endpoint made elsewhere (the pairing one) as the running one.
    void adoptEndpoint(LanEndpoint* endpoint);
    // Closes the running endpoint, if any, and forgets it.
    void dropEndpoint() override;

    // Makes the endpoint available on the record's network (see startForSync).
    QCoro::Task<LinkStartOutcome> start();

private:
    QObject* lifetime() override { return this; }
    bool disposed() const override { return disposed_; }
    bool blocked() const override { return held_ || disposed_; }
    bool linkEnabled() const override { return enabled_; }
    platform::NetworkInterfaces& networkInterfaces() override { return *services_.networkInterfaces; }
    void setConnecting(bool on) override { connecting_ = on; }
    LanEndpoint* makeSyncEndpoint(const NetworkChoice& network, const LinkRecord& link,
                                  const LanIdentity& identity) override;
    QCoro::Task<void> replaceLink(LinkRecord record) override;
    void setMessage(const std::optional<QString>& text) override;
    void notify() override { outcome_.notified = true; }

    LinkStartServices services_;
    std::optional<LinkRecord> link_;
    QPointer<LanEndpoint> endpoint_;
    bool enabled_ = false;
    bool held_ = false;
    bool disposed_ = false;
    bool connecting_ = false;
    LinkStartOutcome outcome_;
};

} // namespace dx::sync
