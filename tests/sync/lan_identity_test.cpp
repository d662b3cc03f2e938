// The LAN certificate checked by an independent parser: OpenSSL's command line.
#include "sync/lan_identity.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dx;
using namespace dx::sync;

namespace {

// Runs openssl with the arguments; answers its standard output (and error).
QString openssl(const QStringList& arguments, int* exitCode = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    EXPECT_TRUE(process.waitForFinished(20000));
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAll());
}

QString write(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    QFile file(dir.filePath(QString::fromLatin1(name)));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

class LanIdentityTest : public ::testing::Test {
protected:
    // 2026-12-31 03:00:00 UTC.
    static constexpr qint64 kNow = 1798686000;
    LanIdentityParts parts = buildLanIdentity(kNow);
    QTemporaryDir dir;
};

} // namespace

TEST_F(LanIdentityTest, CertificateStructure) {
    const QString certificate = write(dir, "cert.pem", parts.identity.certificate.toLatin1());
    const QString structure = openssl({"asn1parse", "-in", certificate});
    // The signature algorithm with its NULL parameter, inside the signed part
    // and outside it.
    EXPECT_EQ(structure.count(QRegularExpression(QStringLiteral("OBJECT +:ecdsa-with-SHA256\\s*\\n[^\\n]*prim: NULL"))),
              2)
        << structure.toStdString();
    // Version 3 in an explicit [0], then serial 1.
    EXPECT_TRUE(structure.contains(QRegularExpression(
        QStringLiteral("cons: cont \\[ 0 \\]\\s*\\n[^\\n]*prim: INTEGER +:02\\s*\\n[^\\n]*prim: INTEGER +:01\\n"))))
        << structure.toStdString();
    EXPECT_EQ(structure.count(QStringLiteral("PRINTABLESTRING   :Dorvanex LAN")), 2);
    EXPECT_EQ(structure.count(QStringLiteral("UTCTIME")), 2);
    EXPECT_FALSE(structure.contains(QStringLiteral("cont [ 3 ]"))); // no extensions

    const QString text = openssl({"x509", "-in", certificate, "-noout", "-text"});
    EXPECT_TRUE(text.contains(QStringLiteral("Version: 3 (0x2)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Serial Number: 1 (0x1)")));
    EXPECT_TRUE(text.contains(QStringLiteral("Issuer: CN = Dorvanex LAN")));
    EXPECT_TRUE(text.contains(QStringLiteral("Subject: CN = Dorvanex LAN")));
    EXPECT_TRUE(text.contains(QStringLiteral("Not Before: Dec 30 03:00:00 2026 GMT")));
    // 3,650 days later.
    EXPECT_TRUE(text.contains(QStringLiteral("Not After : Dec 27 03:00:00 2036 GMT")));
    EXPECT_TRUE(text.contains(QStringLiteral("ASN1 OID: prime256v1")));
    EXPECT_FALSE(text.contains(QStringLiteral("X509v3 extensions")));

    int code = -1;
    const QString verified =
        openssl({"verify", "-CAfile", certificate, "-attime", QString::number(kNow), certificate}, &code);
    EXPECT_EQ(code, 0) << verified.toStdString();
    EXPECT_TRUE(verified.contains(QStringLiteral(": OK")));
    // Already valid for a peer whose clock runs a day behind; not a second earlier.
    openssl({"verify", "-CAfile", certificate, "-attime", QString::number(kNow - 86400), certificate}, &code);
    EXPECT_EQ(code, 0);
    openssl({"verify", "-CAfile", certificate, "-attime", QString::number(kNow - 86401), certificate}, &code);
    EXPECT_NE(code, 0);
}

TEST(LanIdentity, GeneratedInTheBackground) {
    auto generating = generateLanIdentity();
    generating.waitForFinished();
    const LanIdentity identity = generating.result();
    EXPECT_FALSE(QSslKey(identity.privateKey.toLatin1(), QSsl::Ec).isNull());
    const QSslCertificate certificate(identity.certificate.toLatin1());
    ASSERT_FALSE(certificate.isNull());
    // Valid from a day before now.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    EXPECT_NEAR(certificate.effectiveDate().toSecsSinceEpoch(), now - 86400, 60);
    EXPECT_EQ(certificate.effectiveDate().daysTo(certificate.expiryDate()), 3650);
}

