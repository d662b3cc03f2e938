/*
 * Turns JSON messages into frame payloads and back, and cuts a received byte stream into payloads.
 * On the way out, encodeMessage builds the payload and frameHeader its length prefix. On the way
 * in, FrameReader fills a header, then the payload it announces, which is then in the form
 * decodePayload reads. Both ends must agree on the ready flag, since it decides whether a flag
 * byte leads the payload. Content that breaks a rule ends in syncDataError; a failure of zlib
 * setup or compression is a runtime_error.
 */
#include "sync/sync_frame.h"

#include "sync/log.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace dx::sync {

Json capabilities() { return Json::array({"gzip", "pages"}); }

// The version must be a JSON integer, so 2.0 or a quoted 2 is refused. Entries of caps that match
// no required name are passed over.
bool helloAcceptable(const Json& message) {
    if (!message.is_object())
        return false;
    const auto v = message.find("v");
    if (v == message.end() || !v->is_number_integer() || *v != kProtocolVersion)
        return false;
    const auto caps = message.find("caps");
    if (caps == message.end() || !caps->is_array())
        return false;
    for (const auto& required : capabilities())
        if (std::find(caps->begin(), caps->end(), required) == caps->end())
            return false;
    return true;
}

QByteArray gzipCompress(QByteArrayView bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    QByteArray out;
    // deflateBound gives the worst-case size, so the single Z_FINISH call below can complete
    // without growing the buffer.
    out.resize(qsizetype(deflateBound(&stream, uLong(bytes.size()))));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    const auto written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    out.truncate(written);
    return out;
}

// The test comes before the copy, so the held bytes never pass the limit: with a limit of 4096 and
// 4000 held, 96 more fit and 97 throw.
void BoundedCollector::append(const char* data, qint64 size) {
    if (qint64(bytes_.size()) + size > limit_)
        throw syncDataError();
    bytes_.append(data, qsizetype(size));
}

QByteArray gunzip(QByteArrayView bytes, qint64 limit) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        throw std::runtime_error("inflateInit2 failed");
    // Frees the inflate state on every exit, including the throws in the loop below.
    struct End {
        z_stream* s;
        ~End() { inflateEnd(s); }
    } end{&stream};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    BoundedCollector collector(limit);
    char chunk[65536];
    int rc;
    // Each round yields at most 64 KiB and hands it to the collector, so a small body that expands
    // hugely stops at the limit instead of being unpacked first.
    do {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            throw syncDataError(); // broken data, or input ended inside the stream
        collector.append(chunk, qint64(sizeof chunk - stream.avail_out));
    } while (rc != Z_STREAM_END);
    // Bytes left after the stream's end, even a second gzip member, refuse the whole payload.
    if (stream.avail_in != 0)
        throw syncDataError();
    return collector.take();
}

QByteArray encodeMessage(const Json& message, bool ready, qint64 limit) {
    std::string text;
    try {
        text = serialise(message);
    } catch (const Json::exception& e) {
        qCWarning(lcSync, "message not encoded: a text that is not UTF-8 (serialiser error %d)", e.id);
        throw syncDataError(); // a text that is not UTF-8
    }
    const auto size = qint64(text.size());
    // The limit counts the JSON text, before a flag byte is added or gzip changes its size.
    if (size > limit)
        throw syncDataError();
    if (!ready)
        return QByteArray(text.data(), qsizetype(size));
    QByteArray payload;
    if (size >= kCompressFrom) {
        payload = gzipCompress(QByteArrayView(text.data(), qsizetype(size)));
        payload.prepend('\x01');
    } else {
        payload.reserve(qsizetype(size + 1));
        payload.append('\x00');
        payload.append(text.data(), qsizetype(size));
    }
    return payload;
}

Json decodePayload(QByteArrayView payload, bool ready, qint64 limit) {
    Json message;
    if (!ready) {
        message = parseJson(payload);
    } else {
        if (payload.isEmpty())
            throw syncDataError();
        const auto body = payload.sliced(1);
        switch (payload.front()) {
        case 0: message = parseJson(body); break;
        case 1: message = parseJson(gunzip(body, limit)); break;
        default: throw syncDataError();
        }
    }
    if (!message.is_object())
        throw syncDataError();
    return message;
}

// A plain payload of exactly 65536 bytes still counts as inline. The emptiness test must stay
// ahead of front().
bool decodesInBackground(QByteArrayView payload, bool ready) {
    return ready && !payload.isEmpty() && (payload.front() == 1 || payload.size() > kInlineDecodeLimit);
}

QByteArray frameHeader(qint64 payloadSize, qint64 cap) {
    if (payloadSize > cap)
        throw syncDataError();
    // Big-endian split, after the cap test: 4096 gives the bytes 00 00 10 00.
    const auto n = quint32(payloadSize);
    const char header[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    return QByteArray(header, 4);
}

// Zero while a finished payload waits, so feed takes nothing more until takePayload is called.
qint64 FrameReader::wanted() const {
    if (complete_)
        return 0;
    return inPayload_ ? qint64(payload_.size()) - payloadFilled_ : 4 - headerFilled_;
}

// One call fills from either the header or the payload, never both, so the caller must loop and
// advance by the returned count: a 10-byte chunk that opens a frame returns 4 first, then at most
// 6.
qint64 FrameReader::feed(const char* data, qint64 size, qint64 cap) {
    const qint64 take = std::min(size, wanted());
    if (take <= 0)
        return 0;
    if (!inPayload_) {
        std::memcpy(header_ + headerFilled_, data, size_t(take));
        headerFilled_ += int(take);
        if (headerFilled_ == 4) {
            const auto* h = reinterpret_cast<const unsigned char*>(header_);
            const qint64 n = (qint64(h[0]) << 24) | (qint64(h[1]) << 16) | (qint64(h[2]) << 8) | qint64(h[3]);
            // Two bytes is the shortest JSON object, {}. Checking before the allocation keeps a
            // declared length from reserving more than the cap.
            if (n < 2 || n > cap)
                throw syncDataError();
            headerFilled_ = 0;
            inPayload_ = true;
            payload_ = QByteArray(qsizetype(n), Qt::Uninitialized);
            payloadFilled_ = 0;
        }
        return take;
    }
    std::memcpy(payload_.data() + payloadFilled_, data, size_t(take));
    payloadFilled_ += take;
    if (payloadFilled_ == qint64(payload_.size())) {
        inPayload_ = false;
        complete_ = true;
    }
    return take;
}

// Call it only once hasPayload() is true. By then feed has reset the header count and inPayload_,
// which this method leaves alone, so the next byte fed starts a new header.
QByteArray FrameReader::takePayload() {
    complete_ = false;
    payloadFilled_ = 0;
    return std::move(payload_);
}

} // namespace dx::sync
