#include "features/sync_screen/qr_picture.h"

#include "ui/log.h"

#include <QPainter>

namespace dx::sync_screen {

QrPicture::QrPicture(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(false); }

void QrPicture::setPayload(const QString& payload) {
    if (payload == payload_)
        return;
    payload_ = payload;
    modules_ = {};
    if (!payload.isEmpty()) {
        try {
            modules_ = sync::encodeQr(payload.toUtf8());
        } catch (const std::exception& error) {
            base::logFailure(ui::lcUi(), error, "QR code not drawn");
        }
    }
    emit payloadChanged();
    update();
}

void QrPicture::paint(QPainter* painter) {
    if (modules_.size == 0)
        return;
    sync::paintQr(*painter, QRectF(0, 0, width(), height()), modules_);
}

} // namespace dx::sync_screen
