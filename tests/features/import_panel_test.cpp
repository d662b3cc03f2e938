/*
 * Drives the worker import panel from choosing a workbook to storing its rows, with scripted file
 * dialogs and a temporary database. Choosing a file starts a background read whose valid rows then
 * wait as a result; adding them asks first when some look like duplicates. While busy or holding a
 * result, the panel blocks the context's sync controller. The tests follow when that hold is taken
 * and when it ends: after success, after an unreadable file, or when the panel is destroyed
 * midway.
 */
#include "fake_platform.h"
#include "features/import_panel/import_panel_model.h"
#include "test_support.h"
#include "workbooks.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dx;
using namespace dx::workers;
using namespace dx::worker_import;
using namespace dx::import_panel;

namespace {

// The panel over a context of its own (so no other screen holds the sync
// controller), with the file dialogs answered by the test.
class ImportPanel : public ::testing::Test {
protected:
    void SetUp() override {
        context = std::make_unique<ui::AppContext>(
            ui::AppContext::Overrides{std::make_shared<platform::FilePreferencesStore>(dir.filePath("p.json")),
                                      std::nullopt,
                                      dir.filePath("dorvanex.db"),
                                      {},
                                      dialogs,
                                      std::make_shared<test::FakeShareService>()});
        // Has to precede the panel, which is built without arguments and finds its context through
        // this instance.
        ui::AppContext::setInstance(context.get());
        exec("INSERT INTO projects (id, name) VALUES (1, 'Nhà kho')");
        // An is the only worker at the start, so worker counts begin at 1.
        exec("INSERT INTO workers (project_id, full_name, phone, daily_rate) VALUES (1, 'An', '0901234567', 300000)");
        panel = std::make_unique<import_panel::ImportPanelModel>();
        panel->setSiteId(1);
        panel->setProperty("siteName", "Nhà kho");
        // Lets the site's worker list load before any file is chosen. A failed ASSERT in SetUp
        // keeps the test body from running.
        ASSERT_TRUE(test::waitUntil([&] { return context->workersOfSite(1)->value() != nullptr; }));
    }
    void TearDown() override {
        // The panel goes first because its destruction still releases the hold on the context's
        // controller. A test may have reset it already, which makes this a no-op.
        panel.reset();
        ui::AppContext::setInstance(nullptr);
    }

    void exec(const QString& sql) { test::await(context->database().execute(sql)); }
    qint64 workerCount() {
        return test::await(context->database().query("SELECT COUNT(*) AS n FROM workers"))
            .front()
            .value("n")
            .toLongLong();
    }
    QString book(const QJsonArray& rows) {
        const QString path = dir.filePath(QString("book%1.xlsx").arg(++made));
        // The rows a test passes in follow these columns: full name, position, pay rate, phone.
        QJsonArray all{QJsonArray{"Họ tên", "Vị trí", "Mức lương", "Số điện thoại"}};
        for (const auto& r : rows)
            all.append(r);
        test::writeWorkbook(
            QJsonObject{{"path", path}, {"sheets", QJsonArray{QJsonObject{{"title", "A"}, {"rows", all}}}}});
        return path;
    }
    // Runs one action to its end.
    void run(const std::function<void()>& action) {
        action();
        // Relies on the action having set busy before it returns; otherwise the wait would end at
        // once.
        ASSERT_TRUE(test::waitUntil([&] { return !panel->busy(); }, 20000));
    }
    void choose(const QString& path) {
        // The answer has to be queued before the dialog asks for it.
        dialogs->openAnswers.push_back(path);
        run([&] { panel->chooseFile(); });
    }
    bool blocked() { return context->syncController()->blocked(); }

    QTemporaryDir dir;
    std::shared_ptr<test::FakeFileDialogs> dialogs = std::make_shared<test::FakeFileDialogs>();
    // Declared after dir and before panel: members are destroyed in reverse, so the panel goes
    // before its context, and the context before the folder holding its database.
    std::unique_ptr<ui::AppContext> context;
    std::unique_ptr<import_panel::ImportPanelModel> panel;
    int made = 0;
};

} // namespace

