#include "sync/pairing.h"

#include <QColor>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dx;
using namespace dx::sync;

namespace {

const QString kPair = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA_");
const QString kToken = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb-");
const QString kPin = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

LinkRecord record(const QString& pair, const QString& token, const QString& pin) {
    return LinkRecord{pair, token, QStringLiteral("192.168.1.10"), pin, QString(), std::nullopt};
}

// What zbarimg reads from the picture, without its type prefix.
QString decodeWithZbar(const QImage& image) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qr.png"));
    EXPECT_TRUE(image.save(path));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), path});
    EXPECT_TRUE(zbar.waitForFinished(20000));
    return QString::fromUtf8(zbar.readAllStandardOutput()).chopped(1); // zbarimg ends with a line break
}

} // namespace

TEST(PairingPayload, Format) {
    const QString token = newRandomToken();
    for (const char* address : {"10.0.0.5", "192.168.100.200"}) {
        const PairingTicket ticket{QString::fromLatin1(address), kPin, token, QDateTime::currentDateTime()};
        const QString payload = pairingPayload(ticket);
        EXPECT_EQ(payload, QStringLiteral("DX1|") + QString::fromLatin1(address) + QLatin1Char('|') + kPin +
                               QLatin1Char('|') + token);
        EXPECT_EQ(payload.count(QLatin1Char('|')), 3);
        EXPECT_FALSE(payload.endsWith(QLatin1Char('\n')));
        EXPECT_EQ(payload.size(), 113 + qsizetype(strlen(address)));
    }
}

TEST(ConfirmationCode, SixDigitsFromPairTokenAndPin) {
    // Expected values from an independent computation (Python's hashlib and json).
    EXPECT_EQ(confirmationCode(record(kPair, kToken, kPin)), QStringLiteral("594168"));
    const QString smallPin = QString(60, QLatin1Char('0')) + QStringLiteral("17ed");
    EXPECT_EQ(confirmationCode(record(kPair, kToken, smallPin)), QStringLiteral("000015"));

    const QString base = confirmationCode(record(kPair, kToken, kPin));
    QString otherPair = kPair, otherToken = kToken, otherPin = kPin;
    otherPair[0] = QLatin1Char('B');
    otherToken[0] = QLatin1Char('c');
    otherPin[63] = QLatin1Char('e');
    EXPECT_NE(confirmationCode(record(otherPair, kToken, kPin)), base);
    EXPECT_NE(confirmationCode(record(kPair, otherToken, kPin)), base);
    EXPECT_NE(confirmationCode(record(kPair, kToken, otherPin)), base);
}

TEST(QrPicture, ByteModeLevelMSmallestVersion) {
    const QString payload = QStringLiteral("DX1|192.168.100.200|") + kPin + QLatin1Char('|') + newRandomToken();
    ASSERT_EQ(payload.size(), 128);
    EXPECT_EQ(encodeQr(payload.toUtf8()).size, 49); // version 8
    EXPECT_EQ(encodeQr("DX1").size, 21);            // version 1
}

TEST(QrPicture, PaintsAQuietZoneInTheTwoColoursAndDecodesBack) {
    const QString payload = QStringLiteral("DX1|10.0.0.5|") + kPin + QLatin1Char('|') + newRandomToken();
    const QrModules modules = encodeQr(payload.toUtf8());
    const int side = (modules.size + 8) * 5; // five pixels a module
    const QImage image = qrPicture(payload, QSize(side, side));

    // No anti-aliasing: only the two colours.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y) & 0xffffff);
    EXPECT_EQ(colours, (QSet<QRgb>{0xffffff, 0x1a1143}));
    // Four white modules around, then the finder pattern's dark corner.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(image.pixel(i, 19) & 0xffffff, 0xffffffu);
        EXPECT_EQ(image.pixel(19, i) & 0xffffff, 0xffffffu);
    }
    EXPECT_EQ(image.pixel(20, 20) & 0xffffff, 0x1a1143u);
    for (int r = 0; r < modules.size; ++r)
        for (int c = 0; c < modules.size; ++c)
            ASSERT_EQ(image.pixel((c + 4) * 5 + 2, (r + 4) * 5 + 2) & 0xffffff,
                      modules.at(r, c) ? 0x1a1143u : 0xffffffu);

    EXPECT_EQ(decodeWithZbar(image), payload);
    // At the screen's size, where modules are not whole pixels.
    EXPECT_EQ(decodeWithZbar(qrPicture(payload, QSize(244, 244))), payload);
}
