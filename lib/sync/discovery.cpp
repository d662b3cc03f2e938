/*
 * Holds both ends of one UDP exchange. The prober makes a probe from the current time, works out
 * the one answer it will accept, broadcasts, and compares what arrives until the deadline. The
 * responder drains its socket on each readyRead, lets answerFor decide, and sends the digest back
 * to the sender. Both ends compute the answer with discoveryAnswer, so a change to it must reach
 * phone and computer together.
 */
#include "sync/discovery.h"

#include "sync/link_record.h"
#include "sync/sync_json.h"

#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QRegularExpression>

#include <chrono>

namespace dx::sync {

QByteArray probeText(qint64 microsecondsSinceEpoch) {
    const QString nonce = jsonDigest(Json::array({microsecondsSinceEpoch})).left(32);
    return "DX1:" + nonce.toLatin1();
}

QByteArray discoveryAnswer(const QByteArray& probe, const QString& fingerprint) {
    return jsonDigest(Json::array({probe.toStdString(), fingerprint.toStdString()})).toLatin1();
}

bool isProbe(const QByteArray& datagram) {
    if (datagram.size() != kProbeLength)
        return false;
    // Bytes above 127 become replacement characters and so never match.
    QString text;
    for (const char c : datagram)
        text.append(static_cast<unsigned char>(c) < 128 ? QChar(c) : QChar(QChar::ReplacementCharacter));
    // The $ would also match before a final newline, but 36 bytes ending in one leave room for
    // only 31 digits, so the size check above rules that out.
    static const QRegularExpression pattern(QStringLiteral("^DX1:[a-f0-9]{32}$"));
    return pattern.match(text).hasMatch();
}

DiscoveryResponder::DiscoveryResponder(QString fingerprint, Clock clock, QObject* parent)
    : QObject(parent), fingerprint_(std::move(fingerprint)), clock_(std::move(clock)) {}

bool DiscoveryResponder::bind() {
    auto* socket = new QUdpSocket(this);
    if (!socket->bind(QHostAddress::AnyIPv4, kDiscoveryPort)) {
        delete socket;
        return false;
    }
    // Set only after the bind succeeded, because isBound reads nothing but this pointer.
    socket_ = socket;
    connect(socket, &QUdpSocket::readyRead, this, &DiscoveryResponder::readDatagrams);
    connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A refused answer (ICMP from a phone that left) is a sending failure, not the socket's.
        if (error != QAbstractSocket::ConnectionRefusedError && error != QAbstractSocket::DatagramTooLargeError)
            close();
    });
    return true;
}

void DiscoveryResponder::close() {
    if (QUdpSocket* socket = socket_.data()) {
        // The pointer is cleared and the signals are cut before closing, so nothing raised by the
        // close comes back here. The deletion is deferred because close can run inside the
        // socket's own errorOccurred signal.
        socket_ = nullptr;
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }
}

bool DiscoveryResponder::isBound() const { return socket_ != nullptr; }

std::optional<QByteArray> DiscoveryResponder::answerFor(const QByteArray& datagram, const QString& sender,
                                                        const QDateTime& now) {
    if (!isPrivateIPv4(sender) || datagram.size() != kProbeLength)
        return std::nullopt;
    // Tested before the pattern and the digest, so a burst costs little. Only an answered probe
    // moves the time: after an answer at 0 ms, a probe at 60 ms is ignored and one at 100 ms is
    // answered.
    if (lastAnswered_ && lastAnswered_->msecsTo(now) < kProbeSpacingMs)
        return std::nullopt;
    if (!isProbe(datagram))
        return std::nullopt;
    lastAnswered_ = now;
    return discoveryAnswer(datagram, fingerprint_);
}

void DiscoveryResponder::readDatagrams() {
    // The pointer is tested again on each round because an error during a read or write can call
    // close and clear it.
    while (socket_ && socket_->hasPendingDatagrams()) {
        // One byte more than a probe, so a longer datagram arrives as 37 bytes and fails the size
        // check instead of being cut to a valid-looking 36.
        const QNetworkDatagram datagram = socket_->receiveDatagram(kProbeLength + 1);
        if (!datagram.isValid())
            return;
        const auto answer = answerFor(datagram.data(), datagram.senderAddress().toString(), clock_());
        if (answer)
            socket_->writeDatagram(*answer, datagram.senderAddress(), quint16(datagram.senderPort()));
    }
}

QCoro::Task<std::optional<QString>> discover(QString fingerprint) {
    const qint64 micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const QByteArray probe = probeText(micros);
    const QByteArray expected = discoveryAnswer(probe, fingerprint);

    QUdpSocket socket;
    if (!socket.bind(QHostAddress::AnyIPv4, 0))
        co_return std::nullopt;
    bool failed = false;
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &socket, [&failed] { failed = true; });
    if (socket.writeDatagram(probe, QHostAddress::Broadcast, kDiscoveryPort) != probe.size())
        co_return std::nullopt;

    // One deadline covers the whole wait, so stray datagrams cannot prolong it: if one arrives
    // after 1500 ms, the next wait lasts at most 500 ms.
    const QDeadlineTimer deadline(kProbeWaitMs);
    while (!failed) {
        // Everything queued is read before waiting again, since readyRead announces new arrivals,
        // not datagrams left unread. One that fails a test is dropped and the search goes on.
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket.receiveDatagram(kAnswerLength + 1);
            const QString sender = datagram.senderAddress().toString();
            if (datagram.senderPort() == kDiscoveryPort && isPrivateIPv4(sender) &&
                datagram.data().size() == kAnswerLength && datagram.data() == expected)
                co_return sender;
        }
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            break;
        auto arrival = qCoro(&socket, &QUdpSocket::readyRead, std::chrono::milliseconds(left));
        co_await arrival;
    }
    co_return std::nullopt;
}

} // namespace dx::sync
