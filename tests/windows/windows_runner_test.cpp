// Dorvanex.exe as Windows runs it, under Wine on a private X server, with the
// test engine (win32/test_engine.cpp) in place of the UI engine. The engine
// and the recording dwmapi.dll write what the program asks of them to
// engine-log.txt beside the program; these tests read that log, the exit
// code and the X server's windows.
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include "wine_support.h"
#include "x_display.h"

namespace {

using dx::test::XServer;

constexpr int kWineWaitMs = 60000;
const QString kProgramFolder = QStringLiteral(DX_WINDOWS_PROGRAMS);
const QString kPrefix = QStringLiteral(DX_WINEPREFIX);

// One line of the log: a name, then name=value fields (values never hold spaces).
struct LogLine {
    QString name;
    QStringList words;
    QMap<QString, QString> fields;
};

class Log {
public:
    Log() = default;
    explicit Log(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            if (raw.isEmpty())
                continue;
            LogLine line;
            const QStringList words = QString::fromUtf8(raw).split(QLatin1Char(' '));
            line.name = words.first();
            line.words = words.mid(1);
            for (const QString& word : line.words) {
                const qsizetype equals = word.indexOf(QLatin1Char('='));
                if (equals > 0)
                    line.fields.insert(word.left(equals), word.mid(equals + 1));
            }
            lines_.append(line);
        }
    }
    const QList<LogLine>& lines() const { return lines_; }
    QList<LogLine> named(const QString& name) const {
        QList<LogLine> found;
        for (const LogLine& line : lines_)
            if (line.name == name)
                found.append(line);
        return found;
    }
    std::optional<LogLine> first(const QString& name) const {
        const auto found = named(name);
        return found.isEmpty() ? std::nullopt : std::optional<LogLine>(found.first());
    }
    // Position of the first line with that name; -1 when there is none.
    int indexOf(const QString& name) const {
        for (int i = 0; i < lines_.size(); ++i)
            if (lines_[i].name == name)
                return i;
        return -1;
    }
    QStringList names() const {
        QStringList all;
        for (const LogLine& line : lines_)
            all.append(line.name);
        return all;
    }

private:
    QList<LogLine> lines_;
};

QRect rectOf(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return {};
    return QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
}

QSize sizeOf(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

// For readable failure messages.
std::vector<std::string> texts(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& text : list)
        out.push_back(text.toStdString());
    return out;
}

std::string unhex(const QString& text) { return QByteArray::fromHex(text.toLatin1()).toStdString(); }

QProcessEnvironment wineEnvironment(const QString& display) {
    // The recording dwmapi.dll beside the program in place of Wine's own.
    return dx::test::wineEnvironment(kPrefix, display, QStringLiteral("dwmapi=n"));
}

using dx::test::stop;

// Waits until this prefix's wineserver has ended, so that the next program
// starts a new one on its own X server.
void waitForWineServer() { dx::test::waitForWineServer(QStringLiteral(DX_WINESERVER), kPrefix); }

// Runs a Wine tool to its end on a small X server of its own; its exit code.
int runWineTool(const QStringList& arguments) {
    XServer server(QSize(640, 480));
    if (server.display().isEmpty())
        return -1;
    QProcess wine;
    wine.setProcessEnvironment(wineEnvironment(server.display()));
    wine.start(QStringLiteral(DX_WINE64), arguments);
    const bool finished = wine.waitForFinished(120000);
    stop(wine);
    waitForWineServer();
    return finished && wine.exitStatus() == QProcess::NormalExit ? wine.exitCode() : -1;
}

// The prefix under the build folder, made on first use (about 15 s).
bool ensurePrefix() {
    if (QFile::exists(kPrefix + QStringLiteral("/system.reg")))
        return true;
    QDir().mkpath(kPrefix);
    runWineTool({QStringLiteral("wineboot"), QStringLiteral("--init")});
    return QFile::exists(kPrefix + QStringLiteral("/system.reg"));
}

const QString kThemeKey = QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize");

// Sets "AppsUseLightTheme" of the prefix's user, or removes it.
bool setLightTheme(std::optional<int> value) {
    if (value)
        return runWineTool({"reg", "add", kThemeKey, "/v", "AppsUseLightTheme", "/t", "REG_DWORD", "/d",
                            QString::number(*value), "/f"}) == 0;
    runWineTool({"reg", "delete", kThemeKey, "/v", "AppsUseLightTheme", "/f"});
    return true;
}

