#pragma once
// Discovery on the LAN: a phone whose stored address of the computer has gone
// stale broadcasts a probe, and the computer answers with a digest that only
// the holder of the paired certificate's fingerprint can predict.
//
// Probe (UDP, ASCII, 36 bytes): "DX1:" and 32 lowercase hexadecimal digits,
// a nonce from the current time. Answer (64 bytes): the JSON digest of
// [probe, fingerprint]. Both sockets live on the thread that made them.
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUdpSocket>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace dx::sync {

inline constexpr quint16 kDiscoveryPort = 47259;
inline constexpr qsizetype kProbeLength = 36;
inline constexpr qsizetype kAnswerLength = 64;
// The responder answers at most one probe in this many milliseconds.
inline constexpr qint64 kProbeSpacingMs = 100;
inline constexpr int kProbeWaitMs = 2000;

// "DX1:" and the first 32 digits of the JSON digest of [microseconds].
QByteArray probeText(qint64 microsecondsSinceEpoch);
// The JSON digest of [probe, fingerprint], 64 ASCII bytes.
QByteArray discoveryAnswer(const QByteArray& probe, const QString& fingerprint);
// Exactly 36 bytes reading as ^DX1:[a-f0-9]{32}$.
bool isProbe(const QByteArray& datagram);

// The computer's responder on UDP 47259, all IPv4 addresses. Answers probes
// from private addresses, at most one per 100 ms (the first always counts).
// A socket error closes it; sending failures are ignored.
class DiscoveryResponder : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    DiscoveryResponder(QString fingerprint, Clock clock, QObject* parent = nullptr);

    // False when the port cannot be bound (the endpoint then runs without discovery).
    bool bind();
    void close();
    bool isBound() const;

    // The answer for a datagram from sender at now, or none when it is ignored.
    // Records the time of an answered probe.
    std::optional<QByteArray> answerFor(const QByteArray& datagram, const QString& sender, const QDateTime& now);

private:
    void readDatagrams();

    QString fingerprint_;
    Clock clock_;
    QPointer<QUdpSocket> socket_;
    std::optional<QDateTime> lastAnswered_;
};

// The phone's prober: broadcasts one probe to 255.255.255.255:47259 and gives
// the private address of the first sender that answers from port 47259 with
// the expected 64 bytes within 2 s, or none. A socket error ends the wait.
QCoro::Task<std::optional<QString>> discover(QString fingerprint);

} // namespace dx::sync
