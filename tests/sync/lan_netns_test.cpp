// Makes two network namespaces joined by a veth pair (the computer on
// 192.168.77.1 (and .4), the phone on 192.168.77.2 and 100.64.0.7, its end of
// the pair named as a phone's Wi-Fi or mobile-data interface), runs one group
// of lan_netns_inner_tests inside the computer's namespace, and removes the
// namespaces afterwards. Nothing here sends anything: all traffic stays
// between the two namespaces. Skips where namespaces cannot be made.
#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Runs a command to its end (at most timeoutMs); its exit code, or -1.
int run(const QString& program, const QStringList& args, QString* output = nullptr, int timeoutMs = 10000,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(5000))
        return -1;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill(); // by its PID
        process.waitForFinished(2000);
        if (output)
            *output = QString::fromUtf8(process.readAll()) + QStringLiteral("\n(timed out)");
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

int ip(const QString& line) { return run(QStringLiteral("ip"), line.split(u' ')); }

struct Group {
    const char* filter;
    const char* phoneInterface; // the name of the phone's end of the veth pair
};

void PrintTo(const Group& group, std::ostream* out) {
    *out << group.filter << " (phone on " << group.phoneInterface << ")";
}

class LanInNamespaces : public ::testing::TestWithParam<Group> {
protected:
    void SetUp() override {
        const QString id = QString::number(QCoreApplication::applicationPid());
        computer_ = QStringLiteral("dxlc") + id;
        phone_ = QStringLiteral("dxlp") + id;
        const QString vc = QStringLiteral("dxvc") + id, vp = QString::fromLatin1(GetParam().phoneInterface);
        removeNamespaces();
        if (ip(QStringLiteral("netns add ") + computer_) != 0) {
            GTEST_SKIP() << "network namespaces cannot be made here (needs root and iproute2)";
        }
        made_ = true;
        const QStringList steps{
            "netns add " + phone_,
            "link add " + vc + " netns " + computer_ + " type veth peer name " + vp + " netns " + phone_,
            "-n " + computer_ + " link set lo up",
            "-n " + phone_ + " link set lo up",
            "-n " + computer_ + " addr add 192.168.77.1/24 dev " + vc,
            // Where the computer's address moves to in the link start's tests.
            "-n " + computer_ + " addr add 192.168.77.4/24 dev " + vc,
            "-n " + phone_ + " addr add 192.168.77.2/24 dev " + vp,
            "-n " + phone_ + " addr add 100.64.0.7/32 dev " + vp,
            "-n " + computer_ + " link set " + vc + " up",
            "-n " + phone_ + " link set " + vp + " up",
            // Broadcasts and the outside address need a route in each namespace.
            "-n " + computer_ + " route add default dev " + vc,
            "-n " + phone_ + " route add default dev " + vp,
        };
        for (const QString& step : steps) {
            if (ip(step) != 0) {
                GTEST_SKIP() << "could not set up the namespaces: ip " << step.toStdString();
            }
        }
    }
    void TearDown() override { removeNamespaces(); }

    void removeNamespaces() {
        // Deleting a namespace removes its end of the veth pair, and so both.
        ip(QStringLiteral("netns del ") + computer_);
        ip(QStringLiteral("netns del ") + phone_);
    }

    QString computer_, phone_;
    bool made_ = false;
};

} // namespace

TEST_P(LanInNamespaces, Passes) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DX_IN_NETNS"), QStringLiteral("1"));
    env.insert(QStringLiteral("DX_PHONE_NS"), phone_);
    env.insert(QStringLiteral("DX_LAN_PHONE"), QStringLiteral(DX_LAN_PHONE));
    env.insert(QStringLiteral("DX_PHONE_TASK"), QStringLiteral(DX_PHONE_TASK));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QString output;
    const int code = run(QStringLiteral("ip"),
                         {"netns", "exec", computer_, QStringLiteral(DX_LAN_INNER),
                          QStringLiteral("--gtest_filter=") + QString::fromLatin1(GetParam().filter)},
                         &output, 240000, env);
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ]"))) << output.toStdString();
    // A group whose filter matches nothing would pass with nothing run.
    EXPECT_FALSE(output.contains(QStringLiteral("[  PASSED  ] 0 tests"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("[  SKIPPED ]"))) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Groups, LanInNamespaces,
                         ::testing::Values(Group{"Endpoint.*", "wlan0"}, Group{"Discovery.*", "wlan0"},
                                           Group{"PhoneConnect.*", "wlan0"}, Group{"StartForSync.*", "wlan0"},
                                           Group{"BackgroundSync.*", "wlan0"}, Group{"JoinTicket.*", "wlan0"},
                                           Group{"Pairing.*", "wlan0"}, Group{"SessionWaits.*", "wlan0"},
                                           Group{"PoliteClose.*", "wlan0"}, Group{"NoWifi.*", "rmnet0"}),
                         [](const auto& info) {
                             const std::string filter(info.param.filter);
                             return filter.substr(0, filter.find('.'));
                         });