struct RunOptions {
    QSize screen{1280, 720};
    std::optional<QRect> workArea; // none: the whole screen
    QStringList arguments;
    QMap<QString, QString> engine; // DORVANEX_TEST_ENGINE_<name>=value
    bool probe = true;             // the engine probes and closes the window
    QString program = QStringLiteral("Dorvanex.exe");
    // Called while the program runs, with the X connection and the log's path.
    std::function<void(Display*, QProcess&, const QString&)> whileRunning;
};

struct RunResult {
    bool finished = false;
    int exitCode = -1;
    Log log;
};

class WindowsRunner : public testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            GTEST_SKIP() << "Xvfb is missing: run scripts/setup";
        ASSERT_TRUE(QFile::exists(kProgramFolder + QStringLiteral("/Dorvanex.exe")));
        ASSERT_TRUE(ensurePrefix()) << "no Wine prefix could be made in " << kPrefix.toStdString();
    }

    // Copies the Windows programs into a folder of their own and runs one.
    RunResult run(const RunOptions& options) {
        RunResult result;
        QTemporaryDir folder;
        for (const char* name : {"Dorvanex.exe", "dorvanex_engine.dll", "dwmapi.dll",
                                 "launch_with_invalid_arguments.exe", "convert_arguments.exe"})
            if (!QFile::copy(kProgramFolder + QLatin1Char('/') + QLatin1String(name),
                             folder.filePath(QLatin1String(name))))
                ADD_FAILURE() << "cannot copy " << name;
        const QString logPath = folder.filePath(QStringLiteral("engine-log.txt"));

        XServer server(options.screen);
        if (server.display().isEmpty()) {
            ADD_FAILURE() << "no Xvfb server could be started";
            return result;
        }
        Display* display = XOpenDisplay(server.display().toLatin1().constData());
        if (!display) {
            ADD_FAILURE() << "cannot open " << server.display().toStdString();
            return result;
        }
        if (options.workArea)
            dx::test::setWorkArea(display, *options.workArea);

        QProcessEnvironment env = wineEnvironment(server.display());
        if (options.probe)
            env.insert(QStringLiteral("DORVANEX_TEST_ENGINE_PROBE"), QStringLiteral("1"));
        for (auto it = options.engine.begin(); it != options.engine.end(); ++it)
            env.insert(QStringLiteral("DORVANEX_TEST_ENGINE_") + it.key(), it.value());
        QProcess wine;
        wine.setProcessEnvironment(env);
        wine.setWorkingDirectory(folder.path());
        wine.start(QStringLiteral(DX_WINE64), QStringList{folder.filePath(options.program)} + options.arguments);
        if (wine.waitForStarted(kWineWaitMs) && options.whileRunning)
            options.whileRunning(display, wine, logPath);
        result.finished = wine.waitForFinished(kWineWaitMs) && wine.exitStatus() == QProcess::NormalExit;
        if (result.finished)
            result.exitCode = wine.exitCode();
        stop(wine);
        waitForWineServer();
        XCloseDisplay(display);
        result.log = Log(logPath);
        return result;
    }

    // Runs one of the helper programs, which must end with 0, and answers the
    // log lines of that name as (first word, second word decoded).
    std::vector<std::pair<std::string, std::string>> runHelper(const QString& program, const char* lineName) {
        RunOptions options;
        options.program = program;
        const RunResult result = run(options);
        EXPECT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0);
        std::vector<std::pair<std::string, std::string>> found;
        for (const LogLine& line : result.log.named(QString::fromLatin1(lineName)))
            found.emplace_back(line.words.value(0).toStdString(), unhex(line.words.value(1)));
        return found;
    }

    std::string logText(const RunResult& result) { return result.log.names().join(QLatin1Char(' ')).toStdString(); }
};

