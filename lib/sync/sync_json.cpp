/*
 * Reads and writes the JSON text of sync messages strictly, and computes digests of it. Received
 * bytes pass the byte order mark, UTF-8 and nesting checks before the parser sees them, and a
 * failure at any stage gives the same syncDataError. jsonDigest hashes exactly what serialise
 * writes, so changing that format changes the digests. assignMembers merges objects while keeping
 * member order, on which the text depends.
 */
#include "sync/sync_json.h"

#include "sync/log.h"

#include <openssl/evp.h>

#include <stdexcept>
#include <unordered_map>

namespace dx::sync {

base::FormatError syncDataError() { return base::FormatError(kSyncDataErrorText); }

// Compact text, with non-ASCII characters left unescaped. The strict handler makes dump throw on a
// string that is not UTF-8; encodeMessage catches that.
std::string serialise(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::strict); }

bool isStrictUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        // C0 and C1 are left out because they could only begin overlong forms; they and stray
        // continuation bytes reach the final else.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0)
                low = 0xA0; // no overlong forms
            else if (c == 0xED)
                high = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F; // nothing above U+10FFFF
        } else {
            return false;
        }
        // The lead byte counts in end - p: a text ending in E2 82 leaves 2 with more at 2, so it
        // is refused before p[2] is read.
        if (end - p <= more)
            return false;
        if (p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i <= more; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += more + 1;
    }
    return true;
}

namespace {

// The deepest nesting of arrays and objects in a JSON text, counted outside
// strings; stops counting once the limit is passed.
bool nestingWithin(QByteArrayView text, int limit) {
    // Bytes of multi-byte characters are all 0x80 or above, so none can pass for a quote or
    // bracket. Surplus closing brackets only lower the count; the parser refuses such text
    // afterwards.
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

} // namespace

Json parseJson(QByteArrayView utf8) {
    // A byte order mark is not JSON (the parser would skip it silently).
    if (utf8.startsWith("\xEF\xBB\xBF") || !isStrictUtf8(utf8) || !nestingWithin(utf8, kMaxJsonDepth))
        throw syncDataError();
    try {
        return Json::parse(utf8.begin(), utf8.end(), nullptr, true, false);
    } catch (const Json::exception& e) {
        // Not the parser's message: it quotes the text it stopped at.
        qCInfo(lcSync, "peer's JSON refused (parser error %d)", e.id);
        throw syncDataError();
    }
}

void assignMembers(Json& object, const Json& from) {
    if (!object.is_object() || !from.is_object())
        throw std::invalid_argument("assignMembers needs two objects");
    // Small merges look each name up through object's own operator[]; larger ones build a hash
    // index, to avoid a scan of the members for every name.
    if (object.size() + from.size() <= 32) {
        for (auto& [name, value] : from.items())
            object[name] = value;
        return;
    }
    auto& members = static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
    // No reallocation below: the views into the names stay valid.
    members.reserve(members.size() + from.size());
    std::unordered_map<std::string_view, std::size_t> place;
    place.reserve(members.size() + from.size());
    for (std::size_t i = 0; i < members.size(); ++i)
        place.emplace(members[i].first, i);
    // A known name keeps its position and takes the new value, and a new one goes to the end: a, b
    // merged with b, c gives a, b, c. Indexing each added name keeps it from being added twice.
    for (auto& [name, value] : from.items()) {
        if (const auto it = place.find(name); it != place.end()) {
            members[it->second].second = value;
        } else {
            members.emplace_back(name, value);
            place.emplace(members.back().first, members.size() - 1);
        }
    }
}

QString sha256Hex(QByteArrayView bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), size_t(bytes.size()), digest, &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    // The 32 digest bytes become 64 lowercase hex characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(size)).toHex());
}

// Members are hashed in the order the value holds them, so the same members in another order give
// a different digest.
QString jsonDigest(const Json& value) {
    const std::string text = serialise(value);
    return sha256Hex(QByteArrayView(text.data(), qsizetype(text.size())));
}

} // namespace dx::sync
