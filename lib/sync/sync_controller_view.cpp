// What the sync screens read of the controller's state.
#include "sync/sync_controller.h"

namespace dx::sync {

// A paused sync reports no outstanding work, even with changes still queued.
bool SyncController::outstandingWork() const {
    if (!status_.enabled)
        return false;
    if (status_.pending >= 1 || status_.awaitingAck)
        return true;
    return batchInProgress();
}

// The first case that fits wins, so the order is the priority. With 5 changes pending and no phone
// connected, the text is the wait for the phone and the count stays hidden; with 3 conflicts as
// well, the conflicts are shown instead.
QString SyncController::statusText() const {
    if (!paired())
        return QStringLiteral("Đồng bộ hai chiều");
    if (!status_.enabled)
        return QStringLiteral("Đã tạm dừng");
    if (!status_.conflicts.empty())
        return QString::number(status_.conflicts.size()) + QStringLiteral(" mục cần đối chiếu");
    if (message_)
        return QStringLiteral("Chưa kết nối");
    if (blocked())
        return QStringLiteral("Chờ lưu thay đổi");
    if (!phoneConnected())
        return QStringLiteral("Chờ điện thoại");
    if (batchInProgress())
        return QStringLiteral("Đang đồng bộ theo lô");
    if (status_.awaitingAck)
        return QStringLiteral("Chờ điện thoại xác nhận");
    if (status_.pending >= 1)
        return QString::number(status_.pending) + QStringLiteral(" thay đổi đang chờ");
    if (!status_.lastOkMs)
        return QStringLiteral("Đang kết nối");
    return QStringLiteral("Đã đồng bộ");
}

// Gives an invalid QDateTime when no success is recorded. The stored milliseconds count from the
// epoch in UTC and are turned into local time for display.
QDateTime SyncController::lastSuccess() const {
    if (!status_.lastOkMs)
        return {};
    return QDateTime::fromMSecsSinceEpoch(*status_.lastOkMs, Qt::UTC).toLocalTime();
}

// The map keys are what the screens read, so they must stay in step with them; the two values come
// from the item's android and windows fields.
QVariantList SyncController::conflicts() const {
    QVariantList items;
    for (const ConflictItem& item : status_.conflicts) {
        items.push_back(QVariantMap{{QStringLiteral("id"), item.id},
                                    {QStringLiteral("title"), item.title},
                                    {QStringLiteral("detail"), item.detail},
                                    {QStringLiteral("phoneValue"), item.android},
                                    {QStringLiteral("pcValue"), item.windows},
                                    {QStringLiteral("bothAllowed"), item.both}});
    }
    return items;
}

// Entries whose value is not a string are left out.
QVariantMap SyncController::choices() const {
    QVariantMap map;
    if (!status_.choices.is_object())
        return map;
    for (const auto& [id, choice] : status_.choices.items()) {
        if (choice.is_string())
            map.insert(QString::fromStdString(id), toQString(choice));
    }
    return map;
}

// The stored link's address goes before that of a running endpoint; without either the text is
// empty.
QString SyncController::computerAddress() const {
    if (link())
        return link()->address;
    if (endpoint())
        return endpoint()->network().address;
    return {};
}

// Empty until the endpoint has a ticket, which callers must expect while no code is open.
QString SyncController::pairingPayloadText() const {
    if (endpoint() && endpoint()->ticket())
        return pairingPayload(*endpoint()->ticket());
    return {};
}

QString SyncController::pairingAddress() const {
    if (endpoint() && endpoint()->ticket())
        return endpoint()->ticket()->address;
    return {};
}

} // namespace dx::sync
