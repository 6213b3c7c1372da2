#include "app/gui/desktop_shell.h"

#include <algorithm>
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <memory>

#include "app/gui/embedded_assets.h"
#include "app/gui/fonts.h"
#include "app/gui/repaint.h"
#include "app/gui/texture_cache.h"
#include "app/gui/theme.h"
#include "imgui.h"
#include "imgui_impl_opengl3.h"
#include "imgui_impl_sdl.h"
#include "imgui_internal.h"

namespace orbanite::gui {
namespace {

using Clock = std::chrono::steady_clock;

// Frames drawn after the last input event, so that hover and pop-up states
// settle before the loop sleeps again.
constexpr int kSettleFrames = 3;
// The longest sleep without any request: the application asks for a frame
// every second anyway.
constexpr auto kLongestWait = std::chrono::seconds(5);

// The toolkit's recovery calls this printf-style callback for what it has to unwind; the line
// break is added here.
void log_recovery(void*, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::vfprintf(stderr, fmt, args);
  va_end(args);
  std::fputc('\n', stderr);
}

struct Disconnect {
  const GuiContext& gui;
  ~Disconnect() { gui.disconnect(); }
};

// Undoes whatever part of the set-up was reached, so run_native can return early at any step. The
// toolkit's backends go first because they need its context and the OpenGL context; the window
// follows its OpenGL context, and SDL itself closes last.
struct SdlSession {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  bool toolkit_sdl = false;
  bool toolkit_gl = false;
  ~SdlSession() {
    if (toolkit_gl) ImGui_ImplOpenGL3_Shutdown();
    if (toolkit_sdl) ImGui_ImplSDL2_Shutdown();
    if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

void set_icon(SDL_Window* window, const RgbaImage& picture) {
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(picture.pixels.data()), picture.width,
                                         picture.height, 32, picture.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }
}

// Needs the window's OpenGL context to be current. Expects width * height * 4 bytes of RGBA; a
// missing GL function, null pixels or an empty size gives a Texture with a null id.
Texture upload_pixels(int width, int height, const std::uint8_t* pixels) {
  // The painter's loader carries the GL entry points the backend uses; the
  // picture goes through SDL's GL loader instead, to stay independent of it.
  using GenTextures = void (*)(int, unsigned*);
  using BindTexture = void (*)(unsigned, unsigned);
  using TexParameteri = void (*)(unsigned, unsigned, int);
  using TexImage2D = void (*)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
  using PixelStorei = void (*)(unsigned, int);
  auto gen = reinterpret_cast<GenTextures>(SDL_GL_GetProcAddress("glGenTextures"));
  auto bind = reinterpret_cast<BindTexture>(SDL_GL_GetProcAddress("glBindTexture"));
  auto param = reinterpret_cast<TexParameteri>(SDL_GL_GetProcAddress("glTexParameteri"));
  auto upload = reinterpret_cast<TexImage2D>(SDL_GL_GetProcAddress("glTexImage2D"));
  auto store = reinterpret_cast<PixelStorei>(SDL_GL_GetProcAddress("glPixelStorei"));
  if (!gen || !bind || !param || !upload || !store || pixels == nullptr || width <= 0 || height <= 0) return {};
  constexpr unsigned kTexture2D = 0x0DE1, kMinFilter = 0x2801, kMagFilter = 0x2800, kLinear = 0x2601;
  constexpr unsigned kWrapS = 0x2802, kWrapT = 0x2803, kClampToEdge = 0x812F;
  constexpr unsigned kRgba = 0x1908, kUnsignedByte = 0x1401, kUnpackAlignment = 0x0CF5;
  unsigned id = 0;
  gen(1, &id);
  bind(kTexture2D, id);
  // Only level 0 is uploaded, and OpenGL's default minifying filter expects mipmaps: without this
  // setting the texture would be incomplete.
  param(kTexture2D, kMinFilter, kLinear);
  param(kTexture2D, kMagFilter, kLinear);
  param(kTexture2D, kWrapS, kClampToEdge);
  param(kTexture2D, kWrapT, kClampToEdge);
  store(kUnpackAlignment, 1);
  upload(kTexture2D, 0, static_cast<int>(kRgba), width, height, 0, kRgba, kUnsignedByte, pixels);
  // The GL name travels inside the toolkit's pointer-typed id; release() casts it back the same
  // way.
  return Texture{reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(id)), static_cast<float>(width),
                 static_cast<float>(height)};
}

Texture upload_texture(const RgbaImage& image) {
  return upload_pixels(image.width, image.height, image.pixels.empty() ? nullptr : image.pixels.data());
}

// The screens' own pictures, on the window's OpenGL context.
class GlTexturePainter final : public TexturePainter {
 public:
  Texture upload(const TexturePicture& picture) override {
    return upload_pixels(picture.width, picture.height, picture.pixels.empty() ? nullptr : picture.pixels.data());
  }
  void release(const Texture& texture) override {
    using DeleteTextures = void (*)(int, const unsigned*);
    // Looked up once, on the first release, and kept for later calls.
    static const auto remove = reinterpret_cast<DeleteTextures>(SDL_GL_GetProcAddress("glDeleteTextures"));
    if (!remove || texture.id == nullptr) return;
    const unsigned id = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(texture.id));
    remove(1, &id);
  }
};

}  // namespace

