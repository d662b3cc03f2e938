/*
 * Makes a P-256 key with OpenSSL and assembles the request, certificate and key encodings from the
 * der helpers, so OpenSSL supplies only the key material and the signatures. buildLanIdentity runs
 * the chain: key, certificationRequest, certificateFromRequest, then the two PEM texts. The
 * certificate step parses the request again and copies its subject and public key bytes unchanged.
 * One key signs both structures, which makes the certificate self-signed. Failed checks leave
 * through fail as a std::runtime_error, and no mutable state is shared between calls.
 */
#include "sync/lan_identity.h"

#include "base/run_computation.h"
#include "sync/der.h"

#include <QDateTime>

#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace dx::sync {

namespace {

constexpr const char* kEcPublicKey = "1.2.840.10045.2.1";
constexpr const char* kPrime256v1 = "1.2.840.10045.3.1.7";
constexpr const char* kEcdsaWithSha256 = "1.2.840.10045.4.3.2";
constexpr const char* kCommonName = "2.5.4.3";
// In seconds, the unit of the Unix times it is combined with.
constexpr qint64 kDay = 86400;

// Lets Key release the OpenSSL key on every way out, the exceptions thrown by fail included.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string("LAN identity: ") + what); }

// The point is 0x04 followed by X and Y of 32 bytes each, 65 in all. A compressed point has 33
// bytes and is refused, since the bytes go as they are into the certificate and the private key.
QByteArray publicPoint(EVP_PKEY* key) {
    unsigned char point[256];
    size_t size = 0;
    if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &size) != 1 || size != 65 ||
        point[0] != 0x04)
        fail("no uncompressed public point");
    return QByteArray(reinterpret_cast<const char*>(point), qsizetype(size));
}

QByteArray privateScalar(EVP_PKEY* key) {
    // Starting from null makes OpenSSL allocate the number; this function then owns it.
    BIGNUM* d = nullptr;
    if (EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_PRIV_KEY, &d) != 1)
        fail("no private scalar");
    // A fixed width keeps leading zeros: a scalar that fits in 31 bytes still comes out as 32, the
    // first one zero.
    QByteArray bytes(32, '\0');
    const int ok = BN_bn2binpad(d, reinterpret_cast<unsigned char*>(bytes.data()), 32);
    // Freed before the check so that a failure doesn't leak it, and wiped because it holds the
    // private key.
    BN_clear_free(d);
    if (ok != 32)
        fail("private scalar too long");
    return bytes;
}

// ECDSA over SHA-256 of the bytes: the DER sequence of r and s.
QByteArray sign(EVP_PKEY* key, const QByteArray& bytes) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (!context)
        fail("no digest context");
    // The size reported for the key is the largest a signature can have; r and s are DER integers
    // of varying length.
    QByteArray signature(EVP_PKEY_get_size(key), '\0');
    size_t size = size_t(signature.size());
    const bool ok =
        EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size())) == 1;
    // Released before the result is examined, because fail throws.
    EVP_MD_CTX_free(context);
    if (!ok)
        fail("signing failed");
    // Cuts the buffer to the bytes written. With a maximum of 72 and a signature of 70, two stray
    // zero bytes would otherwise end up in the bit string.
    signature.truncate(qsizetype(size));
    return signature;
}

QByteArray subjectName() {
    return der::sequence({der::set({der::sequence(
        {der::objectIdentifier(kCommonName), der::printableString(QByteArrayLiteral("Dorvanex LAN"))})})});
}

// PKCS #10: version 0, the subject, the key, an empty attribute set; signed
// with ecdsa-with-SHA256 without parameters.
QByteArray certificationRequest(EVP_PKEY* key) {
    const QByteArray publicKeyInfo =
        der::sequence({der::sequence({der::objectIdentifier(kEcPublicKey), der::objectIdentifier(kPrime256v1)}),
                       der::bitString(publicPoint(key))});
    // The empty 0xa0 element has to be present: certificateFromRequest expects exactly four
    // elements here and refuses three.
    const QByteArray info =
        der::sequence({der::smallInteger(0), subjectName(), publicKeyInfo, der::tlv(0xa0, QByteArray())});
    // The signature covers the whole encoding of info, its tag and length included.
    return der::sequence(
        {info, der::sequence({der::objectIdentifier(kEcdsaWithSha256)}), der::bitString(sign(key, info))});
}

