#pragma once
// For the phone's task program and its tests: a secure store kept as one JSON
// object (key -> text) in a file of the task's data folder, so a test can
// prepare the Link record before the program runs. Futures finish before the
// call returns; a file that cannot be read or written fails them.
#include "platform/secure_store.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QSaveFile>

namespace dx::test {

class FileSecureStore : public platform::SecureStore {
public:
    explicit FileSecureStore(QString path) : path_(std::move(path)) {}

    QFuture<std::optional<QString>> read(const QString& key) override {
        return settle<std::optional<QString>>([&](auto& promise) {
            const QJsonObject entries = load();
            promise.addResult(entries.contains(key) ? std::optional<QString>(entries.value(key).toString())
                                                    : std::nullopt);
        });
    }
    QFuture<void> write(const QString& key, const QString& value) override {
        return settle<void>([&](auto&) {
            QJsonObject entries = load();
            entries.insert(key, value);
            save(entries);
        });
    }
    QFuture<void> remove(const QString& key) override {
        return settle<void>([&](auto&) {
            QJsonObject entries = load();
            entries.remove(key);
            save(entries);
        });
    }

private:
    QJsonObject load() const {
        QFile file(path_);
        if (!file.exists())
            return {};
        if (!file.open(QIODevice::ReadOnly))
            throw platform::SecureStoreError(1, file.errorString());
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        if (!document.isObject())
            throw platform::SecureStoreError(2, QStringLiteral("the store file is not a JSON object"));
        return document.object();
    }
    void save(const QJsonObject& entries) const {
        QSaveFile file(path_);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(entries).toJson()) < 0 || !file.commit())
            throw platform::SecureStoreError(3, file.errorString());
    }
    template <class T, class F>
    QFuture<T> settle(F apply) {
        QPromise<T> promise;
        promise.start();
        try {
            apply(promise);
        } catch (...) {
            promise.setException(std::current_exception());
        }
        promise.finish();
        return promise.future();
    }

    QString path_;
};

} // namespace dx::test
