// The SDL window with its OpenGL 2.1 context, and window events into the input state.
#include <SDL.h>
#include <SDL_opengl.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <link.h>
#endif

#include "background.h"
#include "internal.h"
#include "platform/app.h"
#include "platform/text.h"
#include "renderer.h"

namespace {

SDL_Window* g_window = nullptr;
SDL_GLContext g_context = nullptr;
bool g_videoStarted = false;
std::string g_title;
bool g_cursorVisible = true;
void (*g_videoStartHook)() = nullptr;  // a test's
int g_swapInterval = -2;  // not set yet

// Our key codes: the control keys by their ASCII codes, arrows 37-40, letters upper case.
int KeyCode(SDL_Keycode key) {
    switch (key) {
        case SDLK_BACKSPACE: return 8;
        case SDLK_TAB: return 9;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return 13;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return 16;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return 17;
        case SDLK_LALT:
        case SDLK_RALT: return 18;
        case SDLK_ESCAPE: return 27;
        case SDLK_SPACE: return 32;
        case SDLK_PAGEUP: return 33;
        case SDLK_PAGEDOWN: return 34;
        case SDLK_END: return 35;
        case SDLK_HOME: return 36;
        case SDLK_LEFT: return 37;
        case SDLK_UP: return 38;
        case SDLK_RIGHT: return 39;
        case SDLK_DOWN: return 40;
        case SDLK_INSERT: return 45;
        case SDLK_DELETE: return 46;
        default: break;
    }
    if (key >= SDLK_a && key <= SDLK_z) return int(key - SDLK_a) + 'A';
    if (key >= SDLK_0 && key <= SDLK_9) return int(key);
    if (key >= SDLK_F1 && key <= SDLK_F12) return 112 + int(key - SDLK_F1);
    return 0;
}

int MouseButton(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 1;
        case SDL_BUTTON_RIGHT: return 2;
        case SDL_BUTTON_MIDDLE: return 3;
        default: return 0;
    }
}

void HandleEvent(const SDL_Event& event) {
    using namespace platform_internal;
    switch (event.type) {
        case SDL_QUIT: InputTerminate(); break;
        case SDL_KEYDOWN:
            if (int code = KeyCode(event.key.keysym.sym)) InputKeyDown(code, event.key.repeat != 0);
            break;
        case SDL_KEYUP:
            if (int code = KeyCode(event.key.keysym.sym)) InputKeyUp(code);
            break;
        case SDL_TEXTINPUT:
            for (char32_t c : TextToCodepoints(event.text.text))
                if (c >= 32 && c != 127) InputTypedChar(int(c));
            break;
        case SDL_MOUSEMOTION: InputMouseMove(event.motion.x, event.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (int button = MouseButton(event.button.button)) {
                InputMouseMove(event.button.x, event.button.y);
                if (event.type == SDL_MOUSEBUTTONDOWN)
                    InputMouseDown(button);
                else
                    InputMouseUp(button);
            }
            break;
        default: break;
    }
}

// A window destroyed from outside makes the next drawing request fail with an X error, whose
// default handler ends the program at once with code 1: no exit handler runs, nothing is saved.
// While our window is open, any X error counts as a close request instead.
Display* g_xDisplay = nullptr;
bool g_xErrorSeen = false;
// Read by the fault handler.
volatile std::sig_atomic_t g_opening = 0;     // inside WindowOpen
volatile std::sig_atomic_t g_openFailed = 0;  // and its failure already said

constexpr char kLostWhileOpening[] = "graphics: cannot open the window: the connection to the display is lost\n";

// Also reached from a signal handler: system calls only.
[[noreturn]] void ExitLostWhileOpening() {
    if (!g_openFailed) (void)!::write(2, kLostWhileOpening, sizeof kLostWhileOpening - 1);
    ::_exit(1);
}

int OnXError(Display*, XErrorEvent* error) {
    if (!g_xErrorSeen)
        std::fprintf(stderr, "graphics: the window is lost (X error %d on request %d); closing\n",
                     int(error->error_code), int(error->request_code));
    g_xErrorSeen = true;
    platform_internal::InputTerminate();
    return 0;
}

// A lost connection (killed client, server gone) cannot be survived: the X library ends the program
// with code 1 once this returns, so it never does. Lost while the window is still being opened,
// the window never opened; lost later, the scores and options are still written.
int OnXConnectionLost(Display*) {
    static bool lost = false;
    if (lost) ::_exit(1);  // a handler touched the display again
    lost = true;
    if (g_opening) {
        std::fflush(stderr);
        ExitLostWhileOpening();
    }
    std::fprintf(stderr, "graphics: the connection to the display is lost; closing\n");
    platform_internal::ExitWithoutDisplay();
}

// Whether the X server hung up one of our connections to it. Only system calls: it runs in a
// signal handler.
bool XServerHungUp() {
    for (int fd = 0; fd < 4096; ++fd) {
        sockaddr_un peer{};
        socklen_t length = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sun_family != AF_UNIX)
            continue;
        // Named "/tmp/.X11-unix/X<n>", or the same in the abstract namespace (a leading NUL).
        static constexpr char kXSocket[] = "/.X11-unix/X";
        const size_t pathLength = length > offsetof(sockaddr_un, sun_path) ? length - offsetof(sockaddr_un, sun_path) : 0;
        bool isX = false;
        for (size_t at = 0; !isX && at + sizeof kXSocket - 1 <= pathLength; ++at)
            isX = std::memcmp(peer.sun_path + at, kXSocket, sizeof kXSocket - 1) == 0;
        pollfd state{fd, POLLIN, 0};
        if (isX && ::poll(&state, 1, 0) == 1 && (state.revents & (POLLHUP | POLLERR))) return true;
    }
    return false;
}

