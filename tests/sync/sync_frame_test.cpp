/*
 * Checks the framing of sync messages: a four-byte big-endian length, then a payload that is bare
 * JSON text before the connection is ready, and a flag byte with plain or gzip text afterwards.
 * Helpers build messages of an exact size, frame them and drive a FrameReader over a stream, so
 * that sizes can sit right at a cap and one byte past it. Bad input must raise the sync data
 * error, whether it shows in the length, while inflating or while parsing. The later tests cover
 * the opening message, bulk member assignment and the digest, which depends on member order and
 * number kind.
 */
#include "sync/sync_frame.h"

#include <QProcess>

#include "wire_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace dx;
using namespace dx::sync;
using dx::test::expectSyncDataError;

namespace {

// {"op":"x","pad":"aaa…"} of exactly size bytes.
Json messageOfSize(qint64 size) {
    // The empty message takes 19 bytes and each 'a' adds one, since it needs no escape: size 1024
    // gives a pad of 1005. A size below 19 would turn negative and wrap in the cast.
    const qint64 frame = qint64(std::string(R"({"op":"x","pad":""})").size());
    return Json{{"op", "x"}, {"pad", std::string(size_t(size - frame), 'a')}};
}

QByteArray framed(const QByteArray& payload) { return frameHeader(payload.size(), kReadyFrameCap) + payload; }

// A byte literal with its NUL bytes kept.
template <size_t N>
QByteArray lit(const char (&s)[N]) {
    // The explicit length drops the literal's terminator but keeps inner NULs. Without it, a
    // payload that starts with flag 0 would come out empty.
    return QByteArray(s, qsizetype(N - 1));
}

// Builds the length by hand, high byte first, so that tests can send values frameHeader refuses:
// 4097 becomes 00 00 10 01.
QByteArray headerOf(quint32 n) {
    const char h[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    return QByteArray(h, 4);
}

// Drives a FrameReader over the stream in chunks of the given size and
// decodes every payload.
std::vector<Json> readAll(const QByteArray& stream, qsizetype chunk, bool ready) {
    // One reader serves the whole stream, because a header or payload cut by a chunk edge has to
    // continue in the next piece.
    FrameReader reader;
    std::vector<Json> messages;
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        const QByteArray piece = stream.mid(at, chunk);
        qint64 used = 0;
        while (used < piece.size()) {
            // feed returns how many bytes it took and may stop at the end of a frame. The payload
            // is taken out before the rest of the piece is fed, so several frames in one piece
            // come out one by one.
            used += reader.feed(piece.constData() + used, piece.size() - used, frameCap(ready));
            if (reader.hasPayload())
                messages.push_back(decodePayload(reader.takePayload(), ready, frameCap(ready)));
        }
    }
    // The stream must end exactly at a frame's end, with no partial header or body left over.
    EXPECT_FALSE(reader.midFrame());
    return messages;
}

} // namespace

TEST(SyncFrame, CompressesFrom1024BytesOnAReadyConnection) {
    const QByteArray plain = encodeMessage(messageOfSize(1023), true, kReadyFrameCap);
    // The 1023 bytes of text stay uncompressed and the flag byte makes 1024. One more byte of text
    // reaches the threshold and the payload shrinks below 100.
    EXPECT_EQ(plain.size(), 1024);
    EXPECT_EQ(plain.at(0), 0);
    EXPECT_EQ(plain.mid(1).toStdString(), serialise(messageOfSize(1023)));

    const QByteArray packed = encodeMessage(messageOfSize(1024), true, kReadyFrameCap);
    EXPECT_EQ(packed.at(0), 1);
    EXPECT_LT(packed.size(), 100);
    // A gzip member: magic bytes, deflate.
    EXPECT_EQ(packed.mid(1, 3), lit("\x1f\x8b\x08"));
    EXPECT_EQ(decodePayload(packed, true, kReadyFrameCap), messageOfSize(1024));
    EXPECT_EQ(decodePayload(plain, true, kReadyFrameCap), messageOfSize(1023));
}

TEST(SyncFrame, PlainFramesBeforeReadyAreCappedAt4096) {
    // Sending: a 4096-byte text goes, 4097 bytes do not.
    const QByteArray atCap = encodeMessage(messageOfSize(4096), false, kPlainFrameCap);
    // Before ready there is no flag byte: the payload is the text itself, so the cap applies
    // directly to the text.
    EXPECT_EQ(atCap.toStdString(), serialise(messageOfSize(4096)));
    expectSyncDataError([] { encodeMessage(messageOfSize(4097), false, kPlainFrameCap); });
    expectSyncDataError([] { frameHeader(4097, kPlainFrameCap); });

    // Receiving: N = 4096 is read, N = 4097 fails as soon as the header is in.
    EXPECT_EQ(readAll(frameHeader(4096, kPlainFrameCap) + atCap, 4096, false).at(0), messageOfSize(4096));
    expectSyncDataError([] {
        FrameReader reader;
        reader.feed(headerOf(4097).constData(), 4, kPlainFrameCap);
    });
    // The same length passes once ready.
    FrameReader ready;
    // The four header bytes are consumed and wanted() then gives the full payload length, as none
    // of it has arrived.
    EXPECT_EQ(ready.feed(headerOf(4097).constData(), 4, kReadyFrameCap), 4);
    EXPECT_EQ(ready.wanted(), 4097);
}

