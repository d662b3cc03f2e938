#pragma once
// Values as QML hands them to the view-models.
#include <QVariant>

#include <optional>

namespace dx::ui {

// A record id from QML: a number, or none for null and undefined.
inline std::optional<qint64> idFromQml(const QVariant& id) {
    if (!id.isValid() || id.isNull())
        return std::nullopt;
    return id.toLongLong();
}

} // namespace dx::ui
