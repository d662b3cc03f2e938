#include "platform/preferences.h"

#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>
#include <stdexcept>

namespace dx::platform {

FilePreferencesStore::FilePreferencesStore()
    : filePath_(QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                    .filePath(QStringLiteral("preferences.json"))) {}

FilePreferencesStore::FilePreferencesStore(QString filePath) : filePath_(std::move(filePath)) {}

QJsonObject FilePreferencesStore::load() {
    QFile file(filePath_);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read the preferences");
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw std::runtime_error("The preferences file is damaged");
    return doc.object();
}

void FilePreferencesStore::save(const QJsonObject& object) {
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("Cannot write the preferences");
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
    if (!file.commit())
        throw std::runtime_error("Cannot write the preferences");
}

std::optional<QJsonValue> FilePreferencesStore::value(const QString& key) {
    const QJsonObject object = load();
    if (!object.contains(key))
        return std::nullopt;
    return object.value(key);
}

void FilePreferencesStore::setValue(const QString& key, const QJsonValue& value) {
    QJsonObject object;
    try {
        object = load();
    } catch (const std::exception& e) {
        // A damaged file is replaced rather than kept unwritable forever.
        base::logFailure(lcPlatform(), e, "preferences unreadable, replaced");
    }
    object.insert(key, value);
    save(object);
}

void FilePreferencesStore::remove(const QString& key) {
    QJsonObject object = load();
    if (!object.contains(key))
        return;
    object.remove(key);
    save(object);
}

std::optional<qint64> readInteger(PreferencesStore& store, const QString& key) {
    try {
        const auto v = store.value(key);
        if (!v || !v->isDouble())
            return std::nullopt;
        const double d = v->toDouble();
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9007199254740992.0)
            return std::nullopt;
        return qint64(d);
    } catch (...) {
        base::logFailure(lcPlatform(), std::current_exception(), "preference not read");
        return std::nullopt;
    }
}

} // namespace dx::platform
