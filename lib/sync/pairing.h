#pragma once
// What the two machines show during pairing: the text inside the QR code and
// the six-digit confirmation code the user compares on both screens.
#include "sync/link_record.h"

#include <QDateTime>
#include <QImage>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace dx::sync {

// A one-time offer of pairing on a chosen private network.
struct PairingTicket {
    QString address;
    QString pin;
    QString token;
    QDateTime expiry;
};

// "DX1|" address "|" pin "|" token: 120 to 128 characters, no line end.
QString pairingPayload(const PairingTicket& ticket);

// Six digits from the record's pair, token and pin: the JSON digest of
// [pair, token, pin], its first ten hexadecimal digits as a number, modulo
// 1,000,000, padded with leading zeros.
QString confirmationCode(const LinkRecord& record);

// The modules of a QR code: byte mode, error correction M, the smallest
// version that holds the text, the mask with the lowest penalty.
struct QrModules {
    int size = 0;           // modules per side
    std::vector<bool> dark; // row by row
    bool at(int row, int column) const { return dark[size_t(row) * size_t(size) + size_t(column)]; }
};
QrModules encodeQr(const QByteArray& bytes);

// Paints the code into area: white everywhere, dark modules in #1A1143, a
// quiet zone of 4 modules around, module size = shorter side / (modules + 8),
// no anti-aliasing.
void paintQr(QPainter& painter, const QRectF& area, const QrModules& code);

// The QR picture of a pairing payload, ready for a screen to show.
QImage qrPicture(const QString& payload, const QSize& size);

} // namespace dx::sync
