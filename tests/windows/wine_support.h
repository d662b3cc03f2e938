#pragma once
// Running Windows programs under Wine from the tests and benchmarks: the
// environment of a prefix of the test's own, and the end of its processes.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace dx::test {

// The Linux environment without our own and Wine's settings, with a prefix,
// Wine's messages off, no Mono or Gecko installers, a UTF-8 locale (Wine reads
// the Linux command line in its character set) and the X display (none when
// empty). dllOverrides is added to WINEDLLOVERRIDES.
inline QProcessEnvironment wineEnvironment(const QString& prefix, const QString& display,
                                           const QString& dllOverrides = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys())
        if (name.startsWith(QLatin1String("DORVANEX_")) || name.startsWith(QLatin1String("WINE")))
            env.remove(name);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("WINEPREFIX"), prefix);
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    env.insert(QStringLiteral("WINEDLLOVERRIDES"),
               QStringLiteral("mscoree,mshtml=") +
                   (dllOverrides.isEmpty() ? QString() : QLatin1Char(';') + dllOverrides));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    if (display.isEmpty())
        env.remove(QStringLiteral("DISPLAY"));
    else
        env.insert(QStringLiteral("DISPLAY"), display);
    return env;
}

// Ends a process that outlived its time, by its own id.
inline void stop(QProcess& process) {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Waits until the prefix's wineserver has ended (-k: ends it first), so that
// the next program starts a new one.
inline void waitForWineServer(const QString& wineserver, const QString& prefix, bool kill = false) {
    QProcess server;
    server.setProcessEnvironment(wineEnvironment(prefix, {}));
    server.start(wineserver, {kill ? QStringLiteral("-k") : QStringLiteral("-w")});
    if (!server.waitForFinished(30000))
        stop(server);
}

} // namespace dx::test
