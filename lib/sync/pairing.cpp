/*
 * Formats a ticket as text, turns text into a grid of modules and paints that grid; qrPicture
 * chains the last two steps. confirmationCode works from a finished record instead, and machines
 * holding the same pair, token and pin get the same digits.
 */
#include "sync/pairing.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>
#include <stdexcept>

namespace dx::sync {

QString pairingPayload(const PairingTicket& ticket) {
    return QStringLiteral("DX1|%1|%2|%3").arg(ticket.address, ticket.pin, ticket.token);
}

QString confirmationCode(const LinkRecord& record) {
    const QString digest =
        jsonDigest(Json::array({jsonText(record.pair), jsonText(record.token), jsonText(record.pin)}));
    // Ten hexadecimal digits are 40 bits and fit the number. For example, "00000f4241" is
    // 1,000,001, which leaves 1 and shows as "000001".
    const quint64 number = digest.left(10).toULongLong(nullptr, 16);
    return QStringLiteral("%1").arg(number % 1000000, 6, 10, QLatin1Char('0'));
}

QrModules encodeQr(const QByteArray& bytes) {
    // Version 0 asks for the smallest version; the mask is chosen by penalty.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        throw std::runtime_error("QR encoding failed");
    QrModules modules;
    modules.size = code->width;
    modules.dark.resize(size_t(code->width) * size_t(code->width));
    // Only the lowest bit tells dark from light; the library uses the others for the module's
    // role.
    for (size_t i = 0; i < modules.dark.size(); ++i)
        modules.dark[i] = code->data[i] & 1;
    return modules;
}

void paintQr(QPainter& painter, const QRectF& area, const QrModules& code) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(area, Qt::white);
    // With 49 modules in a 570 pixel square a module is 10 pixels, and the first starts at 40.
    const qreal module = std::min(area.width(), area.height()) / qreal(code.size + 8);
    const QColor ink(0x1A, 0x11, 0x43);
    for (int r = 0; r < code.size; ++r)
        for (int c = 0; c < code.size; ++c)
            if (code.at(r, c))
                painter.fillRect(QRectF(area.left() + (c + 4) * module, area.top() + (r + 4) * module, module, module),
                                 ink);
    painter.restore();
}

QImage qrPicture(const QString& payload, const QSize& size) {
    // The new image's pixels are uninitialised; paintQr's white fill covers them all.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    paintQr(painter, QRectF(QPointF(0, 0), QSizeF(size)), encodeQr(payload.toUtf8()));
    return image;
}

} // namespace dx::sync
