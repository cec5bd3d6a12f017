// A tiny program on the platform's own start-up, run by the platform's tests as a subprocess.
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "internal.h"
#include "platform/app.h"
#include "platform/audio.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/testing/window_frame.h"

namespace {

void SoundProbe() {
    // A fifth of a second the game lets go of at once: the mixer must keep it and play it out.
    auto sound = std::make_shared<TSound>();
    sound->samples.assign(44100 / 5 * 2, 1000);
    std::weak_ptr<TChannel> channel = TSound::Play(sound);
    TChannel::SetVolume(channel.lock(), 0.5);
    std::printf("held=%d\n", channel.expired() ? 0 : 1);
    for (int i = 0; i < 100 && !channel.expired(); ++i) SleepMilliseconds(20);
    std::printf("finished=%d\n", channel.expired() ? 1 : 0);
}

// Draws frames until the window is asked to close, then leaves the normal way. With PROBE_GO set it
// stops drawing once open, until that file exists, and then renames its window: the first thing
// it sends the X server after whatever happened meanwhile is a write.
void WindowProbe() {
    SetAppTitle("platform probe window");
    OpenGraphics(320, 200);
    AddExitHandler([] { std::printf("handler ran\n"); });
    std::printf("open\n");
    std::fflush(stdout);
    const int64_t start = ElapsedMilliseconds();
    if (const std::string go = GetEnvVar("PROBE_GO"); !go.empty()) {
        while (::access(go.c_str(), F_OK) != 0 && ElapsedMilliseconds() - start < 60000) ::usleep(10000);
        SetAppTitle("platform probe window, renamed");
    }
    while (!TerminateRequested()) {
        if (ElapsedMilliseconds() - start > 60000) {
            std::printf("never asked to close\n");
            std::exit(3);
        }
        Cls();
        Flip(0);
        SleepMilliseconds(10);
    }
    std::printf("close requested\n");
    std::fflush(stdout);  // shows how far it came should the end hang
}

// A connection whose X server hung up: the peer's name is an X socket's, in the abstract namespace.
void HungUpDisplay() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "probe/.X11-unix/X" + std::to_string(::getpid());
    name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0), client = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(server, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(server, 1) != 0 ||
        ::connect(client, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        std::printf("no socket\n");
        std::exit(4);
    }
    ::close(::accept(server, nullptr, nullptr));
    ::close(server);
}

// Under the guard the window opens with: PROBE_FAULT "none" waits to be sent a signal, "unmapped"
// and "protected" read memory that is not there or may not be read, "truncated" reads a mapped
// file past its end. PROBE_DISPLAY=hungup holds a connection whose server hung up.
void FaultProbe() {
    platform_internal::OpeningFaultGuard guard;
    if (GetEnvVar("PROBE_DISPLAY") == "hungup") HungUpDisplay();
    const std::string fault = GetEnvVar("PROBE_FAULT");
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    void* at = MAP_FAILED;
    if (fault == "unmapped" || fault == "protected") {
        at = ::mmap(nullptr, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (fault == "unmapped" && at != MAP_FAILED) ::munmap(at, page);
    } else if (fault == "truncated") {
        char path[] = "/tmp/probe_fault_XXXXXX";
        const int fd = ::mkstemp(path);
        ::unlink(path);
        at = ::mmap(nullptr, page, PROT_READ, MAP_SHARED, fd, 0);
    }
    std::printf("ready\n");
    std::fflush(stdout);
    if (at != MAP_FAILED) {
        std::printf("read %d\n", int(*static_cast<volatile const char*>(at)));
    } else {
        for (int i = 0; i < 500; ++i) ::usleep(10000);
    }
    std::printf("ran on\n");
}

// As a game starts: pictures (the paths in PROBE_PRELOAD, ':' between) and a sound preloaded, then
// the window opened and the pictures loaded.
void PreloadProbe() {
    std::vector<std::string> paths;
    const std::string list = GetEnvVar("PROBE_PRELOAD");
    for (size_t start = 0; start < list.size();) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        paths.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& path : paths) PreloadImageFile(path);
    PreloadSoundFile("no such sound.ogg");
    fixture::CountThreadsAtVideoStart();
    OpenGraphics(320, 200);
    std::printf("threads as video started=%d\n", fixture::ThreadsAtVideoStart());
    int loaded = 0;
    for (const std::string& path : paths) loaded += LoadImageFile(path) != nullptr;
    std::printf("loaded=%d\n", loaded);
}

}  // namespace

void GameMain() {
    std::string mode = GetEnvVar("PROBE_MODE");
    if (mode == "sound") {
        SoundProbe();
    } else if (mode == "window") {
        WindowProbe();
    } else if (mode == "preload") {
        PreloadProbe();
    } else if (mode == "fault") {
        FaultProbe();
    } else {
        char cwd[PATH_MAX];
        std::printf("cwd=%s\n", ::getcwd(cwd, sizeof cwd) ? cwd : "?");
        std::printf("launch=%s\nappdir=%s\nappfile=%s\n", LaunchDir().c_str(), AppDir().c_str(), AppFile().c_str());
        std::printf("clock=%lld\n", static_cast<long long>(ElapsedMilliseconds()));
        std::printf("name=%s\n", GetEnvVar("PROBE_NAME").c_str());
        for (int i = 1; i <= 3; ++i) AddExitHandler([i] { std::printf("handler %d\n", i); });
    }
    std::fflush(stdout);
    ExitProgram();
}
