#pragma once
// For tests: a secure store in memory that records every call and can be told
// to fail. Futures finish before the call returns.
#include "platform/secure_store.h"

#include <QMap>
#include <QPromise>
#include <QStringList>

namespace dx::platform {

class FakeSecureStore : public SecureStore {
public:
    struct Call {
        QString operation; // "read", "write" or "remove"
        QString key;
        QString value;
    };

    QMap<QString, QString> entries;
    QList<Call> calls;
    // When set, the next operations fail with this error.
    std::optional<SecureStoreError> failure;

    QFuture<std::optional<QString>> read(const QString& key) override {
        calls.append({QStringLiteral("read"), key, {}});
        return settle<std::optional<QString>>([&](auto& p) {
            p.addResult(entries.contains(key) ? std::optional<QString>(entries.value(key)) : std::nullopt);
        });
    }
    QFuture<void> write(const QString& key, const QString& value) override {
        calls.append({QStringLiteral("write"), key, value});
        return settle<void>([&](auto&) { entries.insert(key, value); });
    }
    QFuture<void> remove(const QString& key) override {
        calls.append({QStringLiteral("remove"), key, {}});
        return settle<void>([&](auto&) { entries.remove(key); });
    }

private:
    template <class T, class F>
    QFuture<T> settle(F apply) {
        QPromise<T> promise;
        promise.start();
        if (failure)
            promise.setException(std::make_exception_ptr(*failure));
        else
            apply(promise);
        promise.finish();
        return promise.future();
    }
};

} // namespace dx::platform
