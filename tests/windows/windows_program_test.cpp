// The real Windows program as users get it: installed by its setup program
// into a Wine prefix of its own, started on a private X server, looked at
// (text read back with tesseract), closed, started again, and uninstalled.
//
// Under Wine on Xvfb, Qt Quick's OpenGL and Direct3D output in a child window
// stays black, so the prefix's user environment selects Qt's software
// renderer (Wine passes no QT_* variable from the Linux environment); real
// Windows keeps Qt's default.
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <optional>
#include <string>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "wine_support.h"
#include "x_display.h"
#include <X11/Xutil.h>

namespace {

using dx::test::XServer;

// Applies separately to the start, to the wait for the first frame and to the end, so one run can
// take a multiple of it.
constexpr int kWineWaitMs = 120000;
const QString kBuild = QStringLiteral(DX_WINDOWS_APP);
const QString kPrefix = QStringLiteral(DX_WINEPREFIX);
const QString kSetup = kBuild + QStringLiteral("/Dorvanex-setup-" DX_VERSION ".exe");
const char* const kUninstallKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Dorvanex";

QString home() { return kPrefix + QStringLiteral("-home"); }

// The inserts come after the shared environment is built, so they replace values of the same name
// in it.
QProcessEnvironment wineEnvironment(const QString& display) {
    QProcessEnvironment env = dx::test::wineEnvironment(kPrefix, display);
    env.insert(QStringLiteral("HOME"), home());
    // The engine tells its first frame on its output.
    env.insert(QStringLiteral("DORVANEX_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    return env;
}

using dx::test::stop;

void waitForWineServer() { dx::test::waitForWineServer(QStringLiteral(DX_WINESERVER), kPrefix); }

// What is left of a program once it has ended. exitCode stays -1 when the time runs out or the
// program crashes, so neither can pass for a successful 0.
struct Ran {
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

// Runs a Windows program (a Windows path or a Wine tool) to its end.
Ran runWine(const QStringList& arguments, const QString& display = {},
            const std::function<void(QProcess&)>& whileRunning = {}) {
    Ran ran;
    QProcess wine;
    wine.setProcessEnvironment(wineEnvironment(display));
    wine.setProcessChannelMode(QProcess::MergedChannels);
    wine.start(QStringLiteral(DX_WINE64), arguments);
    // The callback runs on this thread, before the wait for the end. No event loop turns
    // meanwhile, so the process's state and output move on only through the waitFor calls the
    // callback makes itself.
    if (wine.waitForStarted(kWineWaitMs) && whileRunning)
        whileRunning(wine);
    // A program that already ended counts as finished (waitForFinished says false then).
    ran.finished = (wine.state() == QProcess::NotRunning || wine.waitForFinished(kWineWaitMs)) &&
                   wine.exitStatus() == QProcess::NormalExit;
    if (ran.finished)
        ran.exitCode = wine.exitCode();
    // Output is read before the process is stopped. The wait for the Wine server comes last,
    // before a caller looks at the prefix or starts another program in it.
    ran.output = wine.readAll();
    stop(wine);
    waitForWineServer();
    return ran;
}

// Wine maps Z: to the Linux root, so this works for absolute paths only: /opt/a/b.exe becomes
// Z:\opt\a\b.exe.
QString windowsPath(const QString& linuxPath) { return QStringLiteral("Z:") + QString(linuxPath).replace('/', '\\'); }

// The prefix's one user folder (Wine names it after the Linux user).
QString userFolder() {
    const QDir users(kPrefix + QStringLiteral("/drive_c/users"));
    for (const QString& name : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (name != QLatin1String("Public"))
            return users.filePath(name);
    // An empty answer would make installFolder begin at the Linux root, which is why ensurePrefix
    // insists on a user folder before a test goes on.
    return {};
}

QString installFolder() { return userFolder() + QStringLiteral("/AppData/Local/Programs/Dorvanex"); }

// The prefix outlives a test run, and system.reg is the sign that it has been made. The steps
// inside run only when that file is missing, so a change to them reaches an existing prefix only
// after it is deleted.
bool ensurePrefix() {
    if (!QFile::exists(kPrefix + QStringLiteral("/system.reg"))) {
        QDir().mkpath(kPrefix);
        QDir().mkpath(home());
        runWine({QStringLiteral("wineboot"), QStringLiteral("--init")});
        runWine({"reg", "add", "HKCU\\Environment", "/v", "QT_QUICK_BACKEND", "/d", "software", "/f"});
    }
    // The results of the two runs are not looked at; what they left on disk decides.
    return QFile::exists(kPrefix + QStringLiteral("/system.reg")) && !userFolder().isEmpty();
}

// Points the user's Documents folder at a folder of the test's own.
bool useDocuments(const QString& folder) {
    const QString link = userFolder() + QStringLiteral("/Documents");
    // The order matters. Where Documents is a link, remove takes away the link alone;
    // removeRecursively on it would follow the link and empty the folder behind it. The second
    // call is for a real folder, which remove cannot delete.
    QFile::remove(link);
    QDir(link).removeRecursively();
    // This fails if something of that name still exists, hence the clearing above.
    return QFile::link(folder, link);
}

// Installs silently. Without a folder the setup chooses its own, which the tests expect to be
// installFolder(). The /D= argument must stay last, because an NSIS setup takes the whole rest of
// the command line as the folder.
bool install(const QString& folder = {}) {
    QStringList arguments{windowsPath(kSetup), QStringLiteral("/S")};
    if (!folder.isEmpty())
        arguments << QStringLiteral("/D=") + folder;
    const Ran ran = runWine(arguments);
    return ran.finished && ran.exitCode == 0;
}

// Passes the picture to tesseract as a PNG, since it reads files, and takes the text from its
// standard output ("-"). The Vietnamese language data is needed for the accented letters the tests
// look for. If tesseract fails, the text is empty and the caller's checks fail.
QString readText(const QImage& picture) {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("window.png"));
    picture.save(file);
    QProcess tesseract;
    tesseract.start(QStringLiteral("tesseract"),
                    {file, QStringLiteral("-"), QStringLiteral("-l"), QStringLiteral("vie")});
    tesseract.waitForFinished(60000);
    return QString::fromUtf8(tesseract.readAllStandardOutput());
}

// The window must be visible and size must not exceed it, or the X server answers with a BadMatch
// error. The copy relies on pixels laid out as 0xRRGGBB; Format_RGB32 wants the top byte set, so
// 0x336699 is stored as 0xff336699.
QImage grab(Display* display, Window window, const QSize& size) {
    XImage* image = XGetImage(display, window, 0, 0, size.width(), size.height(), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, static_cast<QRgb>(XGetPixel(image, x, y)) | 0xff000000u);
    XDestroyImage(image);
    return picture;
}

// Filled step by step: window is looked for only after started is true, and picture is taken only
// once window is found. The program's output in ran is there even when the earlier steps failed,
// so a test can print it.
struct Session {
    bool started = false; // the first-frame line came
    std::optional<dx::test::Seen> window;
    QImage picture;
    Ran ran;
};

// Starts the program (through cmd, whose console carries the engine's
// output), waits for its first frame, looks at its window and closes it.
Session runProgram(const QString& program, bool close = true) {
    Session session;
    // This server lives until the function returns, so the display opened on it has to be closed
    // before that.
    XServer server(QSize(1280, 720));
    if (server.display().isEmpty()) {
        ADD_FAILURE() << "no Xvfb server could be started";
        return session;
    }
    Display* display = XOpenDisplay(server.display().toLatin1().constData());
    session.ran = runWine({QStringLiteral("cmd"), QStringLiteral("/c"), windowsPath(program)}, server.display(),
                          [&](QProcess& wine) {
                              QByteArray seen;
                              QElapsedTimer timer;
                              timer.start();
                              while (timer.elapsed() < kWineWaitMs && wine.state() == QProcess::Running) {
                                  // Returns as soon as output arrives, and after 200 ms at the
                                  // latest, so the loop also notices a program that ended or a
                                  // limit that passed.
                                  wine.waitForReadyRead(200);
                                  // peek leaves the bytes in the buffer, so that runWine can still
                                  // collect the whole output. Text gathered twice does no harm, as
                                  // it is only searched for one line.
                                  seen += wine.peek(1 << 20);
                                  if (seen.contains("dorvanex: first frame shown"))
                                      break;
                              }
                              session.started = seen.contains("dorvanex: first frame shown");
                              // Leaving here does not end the run: runWine still waits for the
                              // program and keeps its output.
                              if (!session.started)
                                  return;
                              // The frame after the first shows the window's content.
                              for (int i = 0; i < 50 && !session.window; ++i) {
                                  // 50 rounds of 200 ms give the window about ten seconds to
                                  // appear.
                                  QThread::msleep(200);
                                  session.window = dx::test::findWindow(display, "Dorvanex");
                              }
                              if (!session.window)
                                  return;
                              // Nothing announces the later frame, so a fixed delay comes between
                              // finding the window and taking its picture.
                              QThread::msleep(1500);
                              session.picture = grab(display, session.window->window, session.window->geometry.size());
                              if (close)
                                  dx::test::askToClose(display, session.window->window);
                          });
    XCloseDisplay(display);
    return session;
}

// Reads the number SQLite keeps in the file header for the application. It is 0 in a database
// where nobody set it, and -1 here means that the file could not be opened or read.
int userVersion(const QString& path) {
    sqlite3* db = nullptr;
    int version = -1;
    // Read-only also means that a missing file is not created, so the check cannot make the
    // database it looks for.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            version = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
    }
    // SQLite wants the handle closed even after a failed open, and accepts a null one.
    sqlite3_close(db);
    return version;
}

// Writes straight into the program's database, so call it only while the program is not running.
// The projects table must exist already: on a missing file sqlite3_open would make an empty
// database, the INSERT could not be prepared and the result would be false.
bool addSite(const QString& path, const char* name) {
    sqlite3* db = nullptr;
    bool done = false;
    if (sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "INSERT INTO projects (name) VALUES (?)", -1, &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, name, -1, SQLITE_TRANSIENT);
            // An INSERT returns no rows, so success is SQLITE_DONE and not SQLITE_ROW.
            done = sqlite3_step(statement) == SQLITE_DONE;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return done;
}

// Each test gets an empty Documents folder of its own, while the Wine prefix and the program
// installed in it are shared. Tests may therefore count on there being no database at their start,
// but not on whether the program is installed.
class WindowsProgram : public testing::Test {
protected:
    void SetUp() override {
        // Missing tools skip the test, whereas a missing setup program or prefix fails it.
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty())
            GTEST_SKIP() << "Xvfb or tesseract is missing: run scripts/setup";
        ASSERT_TRUE(QFile::exists(kSetup)) << kSetup.toStdString();
        ASSERT_TRUE(ensurePrefix()) << "no Wine prefix could be made in " << kPrefix.toStdString();
        // Comes after ensurePrefix, because the user folder that holds the link exists only in a
        // finished prefix.
        ASSERT_TRUE(useDocuments(documents.path()));
    }

    // The Linux view of the file that the program reaches through the Documents link.
    QString databasePath() const { return documents.filePath(QStringLiteral("Dorvanex/dorvanex.db")); }
    // Installs the newest build unless it is already there (the setup keeps
    // the files' times).
    void ensureInstalled() {
        // The engine's modification time speaks for the whole build: equal times on both sides
        // mean that nothing is installed again.
        const QFileInfo installed(installFolder() + QStringLiteral("/dorvanex_engine.dll"));
        const QFileInfo built(kBuild + QStringLiteral("/Dorvanex/dorvanex_engine.dll"));
        if (!installed.exists() || installed.lastModified() != built.lastModified()) {
            ASSERT_TRUE(install());
        }
    }
    void lookAt(const QImage& picture, const char* name) {
        // Kept beside the build for a person to look at.
        picture.save(kBuild + QStringLiteral("/") + QLatin1String(name) + QStringLiteral(".png"));
    }

    // Deleted with the fixture, which leaves the prefix's Documents link pointing nowhere until
    // the next SetUp replaces it.
    QTemporaryDir documents;
};

TEST_F(WindowsProgram, TheSetupInstallsForTheUserWithAStartMenuEntryAndAnUninstaller) {
    // Installs in any case, unlike ensureInstalled, because the setup itself is under test.
    ASSERT_TRUE(install());
    for (const char* file :
         {"Dorvanex.exe", "dorvanex_engine.dll", "Qt6Core.dll", "qt.conf", "Uninstall.exe", "data/LICENSE.txt",
          "plugins/platforms/qwindows.dll", "plugins/tls/qopensslbackend.dll", "qml/QtQuick/Controls/Material/qmldir"})
        EXPECT_TRUE(QFile::exists(installFolder() + QLatin1Char('/') + QLatin1String(file))) << file;
    EXPECT_TRUE(QFile::exists(userFolder() +
                              QStringLiteral("/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Dorvanex.lnk")));
    // reg ends with a code other than 0 when the key or the value is missing.
    const Ran key = runWine({"reg", "query", kUninstallKey, "/v", "UninstallString"});
    EXPECT_EQ(key.exitCode, 0);
    EXPECT_TRUE(key.output.contains("Uninstall.exe")) << key.output.toStdString();
}

TEST_F(WindowsProgram, StartsOnItsDashboardInVietnameseAndMakesItsDatabaseInDocuments) {
    ensureInstalled();
    const Session session = runProgram(installFolder() + QStringLiteral("/Dorvanex.exe"));
    ASSERT_TRUE(session.started) << session.ran.output.toStdString();
    ASSERT_TRUE(session.window.has_value());
    lookAt(session.picture, "windows-dashboard");
    const QString text = readText(session.picture);
    EXPECT_TRUE(text.contains(QStringLiteral("Xin chào"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Công trình (0)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Chấm công hôm nay"))) << text.toStdString();
    EXPECT_TRUE(session.ran.finished);
    EXPECT_EQ(session.ran.exitCode, 0);
    // Read after runProgram has returned, when the program has closed its database.
    EXPECT_EQ(userVersion(databasePath()), 3);
}

TEST_F(WindowsProgram, KeepsItsDataFromOneStartToTheNext) {
    ensureInstalled();
    const Session first = runProgram(installFolder() + QStringLiteral("/Dorvanex.exe"));
    ASSERT_TRUE(first.started) << first.ran.output.toStdString();
    // The first start makes the database and its tables. Its clean end is required before addSite
    // writes to the same file.
    ASSERT_EQ(first.ran.exitCode, 0);
    // A site the program finds at its next start, as if made in an earlier session.
    ASSERT_TRUE(addSite(databasePath(), "Nhà kho Bình Dương"));
    const Session second = runProgram(installFolder() + QStringLiteral("/Dorvanex.exe"));
    ASSERT_TRUE(second.started) << second.ran.output.toStdString();
    lookAt(second.picture, "windows-dashboard-with-site");
    const QString text = readText(second.picture);
    // The count was 0 on an empty database, so 1 shows that the added row was read.
    EXPECT_TRUE(text.contains(QStringLiteral("Công trình (1)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Bình Dương"))) << text.toStdString();
    EXPECT_EQ(second.ran.exitCode, 0);
    EXPECT_EQ(userVersion(databasePath()), 3);
}

// Takes one piece away from a copy of the installation in each case, and expects exit code 1 and
// an untouched Documents folder. The shared installation has to stay whole for the other tests.
TEST_F(WindowsProgram, ABrokenInstallationEndsWithOneAndWritesNothing) {
    ensureInstalled();
    struct Case {
        const char* label;
        const char* removed;
    };
    for (const Case& k : {Case{"without its data folder", "data"}, Case{"without its engine", "dorvanex_engine.dll"}}) {
        SCOPED_TRACE(k.label);
        // A copy of the installed program that shares its files.
        const QString copy = userFolder() + QStringLiteral("/broken-copy");
        // Clears what an aborted run may have left; cp would otherwise put the new copy inside the
        // existing folder.
        QDir(copy).removeRecursively();
        // -l makes hard links instead of copying contents. Deleting a name in the copy leaves the
        // installed file alone, but writing into a file here would change the installed one too.
        ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-al"), installFolder(), copy}), 0);
        const QString removed = copy + QLatin1Char('/') + QLatin1String(k.removed);
        // One case removes a folder and the other a single file, and each needs its own call.
        QFileInfo(removed).isDir() ? QDir(removed).removeRecursively() : QFile::remove(removed);

        XServer server(QSize(1024, 768));
        Display* display = XOpenDisplay(server.display().toLatin1().constData());
        ASSERT_NE(display, nullptr);
        const Ran ran =
            runWine({windowsPath(copy + QStringLiteral("/Dorvanex.exe"))}, server.display(), [&](QProcess& wine) {
                // A missing engine is told in a message box; the user closes it.
                for (int i = 0; i < 300 && wine.state() == QProcess::Running; ++i) {
                    if (const auto box = dx::test::findWindow(display, "Dorvanex")) {
                        dx::test::askToClose(display, box->window);
                        break;
                    }
                    // Serves as the pause between looks, up to 300 times 200 ms or about a minute,
                    // and returns early when the program ends without showing a box.
                    wine.waitForFinished(200);
                }
            });
        XCloseDisplay(display);
        EXPECT_TRUE(ran.finished);
        EXPECT_EQ(ran.exitCode, 1);
        // A normal start would have made the Dorvanex folder with the database here.
        EXPECT_TRUE(QDir(documents.path()).isEmpty()) << "something was written";
        QDir(copy).removeRecursively();
    }
}

TEST_F(WindowsProgram, UninstallingRemovesTheProgramAndKeepsTheUsersData) {
    // A folder of its own keeps the files of the shared installation in place. The registry key
    // and the Start menu entry are not per folder, so this test removes them for both; the only
    // other test that checks them installs first.
    const QString folder = QStringLiteral("C:\\Dorvanex-uninstall-test");
    const QString linuxFolder = kPrefix + QStringLiteral("/drive_c/Dorvanex-uninstall-test");
    ASSERT_TRUE(install(folder));
    ASSERT_TRUE(QFile::exists(linuxFolder + QStringLiteral("/Dorvanex.exe")));
    QDir().mkpath(documents.filePath(QStringLiteral("Dorvanex")));
    QFile data(databasePath());
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    // Any content will do, since the test only asks whether the file survives.
    data.write("the user's data");
    data.close();

    // _?= keeps the uninstaller in place, so that it is waited for.
    const Ran ran = runWine({windowsPath(linuxFolder + QStringLiteral("/Uninstall.exe")), QStringLiteral("/S"),
                             QStringLiteral("_?=") + folder});
    EXPECT_TRUE(ran.finished);
    EXPECT_EQ(ran.exitCode, 0);
    // Uninstall.exe is not in this list: run in place, it cannot delete itself while it is
    // running.
    for (const char* file : {"Dorvanex.exe", "dorvanex_engine.dll", "Qt6Core.dll", "qt.conf", "data", "plugins", "qml"})
        EXPECT_FALSE(QFileInfo::exists(linuxFolder + QLatin1Char('/') + QLatin1String(file))) << file;
    EXPECT_FALSE(QFile::exists(userFolder() +
                               QStringLiteral("/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Dorvanex.lnk")));
    EXPECT_NE(runWine({"reg", "query", kUninstallKey}).exitCode, 0);
    EXPECT_TRUE(QFile::exists(databasePath()));
    // Removes what the uninstaller had to leave, so that the next run starts without this folder.
    QDir(linuxFolder).removeRecursively();
}

} // namespace