TEST_F(WindowsRunner, OpensCentredInTheWorkAreaAtTheMonitorsScale) {
    struct Case {
        const char* label;
        QSize screen;
        std::optional<QRect> workArea;
        QString dpi; // empty: what Wine says (96)
        QRect window;
        QSize minimumTrackSize;
    };
    const Case cases[] = {
        {"1280 by 720 at 100 %", QSize(1280, 720), std::nullopt, "", QRect(12, 12, 1256, 696), QSize(360, 480)},
        {"large monitor at 150 %", QSize(2560, 1600), std::nullopt, "144", QRect(320, 200, 1920, 1200),
         QSize(540, 720)},
        {"panels around a smaller work area", QSize(1920, 1080), QRect(100, 50, 1200, 700), "",
         QRect(112, 62, 1176, 676), QSize(360, 480)},
        {"work area below the minimum size", QSize(1024, 768), QRect(0, 0, 340, 460), "", QRect(12, 12, 316, 436),
         QSize(340, 460)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        RunOptions options;
        options.screen = k.screen;
        options.workArea = k.workArea;
        if (!k.dpi.isEmpty())
            options.engine.insert(QStringLiteral("DPI"), k.dpi);
        const RunResult result = run(options);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0) << logText(result);

        const auto geometry = result.log.first(QStringLiteral("geometry"));
        ASSERT_TRUE(geometry.has_value()) << logText(result);
        EXPECT_EQ(rectOf(geometry->fields.value("window")), k.window);
        // The engine's view fills the client area, from the start.
        const QRect client = rectOf(geometry->fields.value("client"));
        EXPECT_EQ(rectOf(geometry->fields.value("view")), client);
        EXPECT_EQ(geometry->fields.value("child_of_top_level"), "1");
        EXPECT_EQ(unhex(geometry->fields.value("title")), "Dorvanex");
        const auto created = result.log.first(QStringLiteral("view_controller_create"));
        ASSERT_TRUE(created.has_value());
        EXPECT_EQ(QSize(created->fields.value("width").toInt(), created->fields.value("height").toInt()),
                  client.size());

        const auto minimum = result.log.first(QStringLiteral("min_track_size"));
        ASSERT_TRUE(minimum.has_value());
        EXPECT_EQ(sizeOf(minimum->words.value(0)), k.minimumTrackSize);
    }
}

TEST_F(WindowsRunner, ShowsTheWindowOnlyAfterTheFirstFrameAndEndsWithZeroWhenClosed) {
    RunOptions options;
    options.probe = false;
    options.engine.insert(QStringLiteral("FRAME_DELAY_MS"), QStringLiteral("1500"));
    bool seenBeforeFrame = false;
    bool seenAfterFrame = false;
    options.whileRunning = [&](Display* display, QProcess& wine, const QString& logPath) {
        QElapsedTimer timer;
        timer.start();
        // Until the engine's first frame, no window of the program may be seen.
        while (wine.state() == QProcess::Running && timer.elapsed() < kWineWaitMs) {
            // The window first, then the log: the engine logs a frame before
            // the window is shown, so a window seen with no frame logged after
            // it was seen too early.
            const bool windowSeen = dx::test::findWindow(display, "Dorvanex").has_value();
            if (Log(logPath).indexOf(QStringLiteral("frame")) >= 0)
                break;
            seenBeforeFrame = seenBeforeFrame || windowSeen;
            QThread::msleep(50);
        }
        std::optional<dx::test::Seen> seen;
        while (!seen && wine.state() == QProcess::Running && timer.elapsed() < kWineWaitMs) {
            seen = dx::test::findWindow(display, "Dorvanex");
            QThread::msleep(50);
        }
        seenAfterFrame = seen.has_value();
        // What the window manager sends when the user clicks the close button.
        if (seen)
            dx::test::askToClose(display, seen->window);
    };
    const RunResult result = run(options);
    EXPECT_FALSE(seenBeforeFrame);
    EXPECT_TRUE(seenAfterFrame) << logText(result);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);

    const auto redraw = result.log.first(QStringLiteral("force_redraw"));
    const auto frame = result.log.first(QStringLiteral("frame"));
    const auto after = result.log.first(QStringLiteral("after_next_frame_callback"));
    ASSERT_TRUE(redraw && frame && after) << logText(result);
    EXPECT_EQ(redraw->fields.value("top_level_visible"), "0");
    EXPECT_EQ(frame->fields.value("top_level_visible"), "0");
    EXPECT_EQ(after->fields.value("top_level_visible"), "1");
    // The callback is asked for once and the engine ends with the window.
    EXPECT_EQ(result.log.named(QStringLiteral("next_frame_callback")).size(), 1);
    EXPECT_GT(result.log.indexOf(QStringLiteral("view_controller_destroy")), result.log.indexOf("frame"));
}

