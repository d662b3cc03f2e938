/*
 * Checks, builds, converts and stores link records. A record comes from linkFromJoin after a
 * pairing or from linkFromJson when a stored one is read, and both hold pair and token to the same
 * pattern. linkToJson and linkFromJson must agree on member names, as one reads what the other
 * wrote. The three coroutines share one storage key and suspend while the store works. Wrong
 * structure raises MalformedLinkError, unacceptable values raise the sync data error, and store
 * failures pass through.
 */
#include "sync/link_record.h"

#include "sync/log.h"

#include <QCoro/QCoroFuture>
#include <QHostAddress>
#include <QRegularExpression>

#include <openssl/rand.h>

namespace dx::sync {

namespace {

// The form newRandomToken produces: 32 bytes are 256 bits, which at 6 bits a character need 43
// characters.
bool isToken(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9_-]{43}$"));
    return pattern.match(text).hasMatch();
}

// Uppercase digits are refused, in line with the lowercase text of certificateFingerprint.
bool isPin(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[a-f0-9]{64}$"));
    return pattern.match(text).hasMatch();
}

// Absent, null and non-text members fail alike. The message carries the key but not the value,
// because loadLink writes it to the log.
QString requiredText(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw MalformedLinkError(std::string("\"") + key + "\" is missing or not a text");
    return toQString(*it);
}

// The text under key, or none when the member is absent or null.
std::optional<QString> optionalText(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    // Null counts as absent, but a number or an object is still an error.
    if (!it->is_string())
        throw MalformedLinkError(std::string("\"") + key + "\" is not a text");
    return toQString(*it);
}

} // namespace

