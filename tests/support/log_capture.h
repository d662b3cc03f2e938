#pragma once
// For tests: collects every message logged while it lives, as
// "category level: text" (level: debug, info, warning, critical), and puts the
// earlier message handler back when it goes. Thread-safe.
#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace dx::test {

class LogCapture {
public:
    LogCapture() {
        instance() = this;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        instance() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const {
        QMutexLocker lock(&mutex_);
        return lines_;
    }
    // The lines that contain every one of the parts.
    QStringList linesWith(const QStringList& parts) const {
        QStringList found;
        for (const QString& line : lines()) {
            bool all = true;
            for (const QString& part : parts)
                all = all && line.contains(part);
            if (all)
                found.append(line);
        }
        return found;
    }
    QString all() const { return lines().join(QLatin1Char('\n')); }

private:
    static LogCapture*& instance() {
        static LogCapture* current = nullptr;
        return current;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        static const char* const levels[] = {"debug", "warning", "critical", "fatal", "info"};
        LogCapture* self = instance();
        if (!self)
            return;
        QMutexLocker lock(&self->mutex_);
        self->lines_.append(QString::fromUtf8(context.category ? context.category : "default") + QLatin1Char(' ') +
                            QLatin1String(levels[int(type) < 5 ? int(type) : 0]) + QLatin1String(": ") + text);
    }

    mutable QMutex mutex_;
    QStringList lines_;
    QtMessageHandler previous_ = nullptr;
};

} // namespace dx::test