// Mesa's software GL asks the server whether it has shared memory and reads the answer without
// looking whether one came: when the server dies while the driver loads, that read is of a null
// pointer. No request of ours falls between the last answer and that read, so no check can come
// first; a fault while the window is being opened, with the server's end of a connection closed,
// is therefore taken for the lost display it is. Any other fault goes on as it would have.
struct sigaction g_faultBefore[2];

// A SIGSEGV or SIGBUS that kill, tgkill or sigqueue sent is no fault and does not repeat: handed
// back, it would be lost and the program would run on. It ends the program by that signal, as it
// does before and after the window opens; a sanitizer's handler would report it as a bad read.
[[noreturn]] void EndBySentSignal(int signal) {
    struct sigaction end {};
    end.sa_handler = SIG_DFL;
    sigemptyset(&end.sa_mask);
    ::sigaction(signal, &end, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::raise(signal);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::_exit(128 + signal);  // not reached
}

void OnFaultWhileOpening(int signal, siginfo_t* info, void*) {
    const struct sigaction& before = g_faultBefore[signal == SIGSEGV ? 0 : 1];
    if (info->si_code <= 0) {
        if (before.sa_handler == SIG_IGN && !(before.sa_flags & SA_SIGINFO)) return;  // ignored before, and after
        EndBySentSignal(signal);
    }
    if (XServerHungUp()) ExitLostWhileOpening();
    ::sigaction(signal, &before, nullptr);  // the fault repeats
}

// Everything that reaches the display while the window is being opened is under these.
struct OpeningGuard {
    platform_internal::OpeningFaultGuard faults;
    OpeningGuard() {
        g_opening = 1;
        g_openFailed = 0;
        // Before video starts: SDL's first requests may already meet a dead server.
        XSetIOErrorHandler(OnXConnectionLost);
    }
    ~OpeningGuard() { g_opening = 0; }
};

// X errors while our window is open.
void CatchXErrors() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    g_xErrorSeen = false;
    XSetErrorHandler(OnXError);
}

void KeepXDisplay() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(g_window, &info) && info.subsystem == SDL_SYSWM_X11) g_xDisplay = info.info.x11.display;
}

// Errors of the last requests on a lost window reach our handler before SDL closes the display
// and puts the default handler back.
void DrainXErrors() {
    if (g_xDisplay) XSync(g_xDisplay, False);
    g_xDisplay = nullptr;
}

// The GL driver keeps allocations in its own globals; once SDL unloads it, the leak checker no
// longer sees those roots and reports them, from a library it cannot even name. Sanitizer builds
// keep every library loaded so far in memory.
void KeepLibrariesLoaded() {
#if defined(__SANITIZE_ADDRESS__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
#endif
}

// With no display to reach (DISPLAY unset, or naming no server) SDL falls back to a driver that
// shows nothing, and the game would run unseen with no way to end it. Such a driver serves only
// when SDL_VIDEODRIVER asks for it by name.
bool ShowsNothing(const char* driver) {
    if (!driver || (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0)) return false;
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const std::string list = asked ? asked : "";
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        if (SDL_strcasecmp(list.substr(start, end - start).c_str(), driver) == 0) return false;
        start = end + 1;
    }
    return true;
}

void SetSwapInterval(int interval) {
    if (interval == g_swapInterval) return;
    g_swapInterval = interval;
    SDL_GL_SetSwapInterval(interval);  // may be unsupported: then presenting simply does not wait
}