TEST_F(ImportPanel, HoldsTheSyncControllerWhileBusyAndWhileAResultWaits) {
    const QString good = book(QJsonArray{QJsonArray{"Bình", "", 350000, ""}});
    EXPECT_FALSE(blocked());
    dialogs->openAnswers.push_back(good);
    test::HoldThreadPool held; // the read stays in progress until released
    panel->chooseFile();
    EXPECT_TRUE(panel->busy());
    EXPECT_TRUE(blocked());
    held.release();
    ASSERT_TRUE(test::waitUntil([&] { return !panel->busy(); }));
    EXPECT_EQ(panel->validCount(), 1);
    // The read is over, but the row waiting to be added keeps the hold.
    EXPECT_TRUE(blocked());

    // A file that cannot be read drops the result and with it the hold.
    QFile bad(dir.filePath("bad.xlsx"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a workbook");
    bad.close();
    choose(bad.fileName());
    EXPECT_FALSE(panel->hasResult());
    EXPECT_EQ(panel->fileName(), "bad.xlsx");
    EXPECT_EQ(panel->errorText(), worker_import::kUnreadableText);
    EXPECT_FALSE(blocked());

    choose(good);
    EXPECT_TRUE(blocked());
    // Bình is not on the site yet, so no duplicate question interrupts this, and An and Bình make
    // 2.
    run([&] { panel->addRows(); });
    EXPECT_EQ(workerCount(), 2);
    EXPECT_FALSE(panel->hasResult());
    EXPECT_EQ(panel->fileName(), "");
    EXPECT_FALSE(blocked());

    // A panel that goes while holding a result lets go.
    choose(good);
    EXPECT_TRUE(blocked());
    panel.reset();
    // Checked without a wait, so the hold must end with the panel's destructor.
    EXPECT_FALSE(blocked());
}

// The chosen file is read away from the UI thread; what it cannot read is
// refused with the file's own text, and the file's name stays shown.
TEST_F(ImportPanel, AFileTooLargeOrGoneIsRefusedWithItsText) {
    QFile large(dir.filePath("lon.xlsx"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // One byte over the limit. The content is no workbook either, so getting the size text shows
    // that the size is judged first.
    ASSERT_TRUE(large.resize(kImportFileLimit + 1));
    large.close();
    struct Case {
        QString path;
        QString text;
    };
    const Case cases[] = {{large.fileName(), kFileTooLargeText}, {dir.filePath("mat.xlsx"), kUnreadableText}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        choose(c.path);
        EXPECT_FALSE(panel->hasResult());
        EXPECT_EQ(panel->fileName(), QFileInfo(c.path).fileName());
        EXPECT_EQ(panel->errorText(), c.text);
        EXPECT_FALSE(blocked());
    }
}

TEST_F(ImportPanel, AFailedAddKeepsTheResultTheHoldAndTheWorkers) {
    choose(book(QJsonArray{QJsonArray{"Bình", "", 350000, ""}, QJsonArray{"Chi", "", 360000, ""}}));
    ASSERT_TRUE(panel->canSave());
    // The site is gone by the time the rows are added.
    exec("PRAGMA foreign_keys = ON");
    // Site 7 has no row in projects, so with foreign keys on the insert fails. The rows already
    // read survive the change of site.
    panel->setSiteId(7);
    run([&] { panel->addRows(); });
    // The failure shows the same general text as any plain exception, not the database's own
    // message.
    EXPECT_EQ(panel->errorText(), base::errorText(std::make_exception_ptr(std::runtime_error("x"))));
    EXPECT_TRUE(panel->hasResult());
    EXPECT_EQ(panel->validCount(), 2);
    EXPECT_TRUE(blocked());
    EXPECT_EQ(workerCount(), 1);
}

TEST_F(ImportPanel, TheDuplicateQuestionCountsRowsAndAPanelThatGoesAnswersNo) {
    // The first row is An again once spaces and case are ignored in the name and spaces in the
    // phone. DŨNG repeats the row above it, while the first Dũng is new, so two of the three rows
    // count.
    choose(book(QJsonArray{QJsonArray{" an ", "", 1, "0901 234 567"}, QJsonArray{"Dũng", "", 1, ""},
                           QJsonArray{"DŨNG", "", 1, ""}}));
    QSignalSpy asked(panel.get(), &ImportPanelModel::confirmationRequested);
    // Called directly and not through run, because the panel stays busy until the question is
    // answered.
    panel->addRows();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].toString(), "Có 2 dòng có thể trùng");
    EXPECT_EQ(asked[0][1].toString(),
              "Họ tên và số điện thoại đã xuất hiện trong tệp hoặc tại Nhà kho. Tiếp tục sẽ tạo thêm nhân công riêng.");
    EXPECT_EQ(asked[0][2].toString(), "Vẫn thêm");
    EXPECT_TRUE(panel->busy());
    panel.reset();
    // Gives an insert that should not happen time to land before the count.
    test::settle(100);
    EXPECT_EQ(workerCount(), 1);
    EXPECT_FALSE(blocked());
}

TEST_F(ImportPanel, SavingTheTemplateWritesTheFileOrReportsWhyNot) {
    const QString target = dir.filePath("Dorvanex-nhan-cong.xlsx");
    dialogs->saveAnswers.push_back(target);
    run([&] { panel->saveTemplate(); });
    EXPECT_EQ(dialogs->calls, QStringList{"save:Dorvanex-nhan-cong.xlsx:xlsx"});
    EXPECT_TRUE(QFileInfo(target).size() > 0);
    EXPECT_EQ(panel->errorText(), "");
    EXPECT_FALSE(blocked());

    dialogs->saveAnswers.push_back(dir.filePath("no-such-folder/mau.xlsx"));
    run([&] { panel->saveTemplate(); });
    EXPECT_EQ(panel->errorText(), base::errorText(std::make_exception_ptr(std::runtime_error("x"))));
    EXPECT_FALSE(blocked());
}
