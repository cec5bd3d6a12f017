// The floor for start-up and memory: an SDL window with an OpenGL 2.1 context, one cleared frame
// presented, then the process ends, as the games are ended by libexit_after_swaps.so.
// With the argument "textured" one small textured quad is drawn first: the floor of any window that
// shows a picture, since the first textured draw makes a software driver build its pixel code.
// e.g. /usr/bin/time -v ./bare_window textured
#include <SDL.h>
#include <SDL_opengl.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace {

void DrawTexturedQuad() {
    std::array<uint32_t, 16 * 16> texels;
    texels.fill(0x80ff8000u);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 800, 600, 0, -1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0), glVertex2f(16, 16);
    glTexCoord2f(1, 0), glVertex2f(80, 16);
    glTexCoord2f(1, 1), glVertex2f(80, 80);
    glTexCoord2f(0, 1), glVertex2f(16, 80);
    glEnd();
}

}  // namespace

int main(int argc, char** argv) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window =
        SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600, SDL_WINDOW_OPENGL);
    if (!window || !SDL_GL_CreateContext(window)) return 1;
    SDL_GL_SetSwapInterval(0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (argc > 1 && std::strcmp(argv[1], "textured") == 0) DrawTexturedQuad();
    SDL_GL_SwapWindow(window);
    _exit(0);
}
