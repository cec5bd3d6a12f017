/*
 * Test helpers over the platform's internal graphics calls. They read back the frame being drawn,
 * draw one frame twice to compare the renderer's shortcut path with its reference path, and count
 * threads at the moment video starts through a hook that WindowOpen calls just before it starts
 * video.
 */
#include "platform/testing/window_frame.h"

#include <dirent.h>

#include "internal.h"
#include "platform/graphics.h"

namespace fixture {

std::vector<uint32_t> WindowPixels(int x, int y, int width, int height) {
    return platform_internal::GraphicsReadPixels(x, y, width, height);
}

namespace {
int g_threadsAtVideoStart = 0;
}

void CountThreadsAtVideoStart() {
    g_threadsAtVideoStart = 0;
    platform_internal::SetVideoStartHook([] {
        int threads = 0;
        // Each entry of /proc/self/task other than "." and ".." is one thread of this process.
        if (DIR* tasks = ::opendir("/proc/self/task")) {
            while (const dirent* entry = ::readdir(tasks))
                if (entry->d_name[0] != '.') ++threads;
            ::closedir(tasks);
        }
        g_threadsAtVideoStart = threads;
    });
}

int ThreadsAtVideoStart() { return g_threadsAtVideoStart; }

void UseEquivalentStates(bool on) { platform_internal::GraphicsUseEquivalentStates(on); }

BothWays DrawBothWays(const std::function<void()>& draw, int width, int height) {
    BothWays both;
    // Pixels are read before Flip shows the frame and the counts after it; the shortcuts are
    // switched back on at the end.
    for (bool shortcuts : {true, false}) {
        UseEquivalentStates(shortcuts);
        Cls();
        draw();
        (shortcuts ? both.cut : both.whole) = WindowPixels(0, 0, width, height);
        Flip(0);
        (shortcuts ? both.cutStats : both.wholeStats) = LastFrameRenderStats();
    }
    UseEquivalentStates(true);
    return both;
}

size_t BothWays::Differ() const {
    // An empty or mismatched pair means a read failed; 4 pixels with 1 different give 1.
    if (cut.empty() || cut.size() != whole.size()) return SIZE_MAX;
    size_t n = 0;
    for (size_t p = 0; p < cut.size(); ++p) n += cut[p] != whole[p];
    return n;
}

void ShutDownGraphics() { platform_internal::GraphicsShutdown(); }

}  // namespace fixture