QString newRandomToken() {
    unsigned char bytes[32];
    // OpenSSL's process-wide DRBG: seeded once, reused for every token.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("secure random source failed");
    // Padded base64 of 32 bytes has 44 characters, the last one "="; without it the text has the
    // 43 that isToken requires.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString certificateFingerprint(const QString& certificatePem) {
    QString body = certificatePem;
    body.remove(QStringLiteral("-----BEGIN CERTIFICATE-----"));
    body.remove(QStringLiteral("-----END CERTIFICATE-----"));
    // Line breaks must go before decoding, because the strict mode below stops at any character
    // outside the base64 alphabet.
    static const QRegularExpression whitespace(QStringLiteral("\\s"));
    body.remove(whitespace);
    const auto decoded = QByteArray::fromBase64Encoding(body.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Markers with nothing between them decode without an error, so the empty result is checked
    // separately.
    if (!decoded || decoded.decoded.isEmpty())
        throw syncDataError();
    return sha256Hex(decoded.decoded);
}

bool isPrivateIPv4(const QString& text) {
    QHostAddress address;
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    // Comparing with the address written back by Qt admits a single spelling of each address.
    if (address.toString() != text)
        return false;
    const quint32 ip = address.toIPv4Address();
    const quint32 a = ip >> 24, b = (ip >> 16) & 0xff;
    return a == 10 || (a == 192 && b == 168) || (a == 172 && b >= 16 && b <= 31);
}

LinkRecord linkFromJoin(const QString& pair, const QString& token, const NetworkChoice& network,
                        const LanIdentity& identity) {
    if (!isToken(pair) || !isToken(token))
        throw syncDataError();
    // The pin is computed from the very certificate stored beside it, so the two match. The first
    // five arguments are all texts, so a swapped order would still compile.
    return LinkRecord{pair,    token, network.address, certificateFingerprint(identity.certificate), network.adapter,
                      identity};
}

LinkRecord linkFromJson(const Json& object) {
    if (!object.is_object())
        throw MalformedLinkError("not an object");
    LinkRecord record;
    // Presence and type come before the value checks, so a missing member is reported as malformed
    // even when another holds a bad value.
    record.pair = requiredText(object, "pair");
    record.token = requiredText(object, "token");
    record.address = requiredText(object, "address");
    record.pin = requiredText(object, "pin");
    if (!isToken(record.pair) || !isToken(record.token) || !isPin(record.pin) || !isPrivateIPv4(record.address))
        throw syncDataError();
    record.adapter = optionalText(object, "adapter").value_or(QString());
    // The certificate decides whether there is an identity; once it is present, a missing private
    // key makes the record malformed.
    if (const auto certificate = optionalText(object, "certificate"))
        record.identity = LanIdentity{*certificate, requiredText(object, "privateKey")};
    return record;
}

Json linkToJson(const LinkRecord& record) {
    Json object = Json::object();
    object["pair"] = jsonText(record.pair);
    object["token"] = jsonText(record.token);
    object["address"] = jsonText(record.address);
    object["pin"] = jsonText(record.pin);
    object["adapter"] = jsonText(record.adapter);
    // Without an identity both members are left out, which linkFromJson reads back as a record
    // without one.
    if (record.identity) {
        object["certificate"] = jsonText(record.identity->certificate);
        object["privateKey"] = jsonText(record.identity->privateKey);
    }
    return object;
}

// Pin and identity stay together, so the certificate still matches its pin. No adapter keeps the
// old name, while an empty text replaces it.
LinkRecord withAddress(const LinkRecord& record, const QString& address, const std::optional<QString>& adapter) {
    LinkRecord copy = record;
    copy.address = address;
    if (adapter)
        copy.adapter = *adapter;
    return copy;
}

QCoro::Task<void> saveLink(platform::SecureStore& store, LinkRecord record) {
    const QString text = QString::fromStdString(serialise(linkToJson(record)));
    auto writing = store.write(kLinkStorageKey, text);
    // Once this resumes the future is finished, so the wait below doesn't block the thread.
    co_await writing;
    writing.waitForFinished(); // rethrows a store failure
}

// Each step that fails is recorded by its name (the secure store records the
// keychain's own reason); nothing of the record's content goes to the log,
// not even a parser's message, which quotes the text it stopped at.
QCoro::Task<std::optional<LinkRecord>> loadLink(platform::SecureStore& store) {
    std::optional<QString> text;
    try {
        auto reading = store.read(kLinkStorageKey);
        text = co_await reading;
    } catch (...) {
        qCWarning(lcSync, "link record not read: the secure store failed (%s)",
                  qUtf8Printable(base::failureCause(std::current_exception())));
        throw;
    }
    // An empty store is a normal state and gives no record, unlike a failed read, which throws.
    if (!text) {
        qCInfo(lcSync, "no link record is stored");
        co_return std::nullopt;
    }
    const QByteArray utf8 = text->toUtf8();
    Json object;
    try {
        object = Json::parse(utf8.begin(), utf8.end());
    } catch (const Json::exception&) {
        // Logs the length alone. The parser's exception ends here and is replaced by one without
        // any stored text.
        qCWarning(lcSync, "link record unreadable: the stored text is not JSON (%lld bytes)", qlonglong(utf8.size()));
        throw MalformedLinkError("stored text is not JSON");
    }
    // linkFromJson would refuse this too; testing here gives the case its own log line.
    if (!object.is_object()) {
        qCWarning(lcSync, "link record unreadable: the stored text is not an object");
        throw MalformedLinkError("stored text is not an object");
    }
    try {
        co_return linkFromJson(object);
    } catch (const MalformedLinkError& e) {
        // Its text names the member, never the value.
        qCWarning(lcSync, "link record unreadable: %s", e.what());
        throw;
    } catch (const std::exception&) {
        // This handler must stay below the one for MalformedLinkError, which is a std::exception
        // as well and would be caught here first.
        qCWarning(lcSync, "link record unreadable: the pair, token, pin or address is not valid");
        throw;
    }
}

// Awaits and then waits as saveLink does, so a failed removal reaches the caller.
QCoro::Task<void> deleteLink(platform::SecureStore& store) {
    auto removing = store.remove(kLinkStorageKey);
    co_await removing;
    removing.waitForFinished();
}

} // namespace dx::sync
