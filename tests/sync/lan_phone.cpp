// The phone's side of the LAN tests, run by them inside the phone's network
// namespace (ip netns exec). One mode per run; results go to stdout as lines.
//
//   connect ADDRESS PIN      Connect, send "sync", print "reply <op>" or "failed <text>"
//   fallback STORED PIN      Connect with fallback from a stored address, likewise
//   linger ADDRESS PIN       as connect, then wait for the computer's next message
//                            and print "ended <text>" when the wait fails
//   discover PIN             print "found <address>" or "none"
//   hold COUNT [FROM]        open COUNT plain TCP connections to the computer (from
//                            address FROM), print "open ..." after 0.5 s and
//                            "later ..." 7.5 s after the first (1 = still open)
//   probes PIN MS:KIND ...   send probes (valid, upper, long) at those offsets to the
//                            computer, print "answered ..." (answers per probe)
//   silent ADDRESS PIN       connect and send nothing; then as "session" after "reply"
//   session ADDRESS PIN PAIR TOKEN
//                            connect, send the paired phone's "sync", print
//                            "reply <op>"; then wait at most 15 s for the
//                            computer's next message: print "message <op>", or
//                            "ended <text>" and "after <ms since the wait began>"
//   join PAYLOAD PROJECTS    pair from a QR code's text: connect with its pin, send
//                            "join" with a new pair and token and PROJECTS sites,
//                            print "pair <pair> <token>" and "code <six digits>",
//                            then "reply <op>" or "failed <text>"
//   polite ADDRESS PAIR TOKEN
//                            connect with OpenSSL itself, send the paired phone's
//                            "sync", print "reply <op>"; then send a TLS
//                            close_notify, keep the TCP connection open and wait
//                            at most 10 s for the computer to answer or close:
//                            print "closed" or "still open"
#include "sync/discovery.h"
#include "sync/lan_endpoint.h"
#include "sync/pairing.h"
#include "sync/phone_connect.h"
#include "sync/sync_frame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace dx;
using namespace dx::sync;

