#pragma once
// A small DER writer and reader: just the ASN.1 types the LAN certificate
// and its request use, written exactly (OpenSSL's X.509 code would drop the
// NULL parameter of the certificate's signature algorithm).
#include <QByteArray>
#include <QList>

#include <initializer_list>

namespace dx::sync::der {

QByteArray tlv(quint8 tag, const QByteArray& content);
QByteArray sequence(std::initializer_list<QByteArray> items);
QByteArray set(std::initializer_list<QByteArray> items);
// A non-negative integer from its big-endian magnitude.
QByteArray integer(const QByteArray& magnitude);
QByteArray smallInteger(quint8 value);
QByteArray null();
// Dotted text, such as "1.2.840.10045.4.3.2".
QByteArray objectIdentifier(const char* dotted);
QByteArray printableString(const QByteArray& text);
QByteArray octetString(const QByteArray& bytes);
// Whole bytes: no unused bits.
QByteArray bitString(const QByteArray& bytes);
QByteArray utcTime(qint64 unixSeconds);
// [n] explicit, constructed.
QByteArray explicitTag(int n, const QByteArray& content);

// One element read from DER: tag, content, and the whole encoding.
struct Element {
    quint8 tag = 0;
    QByteArray content;
    QByteArray encoded;
};
// The elements of a constructed content, in order. Throws std::runtime_error
// on malformed input.
QList<Element> elements(const QByteArray& content);

} // namespace dx::sync::der
