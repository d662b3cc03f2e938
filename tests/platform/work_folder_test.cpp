/*
 * Checks createWorkFolder against real temporary directories: a call makes a new, empty, prefixed
 * folder in the given base and leaves its removal to the caller, while an empty or missing base
 * ends in an exception. Each QTemporaryDir deletes its whole tree when its test ends, so work
 * folders left inside it go too.
 */
#include "platform/work_folder.h"

#include "base/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using dx::platform::createWorkFolder;

TEST(WorkFolder, IsANewFolderInsideTheBaseWithThePrefix) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString first = createWorkFolder(base.path());
    const QString second = createWorkFolder(base.path());

    for (const QString& path : {first, second}) {
        const QFileInfo info(path);
        EXPECT_TRUE(info.isDir()) << path.toStdString();
        // Both sides are made canonical because the temporary directory may be reached through a
        // symbolic link, and the plain paths could then differ.
        EXPECT_EQ(QDir(info.absolutePath()).canonicalPath(), QDir(base.path()).canonicalPath());
        EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("dorvanex_"))) << path.toStdString();
        EXPECT_GT(info.fileName().size(), QStringLiteral("dorvanex_").size());
        EXPECT_TRUE(QDir(path).isEmpty());
    }
    EXPECT_NE(first, second);
}

TEST(WorkFolder, StaysUntilTheCallerDeletesIt) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    QString path;
    { path = createWorkFolder(base.path()); }
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(QDir(path).removeRecursively());
}

TEST(WorkFolder, EmptyBaseIsRefused) {
    EXPECT_THROW(createWorkFolder(QString()), dx::base::ArgumentError);
    EXPECT_THROW(createWorkFolder(QStringLiteral("")), dx::base::ArgumentError);
}

TEST(WorkFolder, MissingBaseFails) {
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString missing = QDir(base.path()).filePath(QStringLiteral("not-there"));
    EXPECT_THROW(createWorkFolder(missing), std::runtime_error);
    // The failed call must not have created the base along the way.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

} // namespace
