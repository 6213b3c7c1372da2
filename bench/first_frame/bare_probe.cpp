// The yardstick of the first-frame benchmark: a bare SDL2 window with the
// same OpenGL context as the desktop program's, cleared and shown once, then
// one byte on descriptor 3.
#include <SDL.h>
#include <unistd.h>

#include <cstdio>

// Runs straight from SDL start-up to a single buffer swap and then tears everything down, with no
// event loop. If SDL, the window or the context fails, it prints SDL's error and returns 1 before
// any byte is written.
int main(int, char**) {
  // At default priority the SDL_VIDEODRIVER environment variable still wins; otherwise X11 is
  // tried before Wayland.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11,wayland", SDL_HINT_DEFAULT);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "%s\n", SDL_GetError());
    return 1;
  }
  // Set before the window is created, since SDL picks its pixel format from these.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_Window* window = SDL_CreateWindow("Bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 400, 800,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  // A failed window leaves gl null too, so one check covers both.
  SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
  if (gl == nullptr) {
    std::fprintf(stderr, "%s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_MakeCurrent(window, gl);
  SDL_GL_SetSwapInterval(1);
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
  }
  using Viewport = void (*)(int, int, int, int);
  using ClearColor = void (*)(float, float, float, float);
  using Clear = void (*)(unsigned);
  // Looked up only once the context is current, as some platforms require.
  const auto viewport = reinterpret_cast<Viewport>(SDL_GL_GetProcAddress("glViewport"));
  const auto clear_color = reinterpret_cast<ClearColor>(SDL_GL_GetProcAddress("glClearColor"));
  const auto clear = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
  int width = 0, height = 0;
  // Pixels, not window units: at a scale of 2, 400x800 can become 800x1600.
  SDL_GL_GetDrawableSize(window, &width, &height);
  viewport(0, 0, width, height);
  clear_color(0.1f, 0.1f, 0.1f, 1.0f);
  clear(0x00004000);  // colour buffer
  SDL_GL_SwapWindow(window);
  const char shown = 1;
  // Sent after the swap call returns, so the signal covers it; a failed write still exits with 0.
  if (::write(3, &shown, 1) != 1) std::perror("first frame signal");
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
