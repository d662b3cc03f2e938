// Start-up of the program, run on demand: build/tests/benchmarks/startup_bench
// Measures the time from starting the process to its first frame shown and the
// resident memory (VmRSS) at that moment, on the offscreen platform and on a
// private Xvfb server (xcb, OpenGL through Mesa). Every start gets a fresh home
// folder, so it is a first start with a new database.
#include "dorvanex_engine.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kBound = std::chrono::seconds(20);

// VmRSS of a running process in KiB; -1 when it cannot be read.
long residentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// Reads fd until `needle` arrives, the writer closes it, or the deadline passes.
bool waitForText(int fd, const std::string& needle, Clock::time_point deadline, std::string& seen) {
    while (seen.find(needle) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        seen.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

struct Child {
    pid_t pid = -1;
    int output = -1; // read end of the pipe on the given descriptor
};

// Starts a program with its `fd` on a pipe, everything else of its output dropped.
std::optional<Child> spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int fd) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The read end goes first: it may hold the very number `fd` is.
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], fd);
    if (pipeFds[1] != fd)
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    Child child;
    const int failed = posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (failed) {
        close(pipeFds[0]);
        return std::nullopt;
    }
    child.output = pipeFds[0];
    return child;
}

void end(Child& child) {
    kill(child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
    close(child.output);
}

// The environment without what each start sets for itself.
std::vector<std::string> baseEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name == "HOME" || name == "DISPLAY" || name == "QT_QPA_PLATFORM" || name == "WAYLAND_DISPLAY" ||
            name == "DORVANEX_REPORT_FIRST_FRAME" || name == "QT_SCALE_FACTOR" || name.rfind("XDG_", 0) == 0)
            continue;
        env.push_back(entry);
    }
    return env;
}

// A private Xvfb server for the xcb runs, shared by all of them.
class XServer {
public:
    XServer() {
        auto child = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"},
                           baseEnvironment(), 3);
        if (!child)
            return;
        child_ = *child;
        std::string seen;
        if (waitForText(child_.output, "\n", Clock::now() + kBound, seen))
            display_ = ":" + seen.substr(0, seen.find('\n'));
    }
    ~XServer() {
        if (child_.pid > 0)
            end(child_);
    }
    const std::string& display() const { return display_; }

private:
    Child child_;
    std::string display_;
};

struct Start {
    double seconds = 0;
    long rssKib = -1;
    std::string error;
};

Start startOnce(const std::string& platform, const std::string& display) {
    Start result;
    char homeTemplate[] = "/tmp/dorvanex-bench-XXXXXX";
    if (!mkdtemp(homeTemplate)) {
        result.error = "no temporary folder";
        return result;
    }
    const std::string home = homeTemplate;
    auto env = baseEnvironment();
    env.push_back("HOME=" + home);
    env.push_back("XDG_RUNTIME_DIR=" + home);
    env.push_back("QT_QPA_PLATFORM=" + platform);
    env.push_back("DORVANEX_REPORT_FIRST_FRAME=1");
    if (!display.empty())
        env.push_back("DISPLAY=" + display);

    const auto begin = Clock::now();
    auto child = spawn({DX_RUNNER_PROGRAM}, env, 2);
    if (!child) {
        result.error = "the program did not start";
    } else {
        std::string seen;
        if (waitForText(child->output, DX_ENGINE_FIRST_FRAME_MARKER, begin + kBound, seen)) {
            result.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
            result.rssKib = residentKib(child->pid);
        } else {
            result.error = "no first frame within 20 s: " + seen.substr(0, 500);
        }
        end(*child);
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}

void StartToFirstFrame(benchmark::State& state, const std::string& platform) {
    std::optional<XServer> server;
    if (platform == "xcb") {
        server.emplace();
        if (server->display().empty()) {
            state.SkipWithError("no Xvfb server could be started");
            return;
        }
    }
    double rssTotal = 0;
    long rssMax = 0;
    for (auto _ : state) {
        const Start start = startOnce(platform, server ? server->display() : std::string());
        if (!start.error.empty()) {
            state.SkipWithError(start.error.c_str());
            return;
        }
        state.SetIterationTime(start.seconds);
        rssTotal += static_cast<double>(start.rssKib);
        rssMax = std::max(rssMax, start.rssKib);
    }
    state.counters["rss_MiB_mean"] = rssTotal / static_cast<double>(state.iterations()) / 1024.0;
    state.counters["rss_MiB_max"] = static_cast<double>(rssMax) / 1024.0;
}

BENCHMARK_CAPTURE(StartToFirstFrame, offscreen, std::string("offscreen"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(StartToFirstFrame, xcb_on_xvfb, std::string("xcb"))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

BENCHMARK_MAIN();
