/*
 * Checks the application's start against real files in temporary folders: the site id taken from
 * the preferences, the preferences store itself, the database that opens late, the font licence
 * and the log file. The context tests hand app::buildContext a store and a database path, then
 * look at what the context answers and what appears on disk. The licence test works on a registry
 * shared by the whole process, so it compares sizes before and after instead of expecting a fixed
 * count.
 */
#include "app/app_start.h"
#include "app/log.h"
#include "platform/log_file.h"
#include "test_support.h"
#include "ui/licenses.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace dx;

TEST(AppStart, InitialSiteIdIsTheStoredIntegerOrNone) {
    struct Case {
        const char* label;
        const char* fileContent; // nullptr: no file at all
        std::optional<qint64> expected;
    };
    const Case cases[] = {
        {"first start", nullptr, std::nullopt},
        {"stored integer", R"({"projectId": 7})", 7},
        {"a site that no longer exists is still taken", R"({"projectId": 9999})", 9999},
        {"text", R"({"projectId": "7"})", std::nullopt},
        {"fraction", R"({"projectId": 7.5})", std::nullopt},
        {"other keys only", R"({"theme": 1})", std::nullopt},
        {"damaged file", "{not json", std::nullopt},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.label);
        QTemporaryDir dir;
        const QString path = dir.filePath("prefs.json");
        if (k.fileContent) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(k.fileContent);
        }
        auto context =
            app::buildContext(std::make_shared<platform::FilePreferencesStore>(path), dir.filePath("dorvanex.db"));
        EXPECT_EQ(context->initialSiteId(), k.expected);
    }
}

TEST(AppStart, PreferencesKeepTheIntegerAndRemoveIt) {
    QTemporaryDir dir;
    platform::FilePreferencesStore store(dir.filePath("sub/prefs.json"));
    store.setValue("projectId", 12);
    EXPECT_EQ(platform::readInteger(store, "projectId"), 12);
    // A second store on the same path finds 12 while the first is still alive, so setValue must
    // reach the file at once. Nothing here creates the folder "sub"; the store has to.
    platform::FilePreferencesStore reopened(dir.filePath("sub/prefs.json"));
    EXPECT_EQ(platform::readInteger(reopened, "projectId"), 12);
    reopened.remove("projectId");
    // Asks the store that set 12 itself: it must notice a removal made through the other object.
    EXPECT_EQ(platform::readInteger(store, "projectId"), std::nullopt);
}

TEST(AppStart, TheContextOpensItsDatabaseOnlyWhenFirstRead) {
    QTemporaryDir dir;
    const QString dbPath = dir.filePath("data/dorvanex.db");
    auto context = app::buildContext(std::make_shared<platform::FilePreferencesStore>(dir.filePath("p.json")), dbPath);
    EXPECT_FALSE(QFile::exists(dbPath));
    auto& sites = context->sites();
    EXPECT_EQ(&sites, &context->sites());
    // A count of 0, not an error, shows that opening a new file also creates the projects table.
    EXPECT_EQ(test::await(context->database().query("SELECT count(*) FROM projects")).at(0).at(0).toInt(), 0);
    EXPECT_TRUE(QFile::exists(dbPath));
}

TEST(AppStart, FontLicenceIsProducedWhenTheRegistryIsRead) {
    const auto before = ui::LicenseRegistry::instance().size();
    ui::registerFontLicense();
    ASSERT_EQ(ui::LicenseRegistry::instance().size(), before + 1);
    const auto entries = ui::LicenseRegistry::instance().entries();
    EXPECT_EQ(entries.back().packages, (QStringList{"Roboto", "Material Icons"}));
    EXPECT_TRUE(entries.back().text.contains("Apache License")) << entries.back().text.left(200).toStdString();
}

// The start sends the program's messages to dorvanex.log in the data folder.
TEST(AppStart, TheLogFileGoesIntoTheDataFolder) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Dorvanex");
    const QString path = app::startLogFile(folder);
    qCWarning(app::lcApp, "a test line");
    // Ends the logging before the file is read and the temporary folder is deleted.
    platform::uninstallLogFile();
    EXPECT_EQ(path, QDir(folder).filePath("dorvanex.log"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The test never logs "started" itself; this line has to come from startLogFile().
    EXPECT_TRUE(text.contains(" dorvanex.app info: started\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(" dorvanex.app warning: a test line\n")) << text.toStdString();
    EXPECT_EQ(app::startLogFile(QString()), QString());
}