// Video started on a driver that shows something. An X server starting over (as it does when its
// last client leaves) refuses connections for a moment, which SDL takes for no display at all: the
// server named is asked again for a few seconds, unless the user chose a driver. With only DISPLAY
// set, X is the only driver asked: the others' libraries would each complain on stderr of a display
// they were never given.
bool StartVideo() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool askX = display && *display && !SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool onlyX = askX && !(wayland && *wayland);
    bool started = false, showsNothing = false;
    std::string error;
    if (!onlyX) {
        started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        showsNothing = started && ShowsNothing(SDL_GetCurrentVideoDriver());
        if (started && !showsNothing) return true;
        if (!started) error = SDL_GetError();
        if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (askX) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        started = false;
        for (int attempt = 0; attempt < 30 && !started; ++attempt) {
            if (attempt > 0 || !onlyX) SDL_Delay(100);
            started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        }
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (started) return true;
    }
    if (showsNothing || onlyX)
        std::fprintf(stderr, "graphics: cannot open the window: no display to show it on (DISPLAY %s%s)\n",
                     display ? "is " : "is unset", display ? display : "");
    else
        std::fprintf(stderr, "graphics: cannot start video: %s\n", error.c_str());
    return false;
}

}  // namespace

bool gfx::WindowOpen(int width, int height) {
    OpeningGuard guard;
    if (g_videoStartHook) g_videoStartHook();
    const bool started = StartVideo();
    // SDL forked there, if it forks at all; the background loading may run now.
    platform_internal::StartBackground();
    if (!started) return false;
    g_videoStarted = true;
    CatchXErrors();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    g_window = SDL_CreateWindow(g_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_OPENGL);
    if (g_window) KeepXDisplay();
    if (g_window) g_context = SDL_GL_CreateContext(g_window);
    if (!g_context) {
        std::fprintf(stderr, "graphics: cannot open a %dx%d OpenGL window: %s\n", width, height, SDL_GetError());
        g_openFailed = 1;  // closing on a lost display ends the program without a second line
        WindowClose();
        return false;
    }
    SDL_GL_MakeCurrent(g_window, g_context);
    g_swapInterval = -2;
    SetSwapInterval(0);
    // A game may show its first frame without clearing it.
    for (int buffer = 0; buffer < 2; ++buffer) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(g_window);
    }
    SDL_ShowCursor(g_cursorVisible ? SDL_ENABLE : SDL_DISABLE);
    SDL_StartTextInput();
    return true;
}

void gfx::WindowClose() {
    if (g_videoStarted) KeepLibrariesLoaded();
    if (g_context) SDL_GL_DeleteContext(g_context);
    if (g_window) SDL_DestroyWindow(g_window);
    DrainXErrors();
    g_context = nullptr;
    g_window = nullptr;
    if (g_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_videoStarted = false;
}

bool gfx::WindowIsOpen() { return g_window != nullptr; }

void gfx::WindowSwap(int sync) {
    if (!g_window) return;
    SetSwapInterval(sync == 0 ? 0 : 1);
    SDL_GL_SwapWindow(g_window);
}

void SetAppTitle(const std::string& title) {
    g_title = title;
    if (g_window) SDL_SetWindowTitle(g_window, title.c_str());
}

namespace platform_internal {

OpeningFaultGuard::OpeningFaultGuard() {
    struct sigaction fault {};
    fault.sa_sigaction = OnFaultWhileOpening;
    fault.sa_flags = SA_SIGINFO;
    sigemptyset(&fault.sa_mask);
    ::sigaction(SIGSEGV, &fault, &g_faultBefore[0]);
    ::sigaction(SIGBUS, &fault, &g_faultBefore[1]);
}

OpeningFaultGuard::~OpeningFaultGuard() {
    ::sigaction(SIGSEGV, &g_faultBefore[0], nullptr);
    ::sigaction(SIGBUS, &g_faultBefore[1], nullptr);
}

void SetVideoStartHook(void (*hook)()) { g_videoStartHook = hook; }

void PumpWindowEvents() {
    if (!g_window) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
    if (HangupReceived()) InputTerminate();  // where SDL turns SIGTERM into a close request
}

void WarpMouse(int x, int y) {
    if (g_window) SDL_WarpMouseInWindow(g_window, x, y);
}

void SetCursorVisible(bool visible) {
    g_cursorVisible = visible;
    if (g_window) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void MakeWindowContextCurrent() {
    if (g_window && g_context) SDL_GL_MakeCurrent(g_window, g_context);
}

}  // namespace platform_internal
