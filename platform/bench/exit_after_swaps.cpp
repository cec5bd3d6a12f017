// Preloaded into a game to time its start-up as a whole process: ends the process right after its
// Nth presented frame (EXIT_AFTER_SWAPS, default 3: the window's two clearing frames, then the
// game's first), without exit handlers, so nothing is saved. Tembrook's first frame is its
// "loading.." line: its menu is the 4th.
// e.g. EXIT_AFTER_SWAPS=4 LD_PRELOAD=./libexit_after_swaps.so /usr/bin/time -v ./tembrook
#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    static int left = [] {
        const char* v = std::getenv("EXIT_AFTER_SWAPS");
        return v ? std::atoi(v) : 3;
    }();
    if (real) real(window);
    if (--left <= 0) _exit(0);
}
