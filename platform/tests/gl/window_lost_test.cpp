// The window taken away from outside, in a real X server: destroyed by another client, asked to
// close by the window manager, or its connection killed. Either way the exit handlers run and the
// program ends with code 0; only a killed connection skips the rest of the frame loop.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// After the test framework: the X headers define None, Bool and Status as macros.
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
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
        char tmpl[] = "/tmp/window_lost_XXXXXX";
        ASSERT_TRUE(::mkdtemp(tmpl));
        const fs::path dir = tmpl;
        std::fflush(nullptr);
        pid_t probe = ::fork();
        if (probe == 0) {
            ::setenv("PROBE_MODE", "window", 1);
            if (!std::freopen((dir / "out").c_str(), "w", stdout) || !std::freopen((dir / "err").c_str(), "w", stderr))
                ::_exit(100);
            ::execl(PLATFORM_PROBE, PLATFORM_PROBE, static_cast<char*>(nullptr));
            ::_exit(101);
        }
        // Taken away once it is up and drawing.
        for (int tries = 0; tries < 300 && Slurp(dir / "out").empty(); ++tries) usleep(100000);
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "needs an X server";
        Window window = FindProbeWindow(display);
        EXPECT_NE(window, 0u) << Slurp(dir / "err");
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
        if (!window) ::kill(probe, SIGKILL);

        int status = 0;
        ASSERT_EQ(::waitpid(probe, &status, 0), probe);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << Slurp(dir / "err");
        EXPECT_EQ(Slurp(dir / "out"), c.out);
        const std::string err = Slurp(dir / "err");
        if (*c.err) {
            EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
        }
        EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << err;
        fs::remove_all(dir);
    }
}

}  // namespace
