#include "platform/log_file.h"

#include <QDateTime>
#include <QDir>

#include <memory>

namespace dx::platform {

namespace {

const char* levelName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    }
    return "message";
}

QString rotatedPath(const QString& path, int n) { return path + QLatin1Char('.') + QString::number(n); }

} // namespace

LogFile::LogFile(const QString& folder, qint64 maxBytes, int keptFiles)
    : path_(QDir(folder).filePath(QStringLiteral("dorvanex.log"))), maxBytes_(maxBytes), keptFiles_(keptFiles) {
    QDir().mkpath(folder);
    file_.setFileName(path_);
    file_.open(QIODevice::WriteOnly | QIODevice::Append);
}

bool LogFile::isOpen() const {
    std::lock_guard lock(mutex_);
    return file_.isOpen();
}

QByteArray LogFile::lineFor(const QDateTime& time, QtMsgType type, const char* category, const QString& text) {
    QString body = text;
    body.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    body.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    body.replace(QLatin1Char('\r'), QLatin1String("\\n"));
    QByteArray line = time.toString(Qt::ISODateWithMs).toUtf8();
    line += ' ';
    line += (category && *category) ? category : "default";
    line += ' ';
    line += levelName(type);
    line += ": ";
    line += body.toUtf8();
    line += '\n';
    return line;
}

void LogFile::write(QtMsgType type, const char* category, const QString& text) {
    const QByteArray line = lineFor(QDateTime::currentDateTime(), type, category, text);
    std::lock_guard lock(mutex_);
    if (!file_.isOpen())
        return;
    if (file_.size() > 0 && file_.size() + line.size() > maxBytes_)
        rotate();
    if (!file_.isOpen())
        return;
    file_.write(line);
    file_.flush();
}

void LogFile::rotate() {
    file_.close();
    if (keptFiles_ <= 0) {
        QFile::remove(path_);
    } else {
        QFile::remove(rotatedPath(path_, keptFiles_));
        for (int n = keptFiles_ - 1; n >= 1; --n)
            QFile::rename(rotatedPath(path_, n), rotatedPath(path_, n + 1));
        if (!QFile::rename(path_, rotatedPath(path_, 1)))
            QFile::remove(path_);
    }
    file_.open(QIODevice::WriteOnly | QIODevice::Append);
}

// ---- The message handler ---------------------------------------------------

namespace {

std::mutex installMutex;
// Set while installed; read by the handler on any thread. The file stays
// alive as long as a handler call may still use it.
std::shared_ptr<LogFile> installedFile;
QtMessageHandler previousHandler = nullptr;

std::shared_ptr<LogFile> currentFile() {
    std::lock_guard lock(installMutex);
    return installedFile;
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (auto file = currentFile())
        file->write(type, context.category, text);
    QtMessageHandler previous;
    {
        std::lock_guard lock(installMutex);
        previous = previousHandler;
    }
    if (previous)
        previous(type, context, text);
}

} // namespace

QString installLogFile(const QString& folder, qint64 maxBytes, int keptFiles) {
    auto file = std::make_shared<LogFile>(folder, maxBytes, keptFiles);
    if (!file->isOpen())
        return {};
    bool first = false;
    {
        std::lock_guard lock(installMutex);
        first = !installedFile;
        installedFile = file;
    }
    if (first) {
        QtMessageHandler previous = qInstallMessageHandler(handleMessage);
        std::lock_guard lock(installMutex);
        previousHandler = previous;
    }
    return file->filePath();
}

void uninstallLogFile() {
    QtMessageHandler previous;
    {
        std::lock_guard lock(installMutex);
        if (!installedFile)
            return;
        previous = previousHandler;
    }
    qInstallMessageHandler(previous);
    std::lock_guard lock(installMutex);
    installedFile.reset();
    previousHandler = nullptr;
}

} // namespace dx::platform