TEST_F(LanIdentityTest, RequestAndKeyAreWhatOpenSslExpects) {
    const QString request = write(dir, "req.der", parts.requestDer);
    int code = -1;
    const QString req = openssl({"req", "-inform", "DER", "-in", request, "-noout", "-verify", "-subject"}, &code);
    EXPECT_EQ(code, 0) << req.toStdString();
    EXPECT_TRUE(req.contains(QStringLiteral("subject=CN = Dorvanex LAN"))) << req.toStdString();
    const QString reqStructure = openssl({"asn1parse", "-inform", "DER", "-in", request});
    EXPECT_FALSE(reqStructure.contains(QStringLiteral("NULL"))) << reqStructure.toStdString();

    // The key is a SEC 1 EC key that belongs to the certificate.
    const QString key = write(dir, "key.pem", parts.identity.privateKey.toLatin1());
    const QString keyText = openssl({"ec", "-in", key, "-noout", "-text", "-check"}, &code);
    EXPECT_EQ(code, 0) << keyText.toStdString();
    EXPECT_TRUE(keyText.contains(QStringLiteral("ASN1 OID: prime256v1")));
    const QString certificate = write(dir, "cert.pem", parts.identity.certificate.toLatin1());
    EXPECT_EQ(openssl({"pkey", "-in", key, "-pubout"}), openssl({"x509", "-in", certificate, "-noout", "-pubkey"}));

    // Qt's TLS layer takes both.
    EXPECT_FALSE(QSslKey(parts.identity.privateKey.toLatin1(), QSsl::Ec).isNull());
    EXPECT_FALSE(QSslCertificate(parts.identity.certificate.toLatin1()).isNull());
}

TEST_F(LanIdentityTest, PemLineRules) {
    const QString& pem = parts.identity.certificate;
    EXPECT_TRUE(pem.startsWith(QStringLiteral("-----BEGIN CERTIFICATE-----\n")));
    EXPECT_TRUE(pem.endsWith(QStringLiteral("\n-----END CERTIFICATE-----")));
    // Between the header's LF and the footer's LF: lines of 64 joined by CR LF.
    const QString body = pem.mid(28, pem.size() - 28 - 26);
    EXPECT_EQ(body.count(QLatin1Char('\n')), body.count(QStringLiteral("\r\n")));
    const QStringList lines = body.split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 2);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), 64);
    EXPECT_GT(lines.last().size(), 0);
    EXPECT_LE(lines.last().size(), 64);
    EXPECT_EQ(QByteArray::fromBase64(lines.join(QString()).toLatin1()), parts.certificateDer);

    const QString& key = parts.identity.privateKey;
    EXPECT_TRUE(key.startsWith(QStringLiteral("-----BEGIN EC PRIVATE KEY-----\n")));
    EXPECT_TRUE(key.endsWith(QStringLiteral("\n-----END EC PRIVATE KEY-----")));
    EXPECT_FALSE(key.contains(QLatin1Char('\r')));
    const QStringList keyLines = key.split(QLatin1Char('\n'));
    ASSERT_EQ(keyLines.size(), 5); // 121 bytes of DER: 162 base64 characters
    EXPECT_EQ(keyLines[1].size(), 64);
    EXPECT_EQ(keyLines[2].size(), 64);
}

TEST_F(LanIdentityTest, FingerprintIsTheDerDigestWhateverTheLineLayout) {
    const QString pin = certificateFingerprint(parts.identity.certificate);
    EXPECT_EQ(pin, sha256Hex(parts.certificateDer));
    const QString der = write(dir, "cert.der", parts.certificateDer);
    EXPECT_TRUE(openssl({"dgst", "-sha256", der}).trimmed().endsWith(pin));

    const QByteArray base64 = parts.certificateDer.toBase64();
    auto layout = [&](int width, const char* join) {
        QByteArrayList lines;
        for (qsizetype at = 0; at < base64.size(); at += width)
            lines.append(base64.mid(at, width));
        return QStringLiteral("-----BEGIN CERTIFICATE-----%1%2%1-----END CERTIFICATE-----%1")
            .arg(QLatin1String(join), QString::fromLatin1(lines.join(join)));
    };
    for (const int width : {64, 76, 40, 10000})
        for (const char* join : {"\n", "\r\n", " \t\n"})
            EXPECT_EQ(certificateFingerprint(layout(width, join)), pin) << width;
    EXPECT_EQ(certificateFingerprint(QString::fromLatin1(QSslCertificate(parts.certificateDer, QSsl::Der).toPem())),
              pin);
}

TEST_F(LanIdentityTest, EveryIdentityIsNew) {
    const LanIdentityParts second = buildLanIdentity(kNow);
    EXPECT_NE(second.identity.privateKey, parts.identity.privateKey);
    EXPECT_NE(certificateFingerprint(second.identity.certificate), certificateFingerprint(parts.identity.certificate));
    const QString text =
        openssl({"x509", "-noout", "-serial", "-in", write(dir, "second.pem", second.identity.certificate.toLatin1())});
    EXPECT_EQ(text.trimmed(), QStringLiteral("serial=01"));
}