TEST(SyncFrame, LengthsBelowTwoOrAboveTheReadyCapFail) {
    // Two bytes is the size of {}, the shortest JSON object, so lengths 0 and 1 cannot hold a
    // message in either state.
    for (const quint32 n : {0u, 1u}) {
        for (const bool isReady : {false, true}) {
            SCOPED_TRACE(testing::Message() << "N=" << n << " ready=" << isReady);
            expectSyncDataError([&] {
                FrameReader reader;
                reader.feed(headerOf(n).constData(), 4, frameCap(isReady));
            });
        }
    }
    expectSyncDataError([] {
        FrameReader reader;
        reader.feed(headerOf(quint32(kReadyFrameCap + 1)).constData(), 4, kReadyFrameCap);
    });
    expectSyncDataError([] {
        FrameReader reader;
        // This is the largest length four bytes can state, 4294967295, and it must fail on the
        // header alone, before any payload is awaited.
        reader.feed(headerOf(0xffffffffu).constData(), 4, kReadyFrameCap);
    });
}

TEST(SyncFrame, GzipBodyInflatingToTheCapIsAcceptedOneByteMoreIsNot) {
    const std::string exact = serialise(messageOfSize(kReadyFrameCap));
    // Guards the helper: if the text missed the cap by a byte, the two cases below would no longer
    // test the border.
    ASSERT_EQ(qint64(exact.size()), kReadyFrameCap);
    const QByteArray atCap = '\x01' + gzipCompress(QByteArrayView(exact.data(), qsizetype(exact.size())));
    EXPECT_EQ(decodePayload(atCap, true, kReadyFrameCap).at("pad").get_ref<const std::string&>().size(),
              size_t(kReadyFrameCap - 19));

    const std::string over = serialise(messageOfSize(kReadyFrameCap + 1));
    const QByteArray overCap = '\x01' + gzipCompress(QByteArrayView(over.data(), qsizetype(over.size())));
    EXPECT_LT(overCap.size(), 100000); // a small frame that would inflate past the cap
    // The frame's own length is far below the cap, so the header check cannot stop it. The limit
    // has to hold for the inflated text as well.
    expectSyncDataError([&] { decodePayload(overCap, true, kReadyFrameCap); });
    // And a text past the cap is refused before anything is sent.
    expectSyncDataError([] { encodeMessage(messageOfSize(kReadyFrameCap + 1), true, kReadyFrameCap); });
}

TEST(SyncFrame, BoundedCollectorRefusesTheChunkThatPassesItsLimit) {
    BoundedCollector collector(10);
    collector.append("12345", 5);
    collector.append("67890", 5);
    // Two chunks of 5 fill the limit of 10 exactly, which is allowed. The eleventh byte throws,
    // and the ten already collected stay as they were.
    expectSyncDataError([&] { collector.append("x", 1); });
    EXPECT_EQ(collector.take(), QByteArray("1234567890"));
}

TEST(SyncFrame, SplitAndJoinedChunksDecodeToTheSameMessages) {
    const std::vector<Json> sent = {
        Json{{"op", "exchange"}, {"body", {{"revision", 7}, {"rows", Json::array({1, 2.5, "Nguyễn Văn A"})}}}},
        messageOfSize(5000), // compressed
        Json{{"op", "wake"}},
    };
    QByteArray stream;
    for (const auto& m : sent)
        stream += framed(encodeMessage(m, true, kReadyFrameCap));
    // Chunks of 1 and 3 bytes cut through the four-byte headers, while the full stream size puts
    // three frames into one piece. Every cut must give the same messages.
    for (const qsizetype chunk : {qsizetype(1), qsizetype(3), qsizetype(7), qsizetype(1000), stream.size()}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(readAll(stream, chunk, true), sent);
    }
}

TEST(SyncFrame, TopLevelMustBeAnObject) {
    for (const bool ready : {false, true}) {
        for (const char* text : {R"(["op","x"])", R"("hello")", "42", "null"}) {
            SCOPED_TRACE(text);
            // The texts are valid JSON, so the failure comes from the top-level type. A ready
            // payload needs the flag 0 in front, or its first character would be read as the flag.
            const QByteArray payload = ready ? QByteArray(1, '\0') + text : QByteArray(text);
            expectSyncDataError([&] { decodePayload(payload, ready, frameCap(ready)); });
        }
    }
}

