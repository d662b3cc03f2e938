#pragma once
// The phone's program of the namespace tests (lan_phone), run in the phone's
// namespace that lan_netns_test passes; the computer's side runs here.
#include "test_support.h"

#include <QProcess>
#include <QStringList>

namespace dx::test {

inline const QString kComputer = QStringLiteral("192.168.77.1");

// The phone's program in the phone's namespace; ended by its PID.
class Phone {
public:
    explicit Phone(const QStringList& args) {
        process_.setProgram(QStringLiteral("ip"));
        process_.setArguments(QStringList{"netns", "exec", qEnvironmentVariable("DX_PHONE_NS"),
                                          qEnvironmentVariable("DX_LAN_PHONE")} +
                              args);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, &process_,
                         [this] { output_ += QString::fromUtf8(process_.readAllStandardOutput()); });
        process_.start();
    }
    ~Phone() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
    // The line starting with prefix, waiting for it at most timeoutMs.
    QString line(const QString& prefix, int timeoutMs = 15000) {
        waitUntil([&] { return !find(prefix).isNull() || process_.state() == QProcess::NotRunning; },
                        timeoutMs);
        settle(50);
        return find(prefix);
    }
    bool finish(int timeoutMs = 20000) {
        return waitUntil([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
    }
    const QString& output() const { return output_; }

private:
    QString find(const QString& prefix) const {
        for (const QString& l : output_.split(u'\n')) {
            if (l.startsWith(prefix))
                return l;
        }
        return {};
    }
    QProcess process_;
    QString output_;
};

inline bool inNamespaces() { return qEnvironmentVariable("DX_IN_NETNS") == QStringLiteral("1"); }

} // namespace dx::test
