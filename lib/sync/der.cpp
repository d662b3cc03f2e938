/*
 * Writers build DER from the inside out: each returns one finished encoding, which the caller
 * passes on as content of the next, and tlv puts tag and length in front. Reading goes the other
 * way, one level at a time: elements splits a content into its direct elements, and passing a
 * constructed element's content back in descends a level. No state is kept between calls.
 */
#include "sync/der.h"

#include <QDateTime>

#include <stdexcept>

namespace dx::sync::der {

namespace {

QByteArray lengthOf(qsizetype size) {
    // Below 128 the size is its own single byte. From 128 on, a byte with the top bit set counts
    // the size bytes, which follow big-endian: 300 gives 82 01 2c.
    if (size < 0x80)
        return QByteArray(1, char(size));
    QByteArray bytes;
    for (auto n = quint64(size); n; n >>= 8)
        bytes.prepend(char(n & 0xff));
    bytes.prepend(char(0x80 | bytes.size()));
    return bytes;
}

QByteArray joined(std::initializer_list<QByteArray> items) {
    QByteArray content;
    for (const auto& item : items)
        content += item;
    return content;
}

void appendBase128(QByteArray& out, quint64 value) {
    // Each byte carries seven bits, with the top bit set on all but the last: 840 is 6 * 128 + 72
    // and gives 86 48.
    QByteArray bytes(1, char(value & 0x7f));
    while (value >>= 7)
        bytes.prepend(char(0x80 | (value & 0x7f)));
    out += bytes;
}

} // namespace

QByteArray tlv(quint8 tag, const QByteArray& content) { return char(tag) + lengthOf(content.size()) + content; }
QByteArray sequence(std::initializer_list<QByteArray> items) { return tlv(0x30, joined(items)); }
QByteArray set(std::initializer_list<QByteArray> items) { return tlv(0x31, joined(items)); }

QByteArray integer(const QByteArray& magnitude) {
    qsizetype start = 0;
    while (start + 1 < magnitude.size() && magnitude.at(start) == 0)
        ++start;
    QByteArray content = magnitude.mid(start);
    if (content.isEmpty())
        content = QByteArray(1, '\0');
    // The top bit of the first byte is the sign, so 80 is written as 00 80 to stay positive.
    if (quint8(content.at(0)) & 0x80)
        content.prepend('\0');
    return tlv(0x02, content);
}

QByteArray smallInteger(quint8 value) { return integer(QByteArray(1, char(value))); }
QByteArray null() { return QByteArray("\x05\x00", 2); }

QByteArray objectIdentifier(const char* dotted) {
    const QList<QByteArray> parts = QByteArray(dotted).split('.');
    QByteArray content;
    // The first two numbers share one value: 1.2 gives 1 * 40 + 2 = 42. The text therefore needs
    // at least two parts.
    appendBase128(content, parts.at(0).toULongLong() * 40 + parts.at(1).toULongLong());
    for (qsizetype i = 2; i < parts.size(); ++i)
        appendBase128(content, parts.at(i).toULongLong());
    return tlv(0x06, content);
}

QByteArray printableString(const QByteArray& text) { return tlv(0x13, text); }
QByteArray octetString(const QByteArray& bytes) { return tlv(0x04, bytes); }
QByteArray bitString(const QByteArray& bytes) { return tlv(0x03, '\0' + bytes); }

QByteArray utcTime(qint64 unixSeconds) {
    const QDateTime time = QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC);
    if (time.date().year() < 1950 || time.date().year() > 2049)
        throw std::runtime_error("UTCTime holds the years 1950 to 2049 only");
    return tlv(0x17, time.toString(QStringLiteral("yyMMddHHmmss'Z'")).toLatin1());
}

QByteArray explicitTag(int n, const QByteArray& content) { return tlv(quint8(0xa0 | n), content); }

QList<Element> elements(const QByteArray& content) {
    QList<Element> result;
    qsizetype at = 0;
    while (at < content.size()) {
        const qsizetype start = at;
        if (content.size() - at < 2)
            throw std::runtime_error("DER: truncated element");
        const auto tag = quint8(content.at(at++));
        qsizetype length = quint8(content.at(at++));
        if (length & 0x80) {
            const int count = int(length & 0x7f);
            // A count of 0 would mean the indefinite length, which DER forbids. The check comes
            // before the loop so that it cannot read past the content.
            if (count == 0 || count > 4 || content.size() - at < count)
                throw std::runtime_error("DER: bad length");
            length = 0;
            for (int i = 0; i < count; ++i)
                length = (length << 8) | quint8(content.at(at++));
        }
        if (length > content.size() - at)
            throw std::runtime_error("DER: truncated content");
        result.append({tag, content.mid(at, length), content.mid(start, at + length - start)});
        at += length;
    }
    return result;
}

} // namespace dx::sync::der