void PlatformFrame::request_repaint_after(std::chrono::steady_clock::duration delay) const {
  // The delay counts from the frame's `now`, not from the moment of the call: one second asked 10
  // ms into a frame is due 990 ms later. Without a scheduler the request is ignored.
  if (repaint) repaint->request_after(delay, now);
}

bool run_guarded_frame(AppHooks& hooks, const GuiContext& gui, PlatformFrame& frame) {
  bool ok = true;
  ImGui::NewFrame();
  try {
    hooks.frame_update(gui, frame);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Frame aborted: %s\n", error.what());
    ok = false;
  } catch (...) {
    std::fprintf(stderr, "Frame aborted\n");
    ok = false;
  }
  if (!ok) ImGui::ErrorCheckEndFrameRecover(log_recovery, nullptr);
  ImGui::Render();
  if (frame.fonts) frame.fonts->draw_selected_emoji(*ImGui::GetDrawData());
  return ok;
}

std::optional<std::string> run_native(const WindowSettings& settings, const AppCreator& create,
                                      const ShellLimits& limits) {
  // The class name on X11 and the application id on Wayland.
  setenv("SDL_VIDEO_X11_WMCLASS", settings.application_id.c_str(), 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", settings.application_id.c_str(), 0);
  SDL_SetHint(SDL_HINT_APP_NAME, settings.application_id.c_str());
  // Only a real display: without one, SDL would fall back to an off-screen
  // driver and the program would run with no window anyone can see.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11,wayland", SDL_HINT_DEFAULT);
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");

  // The first frame draws from a small atlas, built while the window and its
  // OpenGL context are made; the atlas with every glyph is built once that
  // frame is shown and replaces it between two frames when ready. The
  // atlases outlive the session, whose painter clears the atlas's texture at
  // shutdown; the builds end before them. The background picture is decoded
  // beside the window's making too.
  auto atlas = std::make_unique<ImFontAtlas>();
  auto full_atlas = std::make_unique<ImFontAtlas>();
  FontLibrary fonts;  // what the frames draw with
  FontLibrary full_fonts;
  std::future<void> atlas_built =
      std::async(std::launch::async, [&] { fonts.build(*atlas, GlyphSet::kFirstFrame); });
  std::future<void> full_atlas_built;
  std::future<std::optional<RgbaImage>> icon_decoded;
  std::future<std::optional<RgbaImage>> background_decoded =
      std::async(std::launch::async, [] { return decode_png(embedded_assets().background_png); });

  SdlSession session;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return std::string("Impossible d'ouvrir la fenêtre : ") + SDL_GetError();
  }
  // Tasks wake the loop with an event of our own; SDL_PushEvent may be called
  // from any thread.
  const Uint32 wake_event = SDL_RegisterEvents(1);
  GuiContext gui([wake_event] {
    SDL_Event event{};
    event.type = wake_event;
    SDL_PushEvent(&event);
  });
  // Nothing posts to the event loop once the session is gone.
  const Disconnect disconnect{gui};
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

  session.window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    settings.width, settings.height,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!session.window) return std::string("Impossible d'ouvrir la fenêtre : ") + SDL_GetError();
  SDL_SetWindowMinimumSize(session.window, settings.min_width, settings.min_height);
  if (!settings.icon.pixels.empty()) set_icon(session.window, settings.icon);
  session.gl = SDL_GL_CreateContext(session.window);
  if (!session.gl) return std::string("Contexte OpenGL indisponible : ") + SDL_GetError();
  SDL_GL_MakeCurrent(session.window, session.gl);
  SDL_GL_SetSwapInterval(1);

  IMGUI_CHECKVERSION();
  atlas_built.get();
  ImGui::CreateContext(atlas.get());
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing is persisted
  io.LogFilename = nullptr;
  session.toolkit_sdl = ImGui_ImplSDL2_InitForOpenGL(session.window, session.gl);
  session.toolkit_gl = ImGui_ImplOpenGL3_Init("#version 150");
  if (!session.toolkit_sdl || !session.toolkit_gl) return std::string("Contexte OpenGL indisponible");

  CreationContext creation{gui, &fonts};
  std::unique_ptr<AppHooks> hooks = create(creation);
  if (!hooks) return std::string("Application non créée");

  Texture background;  // uploaded once the painter is ready, below
  GlTexturePainter painter;
  auto textures = std::make_unique<TextureCache>(painter, [gui] { gui.request_repaint(); });
  RepaintScheduler scheduler;
  scheduler.request_now();
  int settle = kSettleFrames;
  int frames = 0;
  bool running = true;
  while (running) {
    const auto now = Clock::now();
    SDL_Event event;
    bool have_event = false;
    if (settle > 0 || scheduler.frame_due(now)) {
      have_event = SDL_PollEvent(&event) != 0;
    } else {
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.wait_time(now, kLongestWait));
      have_event = SDL_WaitEventTimeout(&event, static_cast<int>(std::max<long long>(1, wait.count()))) != 0;
    }
    while (have_event) {
      if (event.type == SDL_QUIT) running = false;
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
          event.window.windowID == SDL_GetWindowID(session.window)) {
        running = false;
      }
      if (event.type == wake_event) {
        scheduler.request_now();
        // A result may change what a window sized to its contents holds; it
        // takes its new size a frame later, and a status line that grew is
        // scrolled into view on the frame after that.
        settle = std::max(settle, 3);
      } else {
        ImGui_ImplSDL2_ProcessEvent(&event);
        settle = kSettleFrames;
      }
      have_event = SDL_PollEvent(&event) != 0;
    }
    if (!running) break;
    const auto frame_time = Clock::now();
    if (settle == 0 && !scheduler.frame_due(frame_time)) continue;
    if (settle > 0) --settle;
    scheduler.frame_started();

    if (background_decoded.valid()) {
      if (const auto picture = background_decoded.get()) background = upload_texture(*picture);
    }
    ImGui_ImplOpenGL3_NewFrame();  // makes the painter's objects on the first frame
    if (full_atlas_built.valid() && full_atlas_built.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      bool built = true;
      try {
        full_atlas_built.get();
      } catch (const std::exception& error) {
        std::fprintf(stderr, "Font atlas not built: %s\n", error.what());
        built = false;
      }
      if (built) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        io.Fonts = full_atlas.get();
        fonts = std::move(full_fonts);
        ImGui_ImplOpenGL3_CreateFontsTexture();
        // The painter holds the pixels now.
        io.Fonts->ClearTexData();
        atlas.reset();
      }
    }
    ImGui_ImplSDL2_NewFrame();
    PlatformFrame frame{&scheduler, frame_time, &fonts, background, textures.get()};
    run_guarded_frame(*hooks, gui, frame);
    textures->end_frame();

    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(session.window, &width, &height);
    using Viewport = void (*)(int, int, int, int);
    using ClearColor = void (*)(float, float, float, float);
    using Clear = void (*)(unsigned);
    static const auto viewport = reinterpret_cast<Viewport>(SDL_GL_GetProcAddress("glViewport"));
    static const auto clear_color_fn = reinterpret_cast<ClearColor>(SDL_GL_GetProcAddress("glClearColor"));
    static const auto clear = reinterpret_cast<Clear>(SDL_GL_GetProcAddress("glClear"));
    const auto clear_rgba = hooks->background_color(ImGui::GetStyle());
    viewport(0, 0, width, height);
    clear_color_fn(clear_rgba[0], clear_rgba[1], clear_rgba[2], clear_rgba[3]);
    clear(0x00004000);  // colour buffer
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(session.window);
    ++frames;
    if (frames == 1 && limits.first_frame_presented) limits.first_frame_presented();
    if (limits.max_frames > 0 && frames >= limits.max_frames) break;
    // Once the first frame is on screen, so as not to hold it back: the full
    // atlas and the icon (a 1024 x 1024 picture sent to the display).
    if (frames == 1) {
      full_atlas_built = std::async(std::launch::async, [&full_fonts, &full_atlas, gui] {
        full_fonts.build(*full_atlas, GlyphSet::kEverything);
        gui.request_repaint();
      });
      if (settings.icon.pixels.empty() && !settings.icon_png.empty()) {
        icon_decoded = std::async(std::launch::async, [png = settings.icon_png, gui] {
          auto icon = decode_png(png);
          gui.request_repaint();
          return icon;
        });
      }
    }
    if (icon_decoded.valid() && icon_decoded.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      if (const auto icon = icon_decoded.get()) set_icon(session.window, *icon);
      else std::fprintf(stderr, "The window icon does not decode\n");
    }
  }
  gui.disconnect();
  hooks->exit_hook(session.gl);
  hooks.reset();
  textures.reset();  // while the OpenGL context is still current
  return std::nullopt;
}

}  // namespace orbanite::gui