namespace {

const QString kComputer = QStringLiteral("192.168.77.1");

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QCoro::Task<void> sleep(int ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

QCoro::Task<void> useConnection(QCoro::Task<std::unique_ptr<SyncConnection>>& connecting, bool linger = false) {
    try {
        std::unique_ptr<SyncConnection> connection = co_await connecting;
        connection->send(Json{{"op", "sync"}});
        auto next = connection->nextMessage(5);
        const Json reply = co_await next;
        say(QStringLiteral("reply ") + QString::fromStdString(reply.value("op", std::string())));
        if (linger) {
            try {
                auto more = connection->nextMessage(15);
                co_await more;
                say(QStringLiteral("message"));
            } catch (...) {
                say(QStringLiteral("ended ") + describeFailure(std::current_exception()));
            }
        }
        auto closing = connection->close();
        co_await closing;
    } catch (...) {
        say(QStringLiteral("failed ") + describeFailure(std::current_exception()));
    }
}

QCoro::Task<void> awaitNext(SyncConnection& connection) {
    QElapsedTimer clock;
    clock.start();
    try {
        auto next = connection.nextMessage(15);
        const Json message = co_await next;
        say(QStringLiteral("message ") + QString::fromStdString(message.value("op", std::string())));
    } catch (...) {
        say(QStringLiteral("ended ") + describeFailure(std::current_exception()));
        say(QStringLiteral("after ") + QString::number(clock.elapsed()));
    }
}

QCoro::Task<void> session(QString address, QString pin, std::optional<Json> opening) {
    try {
        auto connecting = connectToComputer(address, pin);
        std::unique_ptr<SyncConnection> connection = co_await connecting;
        if (opening) {
            connection->send(*opening);
            auto answer = connection->nextMessage(5);
            const Json reply = co_await answer;
            say(QStringLiteral("reply ") + QString::fromStdString(reply.value("op", std::string())));
            connection->setReady();
        }
        auto waiting = awaitNext(*connection);
        co_await waiting;
        auto closing = connection->close();
        co_await closing;
    } catch (...) {
        say(QStringLiteral("failed ") + describeFailure(std::current_exception()));
    }
}

QString states(const std::vector<std::unique_ptr<QTcpSocket>>& sockets) {
    QStringList bits;
    for (const auto& socket : sockets)
        bits << (socket->state() == QAbstractSocket::ConnectedState ? QStringLiteral("1") : QStringLiteral("0"));
    return bits.join(u' ');
}

QCoro::Task<void> hold(int count, QString from) {
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        if (!from.isEmpty())
            socket->bind(QHostAddress(from));
        socket->connectToHost(kComputer, kSyncPort);
        auto connected = qCoro(socket.get(), &QAbstractSocket::connected, std::chrono::milliseconds(2000));
        co_await connected;
        sockets.push_back(std::move(socket));
        auto pause = sleep(100);
        co_await pause;
    }
    auto settle = sleep(500);
    co_await settle;
    say(QStringLiteral("open ") + states(sockets));
    auto wait = sleep(int(std::max<qint64>(0, 7500 - clock.elapsed())));
    co_await wait;
    say(QStringLiteral("later ") + states(sockets));
}

QCoro::Task<void> probes(QString pin, QStringList plan) {
    QUdpSocket socket;
    socket.bind(QHostAddress::AnyIPv4, 0);
    std::vector<QByteArray> sent;
    std::vector<int> answered;
    auto collect = [&] {
        while (socket.hasPendingDatagrams()) {
            const QByteArray data = socket.receiveDatagram().data();
            for (size_t i = 0; i < sent.size(); ++i) {
                if (data == discoveryAnswer(sent[i], pin))
                    ++answered[i];
            }
        }
    };
    QObject::connect(&socket, &QUdpSocket::readyRead, &socket, collect);
    QElapsedTimer clock;
    clock.start();
    qint64 micros = QDateTime::currentMSecsSinceEpoch() * 1000;
    for (const QString& step : plan) {
        const qint64 at = step.section(u':', 0, 0).toLongLong();
        const QString kind = step.section(u':', 1);
        auto pause = sleep(int(std::max<qint64>(0, at - clock.elapsed())));
        co_await pause;
        QByteArray probe = probeText(++micros);
        QByteArray datagram = probe;
        if (kind == QStringLiteral("upper"))
            datagram = probe.left(4) + probe.mid(4).toUpper();
        else if (kind == QStringLiteral("long"))
            datagram = probe + '\n';
        sent.push_back(datagram);
        answered.push_back(0);
        socket.writeDatagram(datagram, QHostAddress(kComputer), kDiscoveryPort);
    }
    auto linger = sleep(1000);
    co_await linger;
    collect();
    QStringList counts;
    for (const int n : answered)
        counts << QString::number(n);
    say(QStringLiteral("answered ") + counts.join(u' '));
}

QCoro::Task<void> join(QString payload, qint64 projects) {
    try {
        const QStringList parts = payload.split(u'|');
        if (parts.size() != 4 || parts[0] != QStringLiteral("DX1"))
            throw std::runtime_error("not a pairing payload");
        LinkRecord record;
        record.address = parts[1];
        record.pin = parts[2];
        record.pair = newRandomToken();
        record.token = newRandomToken();
        auto connecting = connectToComputer(record.address, record.pin);
        std::unique_ptr<SyncConnection> connection = co_await connecting;
        say(QStringLiteral("pair ") + record.pair + u' ' + record.token);
        say(QStringLiteral("code ") + confirmationCode(record));
        connection->send(Json{{"op", "join"},
                              {"v", kProtocolVersion},
                              {"caps", capabilities()},
                              {"ticket", parts[3].toStdString()},
                              {"pair", record.pair.toStdString()},
                              {"token", record.token.toStdString()},
                              {"projects", projects}});
        auto next = connection->nextMessage(18);
        const Json reply = co_await next;
        say(QStringLiteral("reply ") + QString::fromStdString(reply.value("op", std::string())));
        auto closing = connection->close();
        co_await closing;
    } catch (...) {
        say(QStringLiteral("failed ") + describeFailure(std::current_exception()));
    }
}

// A phone that ends its session the polite way: close_notify first, then it
// waits for the computer before it would close the TCP connection itself.
void politeClose(const QString& address, const QString& pair, const QString& token) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kSyncPort);
    ::inet_pton(AF_INET, address.toLatin1().constData(), &to.sin_addr);
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL* ssl = SSL_new(context);
    const auto finish = [&](const QString& line) {
        say(line);
        SSL_free(ssl);
        SSL_CTX_free(context);
        ::close(fd);
    };
    timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
        return finish(QStringLiteral("failed connect"));
    SSL_set_fd(ssl, fd);
    if (SSL_connect(ssl) != 1)
        return finish(QStringLiteral("failed handshake"));

    const QByteArray payload = encodeMessage(Json{{"v", kProtocolVersion},
                                                  {"caps", capabilities()},
                                                  {"op", "sync"},
                                                  {"pair", pair.toStdString()},
                                                  {"token", token.toStdString()}},
                                             false, frameCap(false));
    const QByteArray frame = frameHeader(payload.size(), frameCap(false)) + payload;
    if (SSL_write(ssl, frame.constData(), int(frame.size())) != int(frame.size()))
        return finish(QStringLiteral("failed write"));
    FrameReader reader;
    while (!reader.hasPayload()) {
        char byte;
        if (SSL_read(ssl, &byte, 1) != 1)
            return finish(QStringLiteral("failed read"));
        reader.feed(&byte, 1, frameCap(false));
    }
    const Json reply = decodePayload(reader.takePayload(), false, frameCap(false));
    say(QStringLiteral("reply ") + QString::fromStdString(reply.value("op", std::string())));

    SSL_shutdown(ssl); // close_notify out; the TCP connection stays open
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, int(10000 - clock.elapsed())) <= 0)
            break;
        char buffer[4096];
        const int n = SSL_read(ssl, buffer, sizeof buffer);
        if (n > 0)
            continue; // a message sent before the computer saw the close
        const int error = SSL_get_error(ssl, n);
        if (error == SSL_ERROR_ZERO_RETURN || error == SSL_ERROR_SSL || (error == SSL_ERROR_SYSCALL && errno != EAGAIN))
            return finish(QStringLiteral("closed"));
        if (error != SSL_ERROR_WANT_READ)
            break;
    }
    finish(QStringLiteral("still open"));
}

