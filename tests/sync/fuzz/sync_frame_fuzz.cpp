// libFuzzer target: arbitrary bytes from a peer through the frame reader and
// the payload decoder. The first input byte picks the ready flag and the size
// of the socket chunks. Anything but the sync data error (a base::FormatError) is a
// finding, and so is a decoded message that does not survive a round trip.
#include "sync/sync_frame.h"

#include <cstdint>
#include <cstdlib>

using namespace dx;
using namespace dx::sync;

namespace {

void check(const Json& message, bool ready) {
    // Both machines re-serialise decoded values and compare digests.
    const QString digest = jsonDigest(message);
    helloAcceptable(message);
    const QByteArray again = encodeMessage(message, ready, kReadyFrameCap);
    const Json back = decodePayload(again, ready, kReadyFrameCap);
    if (back != message || jsonDigest(back) != digest)
        std::abort();
}

void decode(QByteArrayView payload, bool ready) {
    try {
        check(decodePayload(payload, ready, frameCap(ready)), ready);
    } catch (const base::FormatError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool ready = data[0] & 1;
    const qint64 chunk = (data[0] >> 1) + 1;
    const auto* bytes = reinterpret_cast<const char*>(data + 1);
    const auto length = qint64(size - 1);

    // The bytes as a stream of frames, arriving in chunks.
    FrameReader reader;
    try {
        for (qint64 at = 0; at < length;) {
            const qint64 piece = std::min(chunk, length - at);
            qint64 used = 0;
            while (used < piece) {
                used += reader.feed(bytes + at + used, piece - used, frameCap(ready));
                if (reader.hasPayload())
                    decode(reader.takePayload(), ready);
            }
            at += piece;
        }
    } catch (const base::FormatError&) {
    }
    // The bytes as one payload.
    decode(QByteArrayView(bytes, length), ready);
    return 0;
}