TEST_F(WindowsRunner, RegistersThePluginsInOrderBeforeAskingForTheFirstFrame) {
    const RunResult result = run({});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    QStringList registered;
    for (const LogLine& line : result.log.named(QStringLiteral("plugin_registrar")))
        registered.append(line.words.value(0));
    EXPECT_EQ(texts(registered),
              std::vector<std::string>({"secure_storage", "time_zone", "printing", "url_launcher", "sharing"}));
    const int firstPlugin = result.log.indexOf(QStringLiteral("plugin_registrar"));
    EXPECT_GT(firstPlugin, result.log.indexOf(QStringLiteral("view_controller_create")));
    EXPECT_LT(firstPlugin + 4, result.log.indexOf(QStringLiteral("next_frame_callback")));
}

TEST_F(WindowsRunner, OpensNoConsoleWithoutADebuggerOrAParentConsole) {
    // Started from a pipe, as a double-click starts it: no console to attach to.
    const RunResult result = run({});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    const auto created = result.log.first(QStringLiteral("view_controller_create"));
    ASSERT_TRUE(created.has_value()) << logText(result);
    EXPECT_EQ(created->fields.value("console"), "0");
    EXPECT_FALSE(result.log.first(QStringLiteral("resync_output_streams")).has_value());
}

TEST_F(WindowsRunner, PassesItsArgumentsToTheEngineAsUtf8) {
    const QStringList arguments{"Nguyễn Văn Ánh", "", "hai từ", "日本語", "--site=Đà Nẵng"};
    RunOptions options;
    options.arguments = arguments;
    const RunResult result = run(options);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    const auto lines = result.log.named(QStringLiteral("argument"));
    ASSERT_EQ(result.log.first(QStringLiteral("argument_count"))->words.value(0).toInt(), arguments.size());
    ASSERT_EQ(lines.size(), arguments.size()) << logText(result);
    for (int i = 0; i < arguments.size(); ++i) {
        EXPECT_EQ(lines[i].words.value(0).toInt(), i);
        EXPECT_EQ(unhex(lines[i].words.value(1)), arguments[i].toStdString()) << "argument " << i;
    }
    // The engine's project is the "data" folder beside the program.
    const auto folder = result.log.first(QStringLiteral("data_folder"));
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(QString::fromStdString(unhex(folder->words.value(0))).endsWith(QLatin1String("\\data")));
}

TEST_F(WindowsRunner, PassesArgumentsThatAreNotValidUtf16AsEmptyTexts) {
    // The launcher starts the program with lone surrogates, an empty argument
    // and a character outside the basic plane (see the launcher).
    std::vector<std::string> received;
    for (const auto& [index, text] : runHelper(QStringLiteral("launch_with_invalid_arguments.exe"), "argument"))
        received.push_back(text);
    EXPECT_EQ(received, std::vector<std::string>({"", "ok", "", "", "\xF0\x9F\x98\x80"}));
}

TEST_F(WindowsRunner, ConvertsAtMostTheFirst32767UnitsOfAnArgument) {
    QMap<QString, std::string> converted;
    for (const auto& [label, text] : runHelper(QStringLiteral("convert_arguments.exe"), "converted"))
        converted.insert(QString::fromStdString(label), text);
    std::string twoByte;
    for (int i = 0; i < 32767; ++i)
        twoByte += "\xC3\xA9";
    // Compared whole, without printing 32,767 characters on a failure.
    const auto same = [&](const char* label, const std::string& expected) {
        const std::string actual = converted.value(label);
        EXPECT_TRUE(actual == expected) << label << ": " << actual.size() << " bytes, not " << expected.size();
    };
    same("longer_than_the_limit", std::string(32767, 'a'));
    same("two_byte_characters_up_to_the_limit", twoByte);
    // Cut between the halves of a pair, the rest is not valid UTF-16.
    EXPECT_TRUE(converted.contains("pair_split_by_the_limit"));
    EXPECT_EQ(converted.value("pair_split_by_the_limit", "missing"), "");
    same("pair_within_the_limit", std::string(32765, 'a') + "\xF0\x9F\x98\x80");
    EXPECT_EQ(converted.value("null", "missing"), "");
}

TEST_F(WindowsRunner, EndsWithOneWhenTheEngineCannotMakeItsView) {
    for (const char* failure : {"view", "controller"}) {
        SCOPED_TRACE(failure);
        RunOptions options;
        options.engine.insert(QStringLiteral("FAIL"), QString::fromLatin1(failure));
        const RunResult result = run(options);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 1) << logText(result);
        EXPECT_TRUE(result.log.first(QStringLiteral("view_controller_create")).has_value());
        EXPECT_FALSE(result.log.first(QStringLiteral("plugin_registrar")).has_value());
        EXPECT_FALSE(result.log.first(QStringLiteral("frame")).has_value());
        // A controller without a view is ended, not left behind.
        EXPECT_EQ(result.log.first(QStringLiteral("view_controller_destroy")).has_value(),
                  std::string(failure) == "view");
    }
}

