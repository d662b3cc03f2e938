/*
 * Runs the file dialogs' coroutines against a fake that hands out queued answers and records each
 * request as text. A test queues an answer, starts the task, waits for it and then looks at the
 * result and the recorded calls. An empty queue plays the part of a user who cancels.
 */
#include "fake_platform.h"
#include "test_support.h"
#include "ui/file_routines.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dx;

namespace {
template <class T>
T wait(QCoro::Task<T>& task) {
    return test::awaitTask(task);
}
} // namespace

TEST(ChooseFile, TheExtensionDecidesCaseBlind) {
    struct Case {
        const char* chosen;
        const char* extension;
        bool accepted;
    };
    // The whole last suffix has to match: .xls is not xlsx, archive.db.zip ends in zip, and
    // /tmp/db has no suffix although its name is db.
    const Case cases[] = {
        {"/tmp/data.db", "db", true},         {"/tmp/data.DB", "db", true},
        {"/tmp/data.sqlite", "db", false},    {"/tmp/db", "db", false},
        {"/tmp/crew.xlsx", "xlsx", true},     {"/tmp/crew.xls", "xlsx", false},
        {"/tmp/archive.db.zip", "db", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.chosen);
        test::FakeFileDialogs dialogs;
        dialogs.openAnswers.push_back(QString::fromLatin1(k.chosen));
        auto task = ui::chooseFile(dialogs, QString::fromLatin1(k.extension));
        if (k.accepted) {
            EXPECT_EQ(wait(task), QString::fromLatin1(k.chosen));
        } else {
            try {
                wait(task);
                ADD_FAILURE() << "accepted";
            } catch (const std::exception& e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Hãy chọn tệp có đuôi .") +
                                                           QString::fromLatin1(k.extension) + QStringLiteral("."));
            }
        }
        // One dialog per call, also after a refused file: the user is not asked a second time.
        EXPECT_EQ(dialogs.calls, QStringList{QStringLiteral("open:") + QString::fromLatin1(k.extension)});
    }
}

TEST(ChooseFile, ACancelGivesNone) {
    test::FakeFileDialogs dialogs;
    auto task = ui::chooseFile(dialogs, QStringLiteral("db"));
    EXPECT_FALSE(wait(task).has_value());
}

TEST(SaveFile, WritesTheBytesWhereTheUserChoseOrNothingOnCancel) {
    QTemporaryDir dir;
    test::FakeFileDialogs dialogs;
    dialogs.saveAnswers.push_back(dir.filePath(QStringLiteral("out.xlsx")));
    // The space after \x04 ends the hex escape; the d or a of "data" directly behind it would be
    // read as further hex digits.
    auto saving = ui::saveFile(dialogs, QByteArray("PK\x03\x04 data"), QStringLiteral("Dorvanex-nhan-cong.xlsx"));
    EXPECT_TRUE(wait(saving));
    EXPECT_EQ(dialogs.calls, QStringList{QStringLiteral("save:Dorvanex-nhan-cong.xlsx:xlsx")});
    QFile written(dir.filePath(QStringLiteral("out.xlsx")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("PK\x03\x04 data"));

    // The one queued answer was used above, so this save counts as cancelled.
    auto cancelled = ui::saveFile(dialogs, QByteArray("x"), QStringLiteral("a.pdf"));
    EXPECT_FALSE(wait(cancelled));
}
