/*
 * Follows the log from the wording of one line to files that rotate, to the installed message
 * handler, and then to the failures that must leave a trace in it. The file tests write into a
 * temporary folder and read the result back from disk with linesOf. The handler and failure tests
 * put a LogCapture in place and count what arrives, so a missing line and a surplus one both fail.
 */
#include "base/errors.h"
#include "base/formatting.h"
#include "log_capture.h"
#include "platform/log_file.h"
#include "platform/preferences.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace dx;

namespace {

Q_LOGGING_CATEGORY(lcTest, "dorvanex.test")

QStringList linesOf(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives no lines, so a caller may ask for rotated files that were
    // not made.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The newline that ends the file leaves an empty last piece: "a\nb\n" splits into a, b and
    // nothing. Dropping it makes the size equal the number of lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TEST(LogFile, ALineHasTimeCategoryLevelAndTextOnOneLine) {
    const QDateTime time(QDate(2027, 1, 3), QTime(10, 16, 38, 123));
    EXPECT_EQ(platform::LogFile::lineFor(time, QtWarningMsg, "dorvanex.db", QStringLiteral("Không mở được")),
              QByteArray("2027-01-03T10:16:38.123 dorvanex.db warning: ") + QStringLiteral("Không mở được").toUtf8() +
                  '\n');
    // A null category is written as default, and \r\n shrinks to one escaped \n, so a message of
    // several lines stays one line of the file.
    EXPECT_EQ(platform::LogFile::lineFor(time, QtInfoMsg, nullptr, QStringLiteral("two\nlines\r\nhere")),
              QByteArray("2027-01-03T10:16:38.123 default info: two\\nlines\\nhere\n"));
    EXPECT_TRUE(platform::LogFile::lineFor(time, QtCriticalMsg, "c", "x").contains(" c critical: x"));
    EXPECT_TRUE(platform::LogFile::lineFor(time, QtDebugMsg, "c", "x").contains(" c debug: x"));
}

TEST(LogFile, RotatesAtTheSizeLimitAndKeepsTheNewestFiles) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    const qint64 limit = 1000;
    platform::LogFile log(folder, limit, 2);
    ASSERT_TRUE(log.isOpen());
    EXPECT_EQ(log.filePath(), QDir(folder).filePath(QStringLiteral("dorvanex.log")));
    // Lines of about 120 bytes: eight fill a file; 45 make six files, of which the newest three stay.
    const QString padding(60, QLatin1Char('x'));
    for (int i = 0; i < 45; ++i)
        log.write(QtWarningMsg, "dorvanex.test", QStringLiteral("line %1 ").arg(i, 3, 10, QLatin1Char('0')) + padding);
    const QString path = log.filePath();
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".3"))); // only two old files are kept
    for (const QString& file : {path, path + QStringLiteral(".1"), path + QStringLiteral(".2")}) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(QFile::exists(file));
        EXPECT_LE(QFileInfo(file).size(), limit);
    }
    const QStringList newest = linesOf(path), older = linesOf(path + QStringLiteral(".1")),
                      oldest = linesOf(path + QStringLiteral(".2"));
    // Stops the test here if a list is empty, since first() and last() below need an element.
    ASSERT_FALSE(newest.isEmpty());
    ASSERT_FALSE(older.isEmpty());
    ASSERT_FALSE(oldest.isEmpty());
    EXPECT_TRUE(newest.last().contains(QStringLiteral("line 044")));
    // The files follow each other with no line lost between them.
    const auto number = [](const QString& line) { return line.section(QStringLiteral("line "), 1).left(3).toInt(); };
    // number() reads the three digits after "line ": the older file ends at 39 and the newest
    // starts at 40.
    EXPECT_EQ(number(older.last()) + 1, number(newest.first()));
    EXPECT_EQ(number(oldest.last()) + 1, number(older.first()));
    // The oldest file starts at 24, so 8 + 8 + 5 lines equal 45 - 24 = 21.
    EXPECT_EQ(oldest.size() + older.size() + newest.size(), 45 - number(oldest.first()));
}