QCoro::Task<void> runMode(QStringList args) {
    const QString mode = args.value(0);
    if (mode == QStringLiteral("connect")) {
        auto connecting = connectToComputer(args.value(1), args.value(2));
        auto using_ = useConnection(connecting);
        co_await using_;
    } else if (mode == QStringLiteral("linger")) {
        auto connecting = connectToComputer(args.value(1), args.value(2));
        auto using_ = useConnection(connecting, true);
        co_await using_;
    } else if (mode == QStringLiteral("silent")) {
        auto waiting = session(args.value(1), args.value(2), std::nullopt);
        co_await waiting;
    } else if (mode == QStringLiteral("session")) {
        auto waiting = session(args.value(1), args.value(2),
                               Json{{"v", kProtocolVersion},
                                    {"caps", capabilities()},
                                    {"op", "sync"},
                                    {"pair", args.value(3).toStdString()},
                                    {"token", args.value(4).toStdString()}});
        co_await waiting;
    } else if (mode == QStringLiteral("fallback")) {
        LinkRecord link;
        link.address = args.value(1);
        link.pin = args.value(2);
        auto connecting = connectWithFallback(link, [] { return false; });
        auto using_ = useConnection(connecting);
        co_await using_;
    } else if (mode == QStringLiteral("discover")) {
        auto probing = discover(args.value(1));
        const auto found = co_await probing;
        say(found ? QStringLiteral("found ") + *found : QStringLiteral("none"));
    } else if (mode == QStringLiteral("hold")) {
        auto holding = hold(args.value(1).toInt(), args.value(2));
        co_await holding;
    } else if (mode == QStringLiteral("join")) {
        auto joining = join(args.value(1), args.value(2).toLongLong());
        co_await joining;
    } else if (mode == QStringLiteral("polite")) {
        politeClose(args.value(1), args.value(2), args.value(3));
    } else if (mode == QStringLiteral("probes")) {
        auto probing = probes(args.value(1), args.mid(2));
        co_await probing;
    } else {
        say(QStringLiteral("unknown mode"));
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Every run is bounded, whatever the network does.
    QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(3); });
    QTimer::singleShot(0, &app, [args] {
        [](QStringList args) -> QCoro::Task<void> {
            auto running = runMode(args);
            co_await running;
            QCoreApplication::exit(0);
        }(args);
    });
    return app.exec();
}
