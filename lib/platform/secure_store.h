#pragma once
// The platform's secure key-value store: small secrets that must not sit in a
// plain file (the sync link record with its private key). Entries survive
// restarts and are readable only by the user's account.
//
// Operations are asynchronous and complete on the calling thread, which must
// run an event loop (the UI thread). Failures of the store arrive as
// SecureStoreError in the future.
#include <QFuture>
#include <QString>

#include <optional>
#include <stdexcept>

namespace dx::platform {

class SecureStoreError : public std::runtime_error {
public:
    SecureStoreError(int code, const QString& message)
        : std::runtime_error(message.toStdString()), code_(code), message_(message) {}
    int code() const noexcept { return code_; }
    const QString& message() const noexcept { return message_; }

private:
    int code_;
    QString message_;
};

class SecureStore {
public:
    virtual ~SecureStore() = default;
    // The value under key, or none when there is no such entry.
    virtual QFuture<std::optional<QString>> read(const QString& key) = 0;
    // Replaces any earlier value; finishes once the store has written it.
    virtual QFuture<void> write(const QString& key, const QString& value) = 0;
    // Finishes once the entry is gone (also when there was none).
    virtual QFuture<void> remove(const QString& key) = 0;
};

// QtKeychain: Credential Manager on Windows, the Secret Service on Linux. The
// same default options on every call; no fallback to a plain file.
class KeychainSecureStore : public SecureStore {
public:
    // service groups this program's entries in the platform's store.
    explicit KeychainSecureStore(QString service = QStringLiteral("Dorvanex"));
    QFuture<std::optional<QString>> read(const QString& key) override;
    QFuture<void> write(const QString& key, const QString& value) override;
    QFuture<void> remove(const QString& key) override;

private:
    QString service_;
};

} // namespace dx::platform
