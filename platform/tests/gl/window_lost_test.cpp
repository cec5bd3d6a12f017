// The window taken away from outside, in a real X server: destroyed by another client, asked to
// close by the window manager, its connection killed, or the server itself gone. Either way the
// exit handlers run and the program ends with code 0; only a lost connection skips the rest of the
// frame loop. A server gone before the window is open is a window that could not open: one line and
// code 1. A hang-up counts as SIGTERM does, and with no display at all the program says so and
// fails instead of running unseen. Video starts before any thread of the program's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../probe_process.h"

// After the test framework: the X headers define None, Bool and Status as macros.
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace {

using fixture::Slurp;

// The probe run in window mode (or the mode `env` names).
struct Probe : fixture::ProbeProcess {
    explicit Probe(const std::vector<std::string>& env = {}) : ProbeProcess("window", env) {}
    // Running the probe program, no longer the test's fork of itself.
    bool WaitExec() const {
        const fs::path probe = fs::canonical(PLATFORM_PROBE);
        // Forking a sanitizer build's process can take seconds on a crowded machine.
        for (int tries = 0; tries < 30000; ++tries) {
            std::error_code error;
            if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == probe) return true;
            usleep(1000);
        }
        return false;
    }
    // Up and drawing.
    bool WaitOpen() const {
        for (int tries = 0; tries < 300; ++tries) {
            if (!Out().empty()) return true;
            usleep(100000);
        }
        return false;
    }
    int Wait(int seconds = 120) { return ProbeProcess::Wait(seconds); }
};

// The exit status says the program ended normally with `code`.
::testing::AssertionResult EndedWith(int status, int code, const std::string& err) {
    if (status == -1) return ::testing::AssertionFailure() << "still running; stderr: " << err;
    if (!WIFEXITED(status)) return ::testing::AssertionFailure() << "ended by signal " << WTERMSIG(status);
    if (code >= 0 && WEXITSTATUS(status) != code)
        return ::testing::AssertionFailure() << "exit code " << WEXITSTATUS(status) << "; stderr: " << err;
    if (code < 0 && WEXITSTATUS(status) == 0) return ::testing::AssertionFailure() << "exit code 0";
    return ::testing::AssertionSuccess();
}

// The probe's top-level window, once it is mapped; 0 when it never shows.
Window FindProbeWindow(Display* display) {
    for (int tries = 0; tries < 300; ++tries) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                char* name = nullptr;
                XWindowAttributes attributes;
                if (XFetchName(display, children[i], &name) && name &&
                    std::strcmp(name, "platform probe window") == 0 &&
                    XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                    found = children[i];
                if (name) XFree(name);
            }
            if (children) XFree(children);
        }
        if (found) return found;
        usleep(100000);
    }
    return 0;
}

TEST(WindowLost, CountsAsACloseRequest) {
    enum How { DESTROY, CLOSE_REQUEST, KILL_CLIENT };
    struct Case {
        const char* what;
        How how;
        const char* out;
        const char* err;  // how stderr's one line starts; empty: nothing said
    } cases[] = {
        {"destroyed by another client", DESTROY, "open\nclose requested\nhandler ran\n",
         "graphics: the window is lost (X error "},
        {"asked to close", CLOSE_REQUEST, "open\nclose requested\nhandler ran\n", ""},
        {"its connection killed", KILL_CLIENT, "open\nhandler ran\n",
         "graphics: the connection to the display is lost; closing\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probe probe;
        // Taken away once it is up and drawing.
        probe.WaitOpen();
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "needs an X server";
        Window window = FindProbeWindow(display);
        EXPECT_NE(window, 0u) << probe.Err();
        if (window && c.how == DESTROY) {
            XDestroyWindow(display, window);
        } else if (window && c.how == KILL_CLIENT) {
            XKillClient(display, window);
        } else if (window) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, window, False, NoEventMask, &event);
        }
        XSync(display, False);
        XCloseDisplay(display);
        if (!window) continue;

        EXPECT_TRUE(EndedWith(probe.Wait(), 0, probe.Err()));
        EXPECT_EQ(probe.Out(), c.out);
        const std::string err = probe.Err();
        if (*c.err) {
            EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
        }
        EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

// A hang-up (terminal or session gone) closes the program as SIGTERM does: its handlers still run.
TEST(WindowLost, HangupCountsAsTerminate) {
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        Probe probe;
        ASSERT_TRUE(probe.WaitOpen()) << probe.Err();
        ::kill(probe.pid, signal);
        EXPECT_TRUE(EndedWith(probe.Wait(), 0, probe.Err()));
        EXPECT_EQ(probe.Out(), "open\nclose requested\nhandler ran\n");
        EXPECT_EQ(probe.Err(), "");
    }
}

