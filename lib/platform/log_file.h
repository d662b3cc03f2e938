#pragma once
// The log file that the user can send when something went wrong: every
// message of the program (qDebug … qCritical, under its category), one line
// each, "2027-01-03T10:16:38.123 dorvanex.db warning: text", in dorvanex.log
// of the data folder. At its size limit the file becomes dorvanex.log.1 (the
// older ones move up to .2, .3, the oldest goes) and a new one begins.
// Writing is thread-safe: any thread may log.
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <mutex>

namespace dx::platform {

class LogFile {
public:
    static constexpr qint64 kDefaultMaxBytes = 1 << 20;
    static constexpr int kDefaultKeptFiles = 3;

    // Writes into folder/dorvanex.log (the folder is created). keptFiles is
    // the number of older files kept beside it.
    explicit LogFile(const QString& folder, qint64 maxBytes = kDefaultMaxBytes, int keptFiles = kDefaultKeptFiles);

    QString filePath() const { return path_; }
    // Whether the file could be opened for writing.
    bool isOpen() const;

    void write(QtMsgType type, const char* category, const QString& text);

    // One message as a line of the file, with its line break; a message of
    // several lines stays on one ("\n" written as "\\n").
    static QByteArray lineFor(const QDateTime& time, QtMsgType type, const char* category, const QString& text);

private:
    void rotate();

    QString path_;
    qint64 maxBytes_;
    int keptFiles_;
    mutable std::mutex mutex_;
    QFile file_;
};

// Sends every message to a log file in folder as well as to the handler that
// was there before (Qt's own output on the console or the debugger). A second
// call moves the log to the new folder. Returns the file's path; empty when
// it cannot be written (the messages then go only where they went before).
QString installLogFile(const QString& folder, qint64 maxBytes = LogFile::kDefaultMaxBytes,
                       int keptFiles = LogFile::kDefaultKeptFiles);
// Puts the handler from before back and closes the file.
void uninstallLogFile();

} // namespace dx::platform
