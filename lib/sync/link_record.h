#pragma once
// The Link record: what this computer keeps about its pairing with the phone
// (the phone's pair and token, the private address and adapter on which the
// computer serves it, the fingerprint the phone pins, and the computer's own
// TLS identity). Kept in memory by the sync controller and as one JSON text in
// the platform's secure store. A record is never edited: a change makes a new one.
#include "platform/secure_store.h"
#include "sync/sync_json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>

namespace dx::sync {

// The records below are handed to coroutines, so each has a constructor and
// is no aggregate: g++ 12 destroys the members of an aggregate written in
// braces inside a co_await expression once more than it built them (so
// `co_await makePairingCode({adapter, address}, ...)` released the adapter
// text twice). Braces that call a constructor are built and destroyed once.

// The computer's TLS identity: a PEM certificate and the PEM EC private key
// that belongs to it.
struct LanIdentity {
    LanIdentity() = default;
    LanIdentity(QString certificate, QString privateKey)
        : certificate(std::move(certificate)), privateKey(std::move(privateKey)) {}
    QString certificate;
    QString privateKey;
    bool operator==(const LanIdentity&) const = default;
};

// An adapter name and a private address on it.
struct NetworkChoice {
    NetworkChoice() = default;
    NetworkChoice(QString adapter, QString address) : adapter(std::move(adapter)), address(std::move(address)) {}
    QString adapter;
    QString address;
};

struct LinkRecord {
    LinkRecord() = default;
    LinkRecord(QString pair, QString token, QString address, QString pin, QString adapter,
               std::optional<LanIdentity> identity)
        : pair(std::move(pair)), token(std::move(token)), address(std::move(address)), pin(std::move(pin)),
          adapter(std::move(adapter)), identity(std::move(identity)) {}
    QString pair;
    QString token;
    QString address;
    QString pin;
    QString adapter;
    std::optional<LanIdentity> identity;
    bool operator==(const LinkRecord&) const = default;
};

// A stored record with a missing or non-text member.
class MalformedLinkError : public std::runtime_error {
public:
    explicit MalformedLinkError(const std::string& what) : std::runtime_error("link record: " + what) {}
};

// The secure store's key of the record.
inline const QString kLinkStorageKey = QStringLiteral("dorvanex.local-sync.v1");

// 32 bytes from the cryptographically secure random source, base64url without
// padding: always 43 characters of A-Z, a-z, 0-9, "-" and "_".
QString newRandomToken();

// SHA-256 of the certificate's DER as 64 lowercase hexadecimal digits. Line
// lengths and line endings of the PEM text do not matter. Fails with the sync
// data error when the text is not base64 between the markers.
QString certificateFingerprint(const QString& certificatePem);

// A canonical dotted IPv4 text in 10/8, 172.16/12 or 192.168/16. Never fails.
bool isPrivateIPv4(const QString& text);

// The record a successful pairing creates. Fails with the sync data error when
// pair or token is not a 43-character token.
LinkRecord linkFromJoin(const QString& pair, const QString& token, const NetworkChoice& network,
                        const LanIdentity& identity);

// Reads back a stored record: the sync data error for a bad pair, token, pin or
// address; MalformedLinkError for missing or non-text members.
LinkRecord linkFromJson(const Json& object);

// "pair", "token", "address", "pin", "adapter", then "certificate" and
// "privateKey" when the record has an identity.
Json linkToJson(const LinkRecord& record);

// A copy on another address; the adapter changes only when one is given.
LinkRecord withAddress(const LinkRecord& record, const QString& address,
                       const std::optional<QString>& adapter = std::nullopt);

// The record in the secure store under kLinkStorageKey. Store failures pass
// through unchanged; loadLink also fails on text that is not a JSON object or
// a record that fails its checks. Run on the store's thread (the UI thread).
QCoro::Task<void> saveLink(platform::SecureStore& store, LinkRecord record);
QCoro::Task<std::optional<LinkRecord>> loadLink(platform::SecureStore& store);
QCoro::Task<void> deleteLink(platform::SecureStore& store);

} // namespace dx::sync