TEST(SyncFrame, BrokenPayloadsFail) {
    // Each payload is meant to break at a different stage: flag, UTF-8, JSON or gzip. The
    // truncated gzip loses just the four-byte size at the end of its trailer, so its compressed
    // data is whole and it must fail all the same.
    const struct {
        const char* what;
        QByteArray payload;
    } cases[] = {
        {"unknown flag", lit("\x02{}")},
        {"overlong UTF-8", lit("\x00{\"a\":\"\xc0\xaf\"}")},
        {"surrogate in UTF-8", lit("\x00{\"a\":\"\xed\xa0\x80\"}")},
        {"truncated UTF-8", lit("\x00{\"a\":\"\xe1\x80\"}")},
        {"malformed JSON", lit("\x00{\"a\":")},
        {"byte order mark", lit("\x00\xef\xbb\xbf{}")},
        {"trailing text", lit("\x00{}{}")},
        {"not gzip", lit("\x01{}")},
        {"truncated gzip", '\x01' + gzipCompress("{\"op\":\"x\"}").chopped(4)},
        {"gzip then other bytes", '\x01' + gzipCompress("{\"op\":\"x\"}") + "xx"},
        {"nesting too deep", '\x00' + QByteArray(kMaxJsonDepth + 1, '[') + QByteArray(kMaxJsonDepth + 1, ']')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectSyncDataError([&] { decodePayload(c.payload, true, kReadyFrameCap); });
    }
    // Deep but allowed nesting, inside an object, decodes.
    const QByteArray deep =
        lit("\x00{\"a\":") + QByteArray(kMaxJsonDepth - 1, '[') + QByteArray(kMaxJsonDepth - 1, ']') + "}";
    // The object is one level and the arrays add kMaxJsonDepth - 1, so this sits exactly at the
    // limit.
    EXPECT_TRUE(decodePayload(deep, true, kReadyFrameCap).is_object());
}

TEST(SyncFrame, HelloCheck) {
    // The version must be the number 2, not the string "2", and caps must be an array holding both
    // names. Their order is free and unknown names are ignored.
    const struct {
        const char* text;
        bool acceptable;
    } cases[] = {
        {R"({"op":"sync","v":2,"caps":["gzip","pages"]})", true},
        {R"({"op":"sync","v":2,"caps":["pages","gzip","x"]})", true},
        {R"({"op":"sync","v":2,"caps":["gzip"]})", false},
        {R"({"op":"sync","v":3,"caps":["gzip","pages"]})", false},
        {R"({"op":"sync","v":"2","caps":["gzip","pages"]})", false},
        {R"({"op":"sync","caps":["gzip","pages"]})", false},
        {R"({"op":"sync","v":2,"caps":"gzip,pages"})", false},
        {R"({"op":"sync","v":2})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(helloAcceptable(Json::parse(c.text)), c.acceptable);
    }
    EXPECT_EQ(serialise(capabilities()), R"(["gzip","pages"])");
}

// Members set in bulk land as one by one: known names keep their place with
// the new value, new names go last in their order; small and large objects.
TEST(AssignMembers, SetsAsMemberByMemberAssignmentWould) {
    for (const int size : {3, 40, 700}) {
        SCOPED_TRACE(size);
        Json object = Json::object(), from = Json::object();
        for (int i = 0; i < size; ++i) {
            object['o' + std::to_string(i)] = i;
            // For size 3 the names are o2, o0 and o-2: two replace existing members out of order
            // and the last is new.
            from['o' + std::to_string(size - 1 - 2 * i)] = Json{{"v", i}}; // half known, half new (negative)
        }
        Json expected = object;
        for (const auto& [name, value] : from.items())
            expected[name] = value;
        Json copied = object;
        assignMembers(copied, from);
        // Comparing the serialised texts makes member order count as well as the values.
        EXPECT_EQ(serialise(copied), serialise(expected));
    }
}

TEST(JsonDigest, OneSerialisationKeepsOrderAndNumberKinds) {
    // Decoded and serialised again, a compact text comes back byte for byte:
    // member order kept, integers and reals apart, UTF-8 unescaped.
    const std::string text = R"({"z":1,"a":1.0,"m":-3,"r":0.1,"big":18446744073709551615,"t":"Nguyễn \"A\"\n","e":[]})";
    const Json value = parseJson(QByteArrayView(text.data(), qsizetype(text.size())));
    EXPECT_EQ(serialise(value), text);
    EXPECT_TRUE(value.at("z").is_number_integer());
    EXPECT_TRUE(value.at("a").is_number_float());
    // The digest covers the text, so 1 and 1.0 differ, and so do the same members in another
    // order. Both machines must therefore serialise a row alike to get equal digests.
    EXPECT_NE(jsonDigest(Json::parse(R"([1])")), jsonDigest(Json::parse(R"([1.0])")));
    EXPECT_NE(jsonDigest(Json::parse(R"({"a":1,"b":2})")), jsonDigest(Json::parse(R"({"b":2,"a":1})")));

    // The digest is SHA-256 of exactly those bytes, checked by an independent tool.
    QProcess sha;
    sha.start(QStringLiteral("sha256sum"), {});
    sha.write(QByteArray::fromStdString(text));
    // Closing the input gives sha256sum its end of file; without it the tool would keep waiting
    // and the assertion below would fail on the timeout.
    sha.closeWriteChannel();
    ASSERT_TRUE(sha.waitForFinished());
    // The tool prints 64 hex digits followed by a file name mark, so the rest of the line is cut
    // off.
    EXPECT_EQ(jsonDigest(value), QString::fromLatin1(sha.readAllStandardOutput().left(64)));
    EXPECT_EQ(jsonDigest(value).size(), 64);
}