// The certificate for a request: subject, key and signature algorithm (with a
// NULL parameter, inside and outside the signed part) taken from the request.
QByteArray certificateFromRequest(const QByteArray& request, EVP_PKEY* key, qint64 notBefore) {
    const auto outer = der::elements(request);
    if (outer.size() != 1 || outer[0].tag != 0x30)
        fail("malformed request");
    const auto parts = der::elements(outer[0].content);
    if (parts.size() != 3)
        fail("malformed request");
    const auto info = der::elements(parts[0].content);
    const auto algorithm = der::elements(parts[1].content);
    if (info.size() != 4 || algorithm.empty())
        fail("malformed request");
    // The encoded form keeps tag and length, so both can be placed in the certificate without
    // encoding them again. The references stay valid as long as info lives.
    const QByteArray& subject = info[1].encoded;
    const QByteArray& publicKeyInfo = info[2].encoded;
    const QByteArray signatureAlgorithm = der::sequence({algorithm[0].encoded, der::null()});

    // buildLanIdentity passes a start one day before now, so the end falls 3,649 days after the
    // making.
    const QByteArray validity = der::sequence({der::utcTime(notBefore), der::utcTime(notBefore + 3650 * kDay)});
    // The value 2 in tag 0 stands for X.509 version 3, and the 1 after it is the serial number.
    // The subject appears twice, first as issuer, since the certificate is its own issuer.
    const QByteArray toBeSigned = der::sequence({der::explicitTag(0, der::smallInteger(2)), der::smallInteger(1),
                                                 signatureAlgorithm, subject, validity, subject, publicKeyInfo});
    return der::sequence({toBeSigned, signatureAlgorithm, der::bitString(sign(key, toBeSigned))});
}

// SEC 1 ECPrivateKey: version 1, the scalar, [0] the curve, [1] the point.
QByteArray ecPrivateKey(EVP_PKEY* key) {
    return der::sequence({der::smallInteger(1), der::octetString(privateScalar(key)),
                          der::explicitTag(0, der::objectIdentifier(kPrime256v1)),
                          der::explicitTag(1, der::bitString(publicPoint(key)))});
}

// lineJoin goes only between base64 lines. For example, 100 bytes give 136 characters, hence lines
// of 64, 64 and 8.
QString pem(const char* label, const QByteArray& der, const char* lineJoin) {
    const QByteArray base64 = der.toBase64();
    QByteArrayList lines;
    for (qsizetype at = 0; at < base64.size(); at += 64)
        lines.append(base64.mid(at, 64));
    return QStringLiteral("-----BEGIN %1-----\n%2\n-----END %1-----")
        .arg(QLatin1String(label), QString::fromLatin1(lines.join(lineJoin)));
}

} // namespace

QString certificatePem(const QByteArray& der) { return pem("CERTIFICATE", der, "\r\n"); }
QString ecPrivateKeyPem(const QByteArray& der) { return pem("EC PRIVATE KEY", der, "\n"); }

LanIdentityParts buildLanIdentity(qint64 nowUnixSeconds) {
    // Drawn from OpenSSL's cryptographically secure DRBG.
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key)
        fail("key generation failed");
    LanIdentityParts parts;
    parts.requestDer = certificationRequest(key.get());
    parts.certificateDer = certificateFromRequest(parts.requestDer, key.get(), nowUnixSeconds - kDay);
    parts.identity = {certificatePem(parts.certificateDer), ecPrivateKeyPem(ecPrivateKey(key.get()))};
    return parts;
}

// The clock is read when the worker runs, and the two DER texts are dropped there.
QFuture<LanIdentity> generateLanIdentity() {
    return base::runInBackground([] { return buildLanIdentity(QDateTime::currentSecsSinceEpoch()).identity; });
}

} // namespace dx::sync