TEST(LogFile, SeveralThreadsLoseNoLineAndMixNone) {
    QTemporaryDir dir;
    // The 2400 lines of at most 66 bytes come to about 157 KB, so the 64 KB file has to rotate
    // while the threads are writing.
    platform::LogFile log(dir.path(), 64 * 1024, 3);
    constexpr int kThreads = 6, kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kLines; ++i)
                log.write(QtInfoMsg, "dorvanex.test", QStringLiteral("thread %1 line %2 end").arg(t).arg(i));
        });
    // All lines have to be written before the files are read, and destroying a thread that was not
    // joined ends the program.
    for (auto& thread : threads)
        thread.join();
    QStringList all;
    // From the oldest file to the current one, so that the lines stand in the order they were
    // written.
    for (const QString& suffix : {QStringLiteral(".3"), QStringLiteral(".2"), QStringLiteral(".1"), QString()})
        all += linesOf(log.filePath() + suffix);
    ASSERT_EQ(all.size(), kThreads * kLines); // about 60 bytes a line: all fit in four files
    static const QRegularExpression shape(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} dorvanex\.test info: thread (\d) line (\d+) end$)"));
    std::vector<int> next(kThreads, 0);
    for (const QString& line : all) {
        const auto match = shape.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        // Each thread's lines come in its own order.
        const int t = match.captured(1).toInt();
        // next[t] is the number expected from thread t; a lost, repeated or swapped line breaks
        // the count.
        EXPECT_EQ(match.captured(2).toInt(), next[t]++);
    }
}

TEST(LogFile, TheInstalledHandlerWritesEveryMessageAndPassesItOn) {
    QTemporaryDir dir;
    test::LogCapture earlier; // stands for Qt's own output
    // Installed after the capture, which is thereby the earlier handler that messages are passed
    // on to.
    const QString path = platform::installLogFile(dir.filePath(QStringLiteral("Dorvanex")));
    ASSERT_FALSE(path.isEmpty());
    qCWarning(lcTest, "một cảnh báo");
    qCInfo(lcTest) << "a note";
    platform::uninstallLogFile();
    // Reaches the capture alone: the file keeps two lines while the capture counts three.
    qCWarning(lcTest, "after the file closed");
    const QStringList lines = linesOf(path);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" dorvanex.test warning: một cảnh báo"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" dorvanex.test info: a note"))) << lines[1].toStdString();
    EXPECT_EQ(earlier.linesWith({QStringLiteral("dorvanex.test")}).size(), 3);
}

// A failure of the program becomes the generic text and leaves its cause in
// the log; a user-facing one keeps its words and leaves nothing.
TEST(FailureLog, ErrorTextLogsTheCauseAndThePlaceOfAFaultOnly) {
    test::LogCapture log;
    const QString generic = QStringLiteral("Không thể hoàn tất. Hãy kiểm tra dữ liệu và dung lượng trống rồi thử lại.");
    EXPECT_EQ(
        base::errorText(std::make_exception_ptr(std::runtime_error("Cannot create the database folder")), lcTest()),
        generic);
    // No category is given, so the line goes under dorvanex.base; an int carries no message, so
    // its type is named instead.
    EXPECT_EQ(base::errorText(std::make_exception_ptr(42)), generic);
    EXPECT_EQ(base::errorText(std::make_exception_ptr(base::FormatError(QStringLiteral("Tên không được trống.")))),
              QStringLiteral("Tên không được trống."));
    EXPECT_EQ(base::errorText(base::StateError(QStringLiteral("Đang bận."))), QStringLiteral("Đang bận."));
    // Four calls but two lines: the FormatError and the StateError carry words meant for the user
    // and are not logged.
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 2) << log.all().toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("dorvanex.test warning: ui/log_file_test.cpp:")) ||
                lines[0].startsWith(QStringLiteral("dorvanex.test warning: log_file_test.cpp:")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(": std::runtime_error: Cannot create the database folder")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("dorvanex.base warning: ")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("unknown failure of type int"))) << lines[1].toStdString();
}

// A failure that was swallowed before (a damaged preferences file read as
// "no value") now leaves a line saying why.
TEST(FailureLog, ASwallowedFailureLeavesALogLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{not json");
    // Closed first so that the bytes have left the buffer when the store reads the file.
    file.close();
    platform::FilePreferencesStore store(path);
    // Starts after the store is made, so the one line counted comes from the read itself.
    test::LogCapture log;
    EXPECT_EQ(platform::readInteger(store, QStringLiteral("projectId")), std::nullopt);
    EXPECT_EQ(log.linesWith({QStringLiteral("dorvanex.platform warning: platform/preferences.cpp:"),
                             QStringLiteral("preference not read: ")})
                  .size(),
              1)
        << log.all().toStdString();
}
