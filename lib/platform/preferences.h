#pragma once
// The per-user preferences store. Values keep their JSON type (an integer
// stays an integer, a text a text), so a reader can tell them apart.
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace dx::platform {

class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    // Throws when the store cannot be read.
    virtual std::optional<QJsonValue> value(const QString& key) = 0;
    virtual void setValue(const QString& key, const QJsonValue& value) = 0;
    virtual void remove(const QString& key) = 0;
};

// A JSON file in the user's configuration folder, rewritten atomically on every change.
class FilePreferencesStore : public PreferencesStore {
public:
    // The program's own file, in the per-user configuration folder.
    FilePreferencesStore();
    explicit FilePreferencesStore(QString filePath);
    std::optional<QJsonValue> value(const QString& key) override;
    void setValue(const QString& key, const QJsonValue& value) override;
    void remove(const QString& key) override;
    const QString& filePath() const { return filePath_; }

private:
    QJsonObject load();
    void save(const QJsonObject& object);
    QString filePath_;
};

// The integer under key, or none on any failure (unreadable store, missing
// key, a value that is not an integer).
std::optional<qint64> readInteger(PreferencesStore& store, const QString& key);

} // namespace dx::platform
