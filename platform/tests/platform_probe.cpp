// A tiny program on the platform's own start-up, run by app_test.cpp as a subprocess.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/graphics.h"
#include "platform/input.h"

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

}  // namespace

void GameMain() {
    std::string mode = GetEnvVar("PROBE_MODE");
    if (mode == "sound") {
        SoundProbe();
    } else if (mode == "window") {
        WindowProbe();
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