TEST_F(WindowsRunner, TitleBarFollowsAppsUseLightTheme) {
    struct Case {
        std::optional<int> lightTheme;
        QStringList darkModeValues; // DWMWA_USE_IMMERSIVE_DARK_MODE as set, in order
    };
    // With a value, the engine flips it and tells the window, as Windows does
    // when the user switches app mode.
    const Case cases[] = {
        {0, {"1", "0"}},
        {1, {"0", "1"}},
        {std::nullopt, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lightTheme ? k.lightTheme.value() : -1);
        ASSERT_TRUE(setLightTheme(k.lightTheme));
        RunOptions options;
        if (k.lightTheme)
            options.engine.insert(QStringLiteral("FLIP_THEME"), QStringLiteral("1"));
        const RunResult result = run(options);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.exitCode, 0);
        QStringList values;
        for (const LogLine& line : result.log.named(QStringLiteral("dwm_set_window_attribute"))) {
            EXPECT_EQ(line.fields.value("attribute"), "20");
            EXPECT_EQ(line.fields.value("size"), "4");
            EXPECT_EQ(line.fields.value("top_level"), "1");
            values.append(line.fields.value("value"));
        }
        EXPECT_EQ(texts(values), texts(k.darkModeValues)) << logText(result);
        // The first one before the engine starts: the window is made with it.
        if (!values.isEmpty()) {
            EXPECT_LT(result.log.indexOf(QStringLiteral("dwm_set_window_attribute")),
                      result.log.indexOf(QStringLiteral("view_controller_create")));
        }
    }
    setLightTheme(std::nullopt);
}

TEST_F(WindowsRunner, LetsTheEngineSeeMessagesFirstAndFollowsSuggestedDpiRectangles) {
    const RunResult result = run({});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    // A message the engine handles gets the engine's answer.
    EXPECT_EQ(result.log.first(QStringLiteral("ping_answer"))->words.value(0), "4242");
    // A font change makes the engine read the system's fonts again.
    EXPECT_TRUE(result.log.first(QStringLiteral("reload_system_fonts")).has_value());
    // WM_DPICHANGED moves the window to the suggested rectangle, and the view follows.
    const auto moved = result.log.first(QStringLiteral("after_dpi_change"));
    ASSERT_TRUE(moved.has_value()) << logText(result);
    EXPECT_EQ(rectOf(moved->fields.value("window")), QRect(40, 30, 1000, 600));
    EXPECT_EQ(rectOf(moved->fields.value("view")), rectOf(moved->fields.value("client")));
}

TEST_F(WindowsRunner, DeclaresItsManifestVersionAndIcon) {
    const RunResult result = run({});
    ASSERT_TRUE(result.finished);
    const auto manifest = result.log.first(QStringLiteral("manifest"));
    ASSERT_TRUE(manifest.has_value()) << logText(result);
    const QString text = QString::fromStdString(unhex(manifest->words.value(0)));
    EXPECT_TRUE(text.contains(QLatin1String("<requestedExecutionLevel level=\"asInvoker\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String(">PerMonitorV2</dpiAwareness>")));
    EXPECT_TRUE(text.contains(QLatin1String("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>")));
    // Wine reads the manifest's DPI awareness: DPI_AWARENESS_PER_MONITOR_AWARE.
    EXPECT_EQ(result.log.first(QStringLiteral("dpi_awareness"))->words.value(0), "2");

    QMap<QString, std::string> version;
    for (const LogLine& line : result.log.named(QStringLiteral("version")))
        for (auto it = line.fields.begin(); it != line.fields.end(); ++it)
            version.insert(it.key(), it.key() == "fixed" ? it.value().toStdString() : unhex(it.value()));
    EXPECT_EQ(version.value("ProductName"), "Dorvanex");
    EXPECT_EQ(version.value("ProductVersion"), "1.3.1+7");
    EXPECT_EQ(version.value("FileVersion"), "1.3.1+7");
    EXPECT_EQ(version.value("fixed"), "1.3.1.7");

    const auto icon = result.log.first(QStringLiteral("icon"));
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->fields.value("sizes"), "256,128,64,48,32,24,16");
    EXPECT_EQ(icon->fields.value("loads"), "1");
}

} // namespace
