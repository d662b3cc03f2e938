#pragma once
// The QR code of a text, drawn to fill its item (square items give square
// modules). An empty text draws nothing. UI thread.
#include "sync/pairing.h"

#include <QQuickPaintedItem>

namespace dx::sync_screen {

class QrPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString payload READ payload WRITE setPayload NOTIFY payloadChanged)
public:
    explicit QrPicture(QQuickItem* parent = nullptr);

    QString payload() const { return payload_; }
    void setPayload(const QString& payload);

    void paint(QPainter* painter) override;

signals:
    void payloadChanged();

private:
    QString payload_;
    sync::QrModules modules_;
};

} // namespace dx::sync_screen
