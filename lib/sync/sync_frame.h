#pragma once
// Sync frames: every message between the computer and the phone is one JSON
// object in one frame, a 4-byte big-endian length N followed by N payload
// bytes. Until the sync session is ready the payload is the plain JSON text
// and frames are capped at 4096 bytes (what an unauthenticated peer can make
// us hold); once ready, the payload starts with a flag byte (0 plain, 1 gzip)
// and the cap is 32 MiB. The cap bounds the declared length, the text to send,
// the payload written and the inflated size of a gzip body.
//
// Everything here is pure and thread-free; SyncConnection drives it over a
// socket.
#include "sync/sync_json.h"

#include <QByteArray>

namespace dx::sync {

inline constexpr qint64 kPlainFrameCap = 4096;
inline constexpr qint64 kReadyFrameCap = 33554432;
// Texts of this many bytes or more go gzip-compressed on a ready connection.
inline constexpr qint64 kCompressFrom = 1024;
// Received payloads above this size (or compressed) decode in a worker.
inline constexpr qint64 kInlineDecodeLimit = 65536;

inline constexpr qint64 frameCap(bool ready) { return ready ? kReadyFrameCap : kPlainFrameCap; }

// Protocol version and capabilities of the opening messages.
inline constexpr int kProtocolVersion = 2;
// ["gzip", "pages"], the capabilities this program offers and requires.
Json capabilities();
// An opening message is acceptable when "v" is 2 and "caps" is an array that
// holds every required capability (others may follow).
bool helloAcceptable(const Json& message);

// gzip (RFC 1952) at level 6, window 15 bits, memory level 8, default strategy.
QByteArray gzipCompress(QByteArrayView bytes);
// Inflates one gzip member through a BoundedCollector of the given limit.
// Fails with the sync data error when the output passes the limit or the
// stream is broken, truncated or followed by other bytes.
QByteArray gunzip(QByteArrayView bytes, qint64 limit);

// A byte sink that refuses to grow past its limit.
class BoundedCollector {
public:
    explicit BoundedCollector(qint64 limit) : limit_(limit) {}
    // Fails with the sync data error when the chunk would pass the limit.
    void append(const char* data, qint64 size);
    QByteArray take() { return std::move(bytes_); }

private:
    qint64 limit_;
    QByteArray bytes_;
};

// The payload of a frame for the message (the length header is added by the
// writer). Fails with the sync data error when the text exceeds limit.
QByteArray encodeMessage(const Json& message, bool ready, qint64 limit);
// The message in a received payload. Fails with the sync data error on an
// unknown flag, an inflated body past limit, malformed UTF-8 or JSON, or a top
// level that is not an object.
Json decodePayload(QByteArrayView payload, bool ready, qint64 limit);
// Whether decoding this payload belongs in a background worker.
bool decodesInBackground(QByteArrayView payload, bool ready);

// The 4-byte header followed by the payload. Fails with the sync data error
// when the payload is longer than the cap.
QByteArray frameHeader(qint64 payloadSize, qint64 cap);

// Splits a byte stream into frame payloads. Bytes are offered in whatever
// chunks they arrive; the reader takes at most wanted() at a time, so it never
// consumes bytes of the frame after the one it completes.
class FrameReader {
public:
    // Bytes still needed to complete the header or the payload being filled.
    qint64 wanted() const;
    // Takes up to wanted() bytes. cap is the limit for the current ready flag,
    // checked as soon as a header is complete (N below 2 or above the cap is
    // the sync data error). Returns how many bytes were taken.
    qint64 feed(const char* data, qint64 size, qint64 cap);
    // True once a payload is complete; takePayload hands it over and starts
    // the next header.
    bool hasPayload() const { return complete_; }
    QByteArray takePayload();
    // True while a frame has been started but not finished.
    bool midFrame() const { return headerFilled_ > 0 || inPayload_; }

private:
    char header_[4] = {};
    int headerFilled_ = 0;
    bool inPayload_ = false;
    bool complete_ = false;
    QByteArray payload_;
    qint64 payloadFilled_ = 0;
};

} // namespace dx::sync
