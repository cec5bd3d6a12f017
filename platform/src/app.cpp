#include "platform/app.h"

#include <SDL.h>
#include <limits.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core_internal.h"
#include "internal.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/text.h"

namespace {

std::string g_launchDir, g_appFile, g_appDir;
std::vector<std::function<void()>> g_exitHandlers;
volatile std::sig_atomic_t g_hangup = 0;

void OnHangup(int) { g_hangup = 1; }

// A hang-up (the terminal or session gone) asks the game to close, as SIGTERM does, so that its
// exit handlers write the scores and options; started under nohup it stays ignored. A write to a
// display connection that is gone must fail, so that the X library reports the connection lost and
// the game closes as it does when its window is lost, instead of ending at once by SIGPIPE.
void CatchSignals() {
    struct sigaction old {};
    if (::sigaction(SIGHUP, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
        struct sigaction hangup {};
        hangup.sa_handler = OnHangup;
        sigemptyset(&hangup.sa_mask);
        hangup.sa_flags = SA_RESTART;
        ::sigaction(SIGHUP, &hangup, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

std::string ParentDir(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string CurrentDir() {
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

// Each is taken off before it runs, so a handler that ends the program itself does not run twice.
void RunExitHandlers() {
    while (!g_exitHandlers.empty()) {
        auto handler = std::move(g_exitHandlers.back());
        g_exitHandlers.pop_back();
        handler();
    }
}

}  // namespace

const std::string& LaunchDir() { return g_launchDir; }
const std::string& AppFile() { return g_appFile; }
const std::string& AppDir() { return g_appDir; }

void AddExitHandler(std::function<void()> handler) {
    if (handler) g_exitHandlers.push_back(std::move(handler));
}

// Handlers run while window and sound are alive (a closing jingle must be heard).
void ExitProgram() {
    RunExitHandlers();
    if (platform_internal::HeadlessActive()) throw headless::ProgramExit{0};
    platform_internal::GraphicsShutdown();
    platform_internal::AudioShutdown();
    SDL_Quit();
    std::exit(0);
}

// Values that are not UTF-8 are taken as Latin-1.
std::string GetEnvVar(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    if (!v) return {};
    std::string out;
    for (char32_t cp : TextToCodepoints(v)) out += CharToString(static_cast<int>(cp));
    return out;
}

namespace platform_internal {

void AppStart(const char* argv0) {
    (void)ElapsedMilliseconds();  // the clock starts with the program
    CatchSignals();
    g_launchDir = CurrentDir();
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        g_appFile.assign(buf, static_cast<size_t>(n));
    } else if (argv0 && ::realpath(argv0, buf)) {
        g_appFile = buf;
    }
    g_appDir = g_appFile.empty() ? g_launchDir : ParentDir(g_appFile);
    // Assets and saves are found beside the program wherever it was started from.
    if (!g_appDir.empty() && ::chdir(g_appDir.c_str()) != 0) g_appDir = g_launchDir;
}

void ClearExitHandlers() { g_exitHandlers.clear(); }

bool HangupReceived() { return g_hangup != 0; }

// Nothing may touch the window or GL again, and the library's teardown of them would: the
// handlers (scores, options) still run, sound closes, and the program ends here.
void ExitWithoutDisplay() {
    RunExitHandlers();
    AudioShutdown();
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace platform_internal
