#pragma once
// For the tests run inside the computer's network namespace: a program of the
// phone's side (lan_phone, phone_task) run in the phone's namespace, its
// output read line by line.
#include "test_support.h"

#include <QProcess>

namespace dx::test {

// The computer's address inside its namespace.
inline const QString kComputer = QStringLiteral("192.168.77.1");

// The phone's program in the phone's namespace; ended by its PID.
class Phone {
public:
    // program: the environment variable that names the program to run.
    explicit Phone(const QStringList& args, const char* program = "DX_LAN_PHONE") {
        process_.setProgram(QStringLiteral("ip"));
        process_.setArguments(
            QStringList{"netns", "exec", qEnvironmentVariable("DX_PHONE_NS"), qEnvironmentVariable(program)} + args);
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
        waitUntil([&] { return !find(prefix).isNull() || process_.state() == QProcess::NotRunning; }, timeoutMs);
        settle(50);
        return find(prefix);
    }
    bool finish(int timeoutMs = 20000) {
        return waitUntil([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
    }
    // Sends SIGTERM to the program (by its PID: ip netns exec became it).
    void terminate() { process_.terminate(); }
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

// Whether this program runs inside the namespaces lan_netns_test made.
inline bool inNamespaces() { return qEnvironmentVariable("DX_IN_NETNS") == QStringLiteral("1"); }

} // namespace dx::test
