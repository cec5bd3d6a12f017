/*
 * Tests start-up and ending of a program on this platform, mostly by running a probe program as a
 * child process and matching the lines it prints. The probe's mode and settings come from
 * environment variables set on its command line. Headless tests call the exit and environment
 * functions in this process instead.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/headless.h"

namespace fs = std::filesystem;

namespace {

struct ProbeRun {
    std::string out;
    int exitCode = -1;
};

// Runs the probe program with the given environment, started from "/".
ProbeRun RunProbe(const std::string& program, const std::string& env) {
    // The path is single-quoted because it may hold spaces and non-ASCII bytes; starting from "/"
    // lets the probe show that it moves to its own directory, and stderr is dropped so only
    // printed lines are matched.
    std::string cmd = "cd / && env " + env + " '" + program + "' 2>/dev/null";
    ProbeRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.out += buf;
    int status = ::pclose(p);
    // A child killed by a signal reads as -1, as a failed popen does.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The newline makes the match end at the line's end, so "held=1" does not match "held=10".
bool Has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

TEST(App, StartsInTheProgramDirectoryAndRunsExitHandlersLastFirst) {
    char tmpl[] = "/tmp/app_test_XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    const fs::path dir = fs::path(tmpl) / "Zum brell ü";
    fs::create_directories(dir);
    fs::copy_file(PLATFORM_PROBE, dir / "probe");
    fs::permissions(dir / "probe", fs::perms::owner_all);

    // PROBE_NAME is the single byte 0xFC made by the shell's printf.
    ProbeRun r = RunProbe((dir / "probe").string(), "PROBE_MODE=app PROBE_NAME=$(printf '\\374')");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(Has(r.out, "cwd=" + dir.string())) << r.out;
    EXPECT_TRUE(Has(r.out, "appdir=" + dir.string())) << r.out;
    EXPECT_TRUE(Has(r.out, "appfile=" + (dir / "probe").string())) << r.out;
    EXPECT_TRUE(Has(r.out, "launch=/")) << r.out;
    EXPECT_TRUE(Has(r.out, "name=ü")) << r.out;  // not UTF-8: taken as Latin-1
    EXPECT_NE(r.out.find("handler 3\nhandler 2\nhandler 1\n"), std::string::npos) << r.out;

    // The clock starts below 2^20 ms (plus the moment start-up took).
    size_t at = r.out.find("clock=");
    ASSERT_NE(at, std::string::npos);
    // Skips the six characters of "clock=".
    long long clock = std::atoll(r.out.c_str() + at + 6);
    EXPECT_GE(clock, 0);
    // Up to ten seconds are allowed for start-up.
    EXPECT_LT(clock, (1 << 20) + 10000);
    fs::remove_all(tmpl);
}

TEST(App, SoundDroppedByTheGamePlaysOutOnTheDeviceOrIsSilentWithout) {
    ProbeRun r = RunProbe(PLATFORM_PROBE, "PROBE_MODE=sound SDL_AUDIODRIVER=dummy");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(Has(r.out, "held=1")) << r.out;
    EXPECT_TRUE(Has(r.out, "finished=1")) << r.out;

    r = RunProbe(PLATFORM_PROBE, "PROBE_MODE=sound SDL_AUDIODRIVER=no_such_driver");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(Has(r.out, "held=0")) << r.out;  // Play gave a channel; nothing keeps it
}

TEST(App, HeadlessExitRunsHandlersLastFirstAndThrows) {
    headless::Install();
    headless::ClearExitHandlers();
    std::vector<int> order;
    for (int i = 1; i <= 3; ++i) AddExitHandler([&order, i] { order.push_back(i); });
    EXPECT_THROW(ExitProgram(), headless::ProgramExit);
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
    // The second exit still throws, but no handler runs again.
    EXPECT_THROW(ExitProgram(), headless::ProgramExit);  // each handler runs once
    EXPECT_EQ(order.size(), 3u);
}

TEST(App, EnvironmentVariablesAreEmptyWhenUnset) {
    ::setenv("APP_TEST_VALUE", "Grüße", 1);
    EXPECT_EQ(GetEnvVar("APP_TEST_VALUE"), "Grüße");
    ::unsetenv("APP_TEST_VALUE");
    // An unset variable reads as an empty string, not as an error.
    EXPECT_EQ(GetEnvVar("APP_TEST_VALUE"), "");
}

}  // namespace
