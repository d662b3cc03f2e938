// The backup sheet's questions: a sheet that goes while it asks ends the
// waiting action, which removes its work folder and touches nothing of the
// sheet afterwards.
#include "fake_platform.h"
#include "features/backup_sheet/backup_sheet_model.h"
#include "test_support.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dx;

namespace {

class BackupSheet : public ::testing::Test {
protected:
    void SetUp() override {
        // Work folders are made in the temporary folder: this test's own
        // (TMPDIR on Linux, TMP and TEMP on Windows).
        for (const char* name : kTemporaryFolderVariables) {
            saved.push_back(qgetenv(name));
            qputenv(name, QDir::toNativeSeparators(tmp.path()).toLocal8Bit());
        }
        context = std::make_unique<ui::AppContext>(
            ui::AppContext::Overrides{std::make_shared<platform::FilePreferencesStore>(dir.filePath("p.json")),
                                      std::nullopt,
                                      dir.filePath("dorvanex.db"),
                                      {},
                                      dialogs,
                                      std::make_shared<test::FakeShareService>()});
        ui::AppContext::setInstance(context.get());
        sheet = std::make_unique<backup_sheet::BackupSheetModel>();
    }
    void TearDown() override {
        sheet.reset();
        ui::AppContext::setInstance(nullptr);
        for (size_t i = 0; i < std::size(kTemporaryFolderVariables); ++i)
            qputenv(kTemporaryFolderVariables[i], saved[i]);
    }
    QStringList workFolders() const {
        return QDir(tmp.path()).entryList({QStringLiteral("dorvanex_*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    QTemporaryDir tmp;
    std::shared_ptr<test::FakeFileDialogs> dialogs = std::make_shared<test::FakeFileDialogs>();
    static constexpr const char* kTemporaryFolderVariables[] = {"TMPDIR", "TMP", "TEMP"};
    std::vector<QByteArray> saved;
    std::unique_ptr<ui::AppContext> context;
    std::unique_ptr<backup_sheet::BackupSheetModel> sheet;
};

} // namespace

TEST_F(BackupSheet, ASheetThatGoesWhileAskingEndsTheActionAndRemovesItsWorkFolder) {
    QSignalSpy asked(sheet.get(), &backup_sheet::BackupSheetModel::confirmationRequested);
    sheet->compact();
    ASSERT_TRUE(test::waitUntil([&] { return asked.size() == 1; }));
    EXPECT_EQ(asked[0][0].toString(), QStringLiteral("Thu gọn cơ sở dữ liệu?"));
    EXPECT_TRUE(sheet->busy());
    EXPECT_EQ(workFolders().size(), 1);
    sheet.reset();
    EXPECT_TRUE(test::waitUntil([&] { return workFolders().isEmpty(); })) << workFolders().join(u' ').toStdString();
}

TEST_F(BackupSheet, ANoEndsTheActionAndRemovesItsWorkFolder) {
    QSignalSpy asked(sheet.get(), &backup_sheet::BackupSheetModel::confirmationRequested);
    QSignalSpy finished(sheet.get(), &backup_sheet::BackupSheetModel::finished);
    sheet->compact();
    ASSERT_TRUE(test::waitUntil([&] { return asked.size() == 1; }));
    sheet->answerConfirmation(false);
    EXPECT_TRUE(test::waitUntil([&] { return !sheet->busy(); }));
    EXPECT_TRUE(workFolders().isEmpty());
    EXPECT_EQ(finished.size(), 0);
    EXPECT_EQ(sheet->message(), QString());
}

TEST_F(BackupSheet, ASheetThatGoesWhileARestoreStartsOpensNoDialogAndRemovesItsWorkFolder) {
    sheet->restoreFromFile();
    ASSERT_TRUE(sheet->busy());
    sheet.reset();
    test::settle();
    EXPECT_TRUE(test::waitUntil([&] { return workFolders().isEmpty(); })) << workFolders().join(u' ').toStdString();
    EXPECT_EQ(dialogs->calls, QStringList());
}