// An X server of the test's own, with no access control: "" when it does not start.
struct OwnServer {
    pid_t pid = -1;
    std::string number;
    OwnServer() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        std::fflush(nullptr);
        pid = ::fork();
        if (pid == 0) {
            ::fcntl(fds[1], F_SETFD, 0);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(101);
        }
        ::close(fds[1]);
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
    }
    ~OwnServer() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

sockaddr_un Address(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// A display number in [from, to) taken for a display of the test's own: claimed by its lock file
// as X servers claim theirs (with our pid: a server takes over a lock without a live one), and
// listened on at its socket. Every descriptor is closed on exec, as all of the test's are: a copy
// of this one in the program under test would keep the display taking connections after the test
// closed it, and the program would wait for an answer forever.
struct ClaimedDisplay {
    int number = -1, fd = -1;
    std::string lock, path;

    ClaimedDisplay(int from, int to) {
        for (int n = from; n < to && number < 0; ++n) {
            const std::string lockPath = "/tmp/.X" + std::to_string(n) + "-lock";
            const int lockFd = ::open(lockPath.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
            if (lockFd < 0) continue;
            char pid[16];
            std::snprintf(pid, sizeof pid, "%10d\n", int(::getpid()));
            const bool written = ::write(lockFd, pid, 11) == 11;
            ::close(lockFd);
            const std::string socketPath = "/tmp/.X11-unix/X" + std::to_string(n);
            ::unlink(socketPath.c_str());  // a stale one: its lock was gone
            const int socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address = Address(socketPath);
            if (written && socketFd >= 0 &&
                ::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(socketFd, 8) == 0) {
                number = n, fd = socketFd, lock = lockPath, path = socketPath;
            } else {
                if (socketFd >= 0) ::close(socketFd);
                ::unlink(socketPath.c_str());
                ::unlink(lockPath.c_str());
            }
        }
    }
    ~ClaimedDisplay() {
        StopListening();
        if (!lock.empty()) ::unlink(lock.c_str());
    }
    ClaimedDisplay(const ClaimedDisplay&) = delete;
    ClaimedDisplay& operator=(const ClaimedDisplay&) = delete;
    // Connections are refused from now on; the number stays claimed.
    void StopListening() {
        if (fd >= 0) ::close(fd), ::unlink(path.c_str());
        fd = -1;
    }
    std::string Name() const { return number < 0 ? "" : ":" + std::to_string(number); }
};

// A display that relays its clients to a real server until it stops taking their requests. From
// then on a client's next write fails while its reads still wait: a server gone between a client's
// last read and its next write, which a real server's end leaves to chance.
class HalfDeadDisplay {
public:
    explicit HalfDeadDisplay(const std::string& serverNumber) : server_("/tmp/.X11-unix/X" + serverNumber) {
        if (display_.number >= 0) relay_ = std::thread([this] { Relay(); });
    }
    ~HalfDeadDisplay() {
        stop_ = true;
        if (relay_.joinable()) relay_.join();
        for (const Pair& p : pairs_)
            if (p.client >= 0) ::close(p.client), ::close(p.server);
    }
    std::string Name() const { return display_.Name(); }
    // Returns once no client's request is taken any more.
    void StopTakingRequests() {
        cut_ = true;
        while (!cutDone_) usleep(1000);
    }

private:
    struct Pair {
        int client, server;
    };
    // All of it, or false; never a signal when the other end is gone.
    static bool Pass(int from, int to) {
        char buffer[65536];
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        for (ssize_t sent = 0; n > 0 && sent < n;) {
            const ssize_t m = ::send(to, buffer + sent, size_t(n - sent), MSG_NOSIGNAL);
            if (m <= 0) return false;
            sent += m;
        }
        return n > 0;
    }
    void Relay() {
        while (!stop_) {
            if (cut_ && !cutDone_) {
                for (const Pair& p : pairs_)
                    if (p.client >= 0) ::shutdown(p.client, SHUT_RD);
                cutDone_ = true;
            }
            std::vector<pollfd> fds{{display_.fd, POLLIN, 0}};
            for (const Pair& p : pairs_) {
                fds.push_back({p.client, short(cutDone_ ? 0 : POLLIN), 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
            for (size_t i = 0; i < pairs_.size(); ++i) {
                Pair& p = pairs_[i];
                const bool readable = fds[1 + 2 * i].revents & (POLLIN | POLLHUP);
                const bool answered = fds[2 + 2 * i].revents & (POLLIN | POLLHUP);
                if ((readable && !Pass(p.client, p.server)) || (answered && !Pass(p.server, p.client))) {
                    ::close(p.client);
                    ::close(p.server);
                    p.client = p.server = -1;  // poll passes over it
                }
            }
            if (fds[0].revents & POLLIN) {
                const int client = ::accept4(display_.fd, nullptr, nullptr, SOCK_CLOEXEC);
                const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_un address = Address(server_);
                if (client >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                    pairs_.push_back({client, server});
                } else {
                    ::close(client);
                    ::close(server);
                }
            }
        }
    }

    std::string server_;
    ClaimedDisplay display_{600, 700};
    std::vector<Pair> pairs_;
    std::atomic<bool> stop_{false}, cut_{false}, cutDone_{false};
    std::thread relay_;
};

// The X server gone under the program, whose next request is a write to the dead connection: that
// must fail like any lost connection, not end the program by SIGPIPE.
TEST(WindowLost, ServerGoneBeforeAWriteCountsAsALostConnection) {
    OwnServer server;
    ASSERT_FALSE(server.number.empty()) << "Xvfb did not start";
    HalfDeadDisplay display(server.number);
    ASSERT_NE(display.Name(), "") << "no display number free";
    char go[] = "/tmp/window_lost_go_XXXXXX";
    ASSERT_TRUE(::mkdtemp(go));
    const fs::path goFile = fs::path(go) / "go";
    Probe probe({"DISPLAY=" + display.Name(), "PROBE_GO=" + goFile.string()});
    ASSERT_TRUE(probe.WaitOpen()) << probe.Err();
    display.StopTakingRequests();
    std::ofstream(goFile).put('\n');
    EXPECT_TRUE(EndedWith(probe.Wait(), 0, probe.Err()));
    EXPECT_EQ(probe.Out(), "open\nhandler ran\n");
    EXPECT_EQ(probe.Err(), "graphics: the connection to the display is lost; closing\n");
    fs::remove_all(go);
}

// The test's own X server, reached through a relay that kills it at a chosen step of a program's
// start-up: as the program first asks for a given extension (the n-th time, over all its
// connections), or a given time after `Start`. From then on no server answers on that display, and
// its number stays claimed, so no other server takes it while the program retries. Or, with
// `SignalInstead`, the server lives on and the program is sent a signal at that step, before the
// request is passed on.
class ServerKilledAt {
public:
    ServerKilledAt(const std::string& extension, int occurrence, int ms)
        : extension_(extension), occurrence_(occurrence), ms_(ms) {}
    ~ServerKilledAt() {
        stop_ = true;
        if (relay_.joinable()) relay_.join();
        Kill();
    }
    std::string Name() const { return server_.number.empty() ? "" : display_.Name(); }
    void Start() {
        start_ = std::chrono::steady_clock::now();
        relay_ = std::thread([this] { Relay(); });
    }
    bool Killed() const { return killed_; }
    void SignalInstead(pid_t pid, int signal) {
        signalTo_ = pid;
        signal_ = signal;
    }
    bool Signalled() const { return signalled_; }

private:
    struct Connection {
        int client, server;
        std::string requests;  // not yet whole
        bool setUp = false;    // the connection's opening block passed
    };
    static unsigned Short(const std::string& b, size_t at) { return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8; }

    // Whether the program's bytes reach the step where the server dies. Requests in the client's
    // byte order, little-endian here.
    bool Reaches(Connection& c, const char* data, size_t size) {
        c.requests.append(data, size);
        for (;;) {
            size_t length = 0;
            if (!c.setUp) {
                if (c.requests.size() < 12) return false;
                length = 12 + (Short(c.requests, 6) + 3) / 4 * 4 + (Short(c.requests, 8) + 3) / 4 * 4;
            } else {
                if (c.requests.size() < 8) return false;
                length = Short(c.requests, 2) * 4;
                if (length == 0) length = (Short(c.requests, 4) | Short(c.requests, 6) << 16) * 4;  // big request
            }
            if (length == 0 || c.requests.size() < length) return false;
            constexpr uint8_t kQueryExtension = 98;
            if (c.setUp && uint8_t(c.requests[0]) == kQueryExtension &&
                c.requests.compare(8, Short(c.requests, 4), extension_) == 0 && ++seen_ == occurrence_)
                return true;
            c.setUp = true;
            c.requests.erase(0, length);
        }
    }
    // All of it, or false; never a signal when the other end is gone.
    static bool Send(int to, const char* data, size_t size) {
        for (size_t sent = 0; sent < size;) {
            const ssize_t m = ::send(to, data + sent, size - sent, MSG_NOSIGNAL);
            if (m <= 0) return false;
            sent += size_t(m);
        }
        return true;
    }
    // The server and every connection to it gone; the display no longer taken.
    void Kill() {
        if (server_.pid > 0) {
            ::kill(server_.pid, SIGKILL);
            ::waitpid(server_.pid, nullptr, 0);
            server_.pid = -1;
        }
        for (Connection& c : connections_)
            if (c.client >= 0) ::close(c.client), ::close(c.server), c.client = -1;
        display_.StopListening();
        killed_ = true;
    }
    // The step reached: false once the server is gone.
    bool Strike() {
        if (signal_ == 0) {
            Kill();
            return false;
        }
        if (!signalled_) ::kill(signalTo_, signal_);
        signalled_ = true;
        return true;
    }
    void Relay() {
        while (!stop_ && !killed_) {
            if (extension_.empty() && !signalled_ &&
                std::chrono::steady_clock::now() - start_ >= std::chrono::milliseconds(ms_) && !Strike())
                break;
            std::vector<pollfd> fds{{display_.fd, POLLIN, 0}};
            for (const Connection& c : connections_) {
                fds.push_back({c.client, POLLIN, 0});
                fds.push_back({c.server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 1) <= 0) continue;
            for (size_t i = 0; i < connections_.size() && !killed_; ++i) {
                Connection& c = connections_[i];
                char buffer[65536];
                bool open = true;
                if (fds[1 + 2 * i].revents & (POLLIN | POLLHUP)) {
                    // Passed on unless it is where the server dies.
                    const ssize_t n = ::read(c.client, buffer, sizeof buffer);
                    if (n > 0 && Reaches(c, buffer, size_t(n)) && !Strike()) break;
                    open = n > 0 && Send(c.server, buffer, size_t(n));
                }
                if (open && (fds[2 + 2 * i].revents & (POLLIN | POLLHUP))) {
                    const ssize_t n = ::read(c.server, buffer, sizeof buffer);
                    open = n > 0 && Send(c.client, buffer, size_t(n));
                }
                if (!open) ::close(c.client), ::close(c.server), c.client = c.server = -1;
            }
            if (!killed_ && (fds[0].revents & POLLIN)) {
                const int client = ::accept4(display_.fd, nullptr, nullptr, SOCK_CLOEXEC);
                const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_un address = Address("/tmp/.X11-unix/X" + server_.number);
                if (client >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                    connections_.push_back({client, server, {}, false});
                } else {
                    ::close(client);
                    ::close(server);
                }
            }
        }
    }

    OwnServer server_;
    std::string extension_;
    int occurrence_, ms_, seen_ = 0;
    ClaimedDisplay display_{700, 800};
    std::vector<Connection> connections_;
    std::chrono::steady_clock::time_point start_;
    std::atomic<bool> stop_{false}, killed_{false}, signalled_{false};
    pid_t signalTo_ = -1;
    int signal_ = 0;
    std::thread relay_;
};

// The steps of start-up at which a test acts, each told by the request in flight.
struct Moment {
    const char* what;
    const char* extension;  // asked for the `occurrence`-th time; none: `ms` after start
    int occurrence, ms;
};
constexpr Moment kStartUpSteps[] = {
    {"as the first connection is made", "BIG-REQUESTS", 1, 0},
    {"as video starts", "XKEYBOARD", 2, 0},
    {"as the window is made", "RANDR", 1, 0},
    {"as GL is looked up", "GLX", 1, 0},
    {"while the GL driver loads", "MIT-SHM", 1, 0},
    {"as the GL context is made current", "MIT-SHM", 3, 0},
    {"at once", "", 0, 0},
};

// The X server killed while the program starts: whatever step it reached, it ends with one line and
// a failed exit (the window never opened) or, once the window is open, as any lost connection does.
// Never by a signal, never with the X library's own words.
TEST(WindowLost, ServerKilledDuringStartUp) {
    const std::string opened = "graphics: the connection to the display is lost; closing\n";
    for (const Moment& m : kStartUpSteps) {
        SCOPED_TRACE(m.what);
        ServerKilledAt display(m.extension, m.occurrence, m.ms);
        ASSERT_NE(display.Name(), "") << "no X server or no display number free";
        Probe probe({"DISPLAY=" + display.Name(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
        display.Start();
        const int status = probe.Wait(60);
        const std::string err = probe.Err();
        EXPECT_TRUE(display.Killed()) << "the program never asked for " << m.extension << "; stderr: " << err;
        ASSERT_NE(status, -1) << "still running; stderr: " << err;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "; stderr: " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        if (WEXITSTATUS(status) == 0) {
            EXPECT_EQ(probe.Out(), "open\nhandler ran\n");
            EXPECT_EQ(err, opened);
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 1) << err;
            EXPECT_EQ(probe.Out(), "");
            EXPECT_EQ(err.rfind("graphics: cannot open the window: ", 0), 0u) << err;
        }
    }
}

// A SIGSEGV sent from outside ends the program by it at every step of start-up, while the window
// opens as before and after; a sent signal never repeats, so one let pass is lost for good.
TEST(WindowLost, SentSegvEndsStartUpByThatSignal) {
    std::vector<Moment> moments(std::begin(kStartUpSteps), std::end(kStartUpSteps));
    moments.insert(moments.end(), {
        {"after 30 ms", "", 0, 30},
        {"after 150 ms", "", 0, 150},
        {"after 600 ms", "", 0, 600},
    });
    // The sanitizer build's own handler would report the signal before and after the window opens.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string noSanitizerHandler =
        std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":handle_segv=0:handle_sigbus=0";
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.what);
        ServerKilledAt display(m.extension, m.occurrence, m.ms);
        ASSERT_NE(display.Name(), "") << "no X server or no display number free";
        Probe probe({"DISPLAY=" + display.Name(), "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", noSanitizerHandler});
        display.SignalInstead(probe.pid, SIGSEGV);
        ASSERT_TRUE(probe.WaitExec());  // not the test's own copy before it
        display.Start();
        const int status = probe.Wait(20);
        const std::string err = probe.Err();
        EXPECT_TRUE(display.Signalled()) << "the program never asked for " << m.extension << "; stderr: " << err;
        EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV)
            << fixture::Ending(status) << "; stdout: " << probe.Out() << "stderr: " << err;
    }
    // And once the window is open.
    Probe probe({noSanitizerHandler});
    ASSERT_TRUE(probe.WaitOpen()) << probe.Err();
    ::kill(probe.pid, SIGSEGV);
    const int status = probe.Wait(20);
    EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
}

// SDL's video start may fork (D-Bus launching a session bus), and a child forked while another
// thread holds a lock can wait for ever: pictures and sounds preloaded before the window opens
// wait for video to start.
TEST(StartUp, VideoStartsBeforeAnyThreadOfTheProgram) {
    const std::string data = PLATFORM_TEST_DATA;
    Probe probe({"PROBE_MODE=preload", "PROBE_PRELOAD=" + data + "/picture_512x256.png:" + data + "/picture_90x90.png"});
    EXPECT_TRUE(EndedWith(probe.Wait(60), 0, probe.Err()));
    EXPECT_EQ(probe.Out(), "threads as video started=1\nloaded=2\n");
}

// No display to reach: one line that says so and a failed exit, never a window that no one sees.
TEST(NoDisplay, TheProgramSaysSoAndFails) {
    for (const char* display : {"DISPLAY", "DISPLAY=:4093"}) {
        SCOPED_TRACE(display);
        Probe probe({display, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
        const int status = probe.Wait(30);
        EXPECT_TRUE(EndedWith(status, -1, probe.Err()));
        EXPECT_EQ(probe.Out(), "");
        // Ours is the last line; a display library may have spoken before it.
        const std::string err = probe.Err();
        const size_t last = err.rfind('\n', err.empty() ? 0 : err.size() - 2);
        const std::string line = err.substr(last == std::string::npos ? 0 : last + 1);
        EXPECT_EQ(line.rfind("graphics: cannot open the window: no display", 0), 0u) << err;
    }
}

}  // namespace
