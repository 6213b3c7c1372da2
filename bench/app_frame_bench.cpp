// One frame of the heaviest screens, headless (CPU time); the time from the
// start of the desktop program's window run to its first frame shown (under
// Xvfb with Mesa's software painter); and launch to first frame from process
// start, against a bare SDL2 + OpenGL window started the same way.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "app/desktop/desktop_app.h"
#include "app/desktop/frame_update.h"
#include "app/gui/fonts.h"
#include "app/gui/repaint.h"
#include "app/gui/texture_cache.h"
#include "app/qr/qr_code.h"
#include "imgui.h"
#include "imgui_internal.h"
#include "tests/support/child_process.h"
#include "wallet/runtime/task_runtime.h"

namespace {

namespace fs = std::filesystem;
using orbanite::app::Screen;
using orbanite::app::WalletApp;

fs::path scratch_data_home() {
  std::random_device random;
  const fs::path root = fs::temp_directory_path() / ("orbanite-bench-" + std::to_string(random()));
  fs::create_directories(root / "orbanite_wallet");
  for (const char* name : {"Principal", "Épargne", "DeFi", "Voyage"}) {
    std::ofstream(root / "orbanite_wallet" / (std::string(name) + ".vault")) << "x";
  }
  setenv("XDG_DATA_HOME", root.c_str(), 1);
  return root;
}

const char* kPhrase =
    "abaisser abandon abdiquer abeille abolir aborder aboutir aboyer abrasif abreuver abriter abroger abrupt "
    "absence absolu absurde abusif abyssal academie acajou acarien accabler accepter acclamer accolade accroche "
    "accuser acerbe achat acheter aciduler acier acompte acquerir acronyme acteur actif actuel adepte adequat "
    "adhesif adjectif adjuger admettre admirer adopter adorer adoucir adresse";

// A wallet as the dashboard and history show it after a few weeks: four
// funded cards and ten thousand history lines, three in four on L1.
void fill_funded_wallet(WalletApp& app) {
  orbanite::WalletKeys keys;
  keys.orba_address = "Xq3vB9kLmN0pQrStUvWxYz0123456789abcdefghijklmnopqrstuvwxyz";
  keys.btc_address = "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx";
  app.session.wallet_keys = std::move(keys);
  app.session.l1_balance = 1234.567891234;
  app.session.l2_balance = 12.5;
  app.session.ons_balance = 0.0000015;
  app.session.btc_balance = 0.01234567;
  app.coin_price_usd = 0.4321;
  app.btc_price_usd = 97123.45;
  app.supply = 21'000'000'123'456'789ull;
  app.jackpot = 1'500'000'000;
  app.session.history.reserve(10'000);
  for (int i = 0; i < 10'000; ++i) {
    orbanite::HistoryEntry entry;
    entry.block_text = i % 4 == 3 ? "MicroBloc #" + std::to_string(900000 - i) : "Bloc #" + std::to_string(50000 - i);
    entry.direction = "receive";
    entry.asset = "ORBA";
    entry.date_text = "26/12/2026 13:15";
    entry.label = i % 2 ? "Transfert (Disponible)" : "Récompense bloc + Frais ⛏ (Dépensé)";
    entry.network = i % 4 == 3 ? "L2" : "L1";
    entry.total_amount = 12345.123456789 / (i + 1);
    entry.timestamp = 1'800'000'000 - i;
    app.session.history.push_back(std::move(entry));
  }
  app.last_refresh = std::chrono::steady_clock::now() + std::chrono::hours(1);  // no refresh is started
}

template <typename Prepare = void (*)(WalletApp&)>
void frame_of(benchmark::State& state, Screen screen, orbanite::app::WelcomeView welcome_view, bool revealed,
              Prepare prepare = [](WalletApp&) {}) {
  const fs::path data_home = scratch_data_home();
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  orbanite::gui::FontLibrary fonts;
  fonts.build(*io.Fonts);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
  io.DisplaySize = ImVec2(400, 800);
  io.DeltaTime = 1.0f / 60.0f;

  WalletApp app;
  app.screen = screen;
  app.welcome_view = welcome_view;
  app.restore_phrase.mutable_str() = kPhrase;
  app.session.seed_revealed = revealed;
  if (revealed) app.session.revealed_phrase.mutable_str() = kPhrase;
  prepare(app);
  orbanite::GuiContext gui;
  orbanite::gui::RepaintScheduler repaint;
  auto now = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ImGui::NewFrame();
    orbanite::gui::PlatformFrame frame{&repaint, now, &fonts, {}};
    orbanite::app::frame_update(app, gui, frame);
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    now += std::chrono::milliseconds(16);
  }
  ImGui::DestroyContext(context);
  std::error_code ignored;
  fs::remove_all(data_home, ignored);
}

void BM_FrameRestoreForm(benchmark::State& state) { frame_of(state, Screen::Welcome, orbanite::app::WelcomeView::kRestore, false); }
void BM_FrameWalletPicker(benchmark::State& state) { frame_of(state, Screen::VaultPicker, orbanite::app::WelcomeView::kChoice, false); }
void BM_FrameSettingsRevealed(benchmark::State& state) { frame_of(state, Screen::Settings, orbanite::app::WelcomeView::kChoice, true); }
void BM_FrameDashboard(benchmark::State& state) { frame_of(state, Screen::Dashboard, orbanite::app::WelcomeView::kChoice, false, fill_funded_wallet); }
void BM_FrameHistory10000(benchmark::State& state) { frame_of(state, Screen::History, orbanite::app::WelcomeView::kChoice, false, fill_funded_wallet); }
BENCHMARK(BM_FrameRestoreForm)->Unit(benchmark::kMicrosecond);

// The inbox tab with 1,000 messages and proofs, only those in view drawn.
void BM_FrameInbox1000(benchmark::State& state) {
  frame_of(state, Screen::Messages, orbanite::app::WelcomeView::kChoice, false, [](WalletApp& app) {
    for (int i = 0; i < 1000; ++i) {
      app.session.inbox.push_back(orbanite::InboxItem{"Bloc #" + std::to_string(i), "L1", i % 2 ? "MSG" : "POE",
                                                      "Rendez-vous à midi près de la fontaine, numéro " + std::to_string(i),
                                                      "01/01/2027 10:00", 1'800'000'000 - i});
    }
  });
}
BENCHMARK(BM_FrameInbox1000)->Unit(benchmark::kMicrosecond);

// A painter that uploads nothing: the frame's own work is measured.
class StandInPainter final : public orbanite::gui::TexturePainter {
 public:
  orbanite::gui::Texture upload(const orbanite::gui::TexturePicture& picture) override {
    return {reinterpret_cast<ImTextureID>(std::uintptr_t{1}), static_cast<float>(picture.width),
            static_cast<float>(picture.height)};
  }
  void release(const orbanite::gui::Texture&) override {}
};

// The receive window over the dashboard, with the largest code the wallet
// makes itself: an L1 address (1579 characters) and an amount; as it is
// drawn while nothing changes, and while the amount changes every frame
// (the main thread's time: the code itself is encoded on a worker, see
// BM_EncodeReceiveCode).
void receive_window_frames(benchmark::State& state, bool typing) {
  const fs::path data_home = scratch_data_home();
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  orbanite::gui::FontLibrary fonts;
  fonts.build(*io.Fonts);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
  io.DisplaySize = ImVec2(400, 800);
  io.DeltaTime = 1.0f / 60.0f;

  StandInPainter painter;
  orbanite::gui::TextureCache textures(painter);
  WalletApp app;
  app.screen = Screen::Dashboard;
  app.session.receive_uri = "orba://" + std::string(1579, 'K');
  app.session.receive_amount = "2.50";
  app.session.show_payment_qr = true;
  app.coin_price_usd = 0.42;
  orbanite::GuiContext gui;
  orbanite::gui::RepaintScheduler repaint;
  auto now = std::chrono::steady_clock::now();
  bool odd = false;
  for (auto _ : state) {
    // Typing: every frame has a new amount, so a new code to encode.
    if (typing) app.session.receive_amount = (odd = !odd) ? "2.5" : "2.50";
    ImGui::NewFrame();
    orbanite::gui::PlatformFrame frame{&repaint, now, &fonts, {}, &textures};
    orbanite::app::frame_update(app, gui, frame);
    ImGui::Render();
    textures.end_frame();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    now += std::chrono::milliseconds(16);
  }
  textures.wait_pending();
  state.counters["codes_made"] = static_cast<double>(textures.made());
  ImGui::DestroyContext(context);
  std::error_code ignored;
  fs::remove_all(data_home, ignored);
}
void BM_FrameReceiveWindow(benchmark::State& state) { receive_window_frames(state, false); }
void BM_FrameReceiveWindowTyping(benchmark::State& state) { receive_window_frames(state, true); }
BENCHMARK(BM_FrameReceiveWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameReceiveWindowTyping)->Unit(benchmark::kMicrosecond);

// What a change of the code costs once: the QR code of the largest code and
// its texture pixels.
void BM_EncodeReceiveCode(benchmark::State& state) {
  const std::string code = "orba://" + std::string(1579, 'K') + "?amount=2.50";
  for (auto _ : state) {
    auto modules = orbanite::app::encode_qr(code);
    benchmark::DoNotOptimize(orbanite::app::qr_texture_pixels(*modules).data());
  }
}
BENCHMARK(BM_EncodeReceiveCode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameDashboard)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameHistory10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWalletPicker)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameSettingsRevealed)->Unit(benchmark::kMicrosecond);

// The DEX screen with a book of 1,000 orders (every fourth the wallet's own)
// and 100 swaps bought and sold, as drawn while nothing changes, at the top
// and scrolled to the end of the book.
void dex_frames(benchmark::State& state, bool scrolled) {
  const fs::path data_home = scratch_data_home();
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  orbanite::gui::FontLibrary fonts;
  fonts.build(*io.Fonts);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
  io.DisplaySize = ImVec2(400, 800);
  io.DeltaTime = 1.0f / 60.0f;

  WalletApp app;
  app.screen = Screen::Dex;
  app.dex_busy = true;  // no refresh is started: the frame's own work
  orbanite::WalletKeys keys;
  keys.orba_address = "orba-moi";
  keys.btc_address = "tb1qmoi";
  app.session.wallet_keys = std::move(keys);
  app.coin_price_usd = 0.42;
  app.btc_price_usd = 60'000;
  app.session.order_amount_input = "12.5";
  app.session.order_price_input = "1000";
  for (std::uint64_t i = 0; i < 1000; ++i) {
    orbanite::Order order;
    order.id = "0a1b2c3d";
    order.order_type = i % 2 == 0 ? "buy" : "sell";
    order.amount_flames = 1'000'000'000 * (i + 1);
    order.price_sats = 1000 + i;
    order.orba_address = i % 4 == 0 ? "orba-moi" : "autre";
    app.session.order_book.push_back(order);
  }
  for (std::uint64_t i = 0; i < 100; ++i) {
    orbanite::SwapContract swap;
    swap.buyer_orba_address = i % 2 == 0 ? "orba-moi" : "acheteur";
    swap.seller_orba_address = i % 2 == 0 ? "vendeur" : "orba-moi";
    swap.orba_amount_flames = 2'500'000'000 + i;
    swap.btc_amount_sats = 150'000 + i;
    swap.htlc_hash = std::string(63, 'a') + std::to_string(i % 10);
    app.session.my_swaps.push_back(swap);
  }
  orbanite::GuiContext gui;
  orbanite::gui::RepaintScheduler repaint;
  auto now = std::chrono::steady_clock::now();
  const auto frame = [&] {
    ImGui::NewFrame();
    orbanite::gui::PlatformFrame platform{&repaint, now, &fonts, {}};
    orbanite::app::frame_update(app, gui, platform);
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    now += std::chrono::milliseconds(16);
  };
  for (int i = 0; i < 3; ++i) frame();
  if (scrolled) {
    for (ImGuiWindow* window : GImGui->Windows) {
      if (std::string_view(window->Name).find("dex_panel") != std::string_view::npos) window->ScrollTarget.y = 1e9f;
    }
    for (int i = 0; i < 3; ++i) frame();
  }
  if (app.screen != Screen::Dex) state.SkipWithError("the DEX screen is not shown");
  for (auto _ : state) frame();
  state.counters["vertices"] = static_cast<double>(ImGui::GetDrawData()->TotalVtxCount);
  ImGui::DestroyContext(context);
  std::error_code ignored;
  fs::remove_all(data_home, ignored);
}
void BM_FrameDex(benchmark::State& state) { dex_frames(state, false); }
void BM_FrameDexScrolled(benchmark::State& state) { dex_frames(state, true); }
BENCHMARK(BM_FrameDex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameDexScrolled)->Unit(benchmark::kMicrosecond);

// An X server of the benchmark's own, on a display it picks itself.
orbanite::testing::PrivateDisplay start_display() {
  return orbanite::testing::start_private_display(orbanite::testing::find_program("Xvfb").value_or("Xvfb"),
                                                  "1024x1024x24");
}

void BM_StartToFirstFrame(benchmark::State& state) {
  const orbanite::testing::PrivateDisplay server = start_display();
  if (server.name.empty()) {
    state.SkipWithError("Xvfb is not available");
    return;
  }
  setenv("DISPLAY", server.name.c_str(), 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  const fs::path data_home = scratch_data_home();
  orbanite::TaskRuntime runtime;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration first{};
    orbanite::gui::ShellLimits limits;
    limits.max_frames = 1;
    limits.first_frame_presented = [&] { first = std::chrono::steady_clock::now() - start; };
    const auto error = orbanite::app::run_desktop_app(runtime, limits);
    if (error) {
      state.SkipWithError(error->c_str());
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(first).count());
  }
  std::error_code ignored;
  fs::remove_all(data_home, ignored);
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Starts `program` and gives the time from just before the fork to the byte
// it writes on descriptor 3 once its first frame is shown; nothing when it
// ends without one.
std::optional<std::chrono::steady_clock::duration> launch_to_first_frame(const char* program) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    if (fds[1] != 3) {
      ::dup2(fds[1], 3);
      ::close(fds[1]);
    }
    ::execl(program, program, nullptr);
    ::_exit(127);
  }
  ::close(fds[1]);
  char shown = 0;
  const bool signalled = child > 0 && ::read(fds[0], &shown, 1) == 1;
  const auto end = std::chrono::steady_clock::now();
  ::close(fds[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  if (!signalled) return std::nullopt;
  return end - start;
}

// Both programs alternately in one loop, each first in turn, so that both see
// the same machine load. The counter is the desktop program's time over the
// bare window's.
void BM_LaunchToFirstFrameOverBareWindow(benchmark::State& state) {
  const orbanite::testing::PrivateDisplay server = start_display();
  if (server.name.empty()) {
    state.SkipWithError("Xvfb is not available");
    return;
  }
  setenv("DISPLAY", server.name.c_str(), 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  const fs::path data_home = scratch_data_home();
  std::chrono::steady_clock::duration app{};
  std::chrono::steady_clock::duration bare{};
  bool first_bare = true;
  for (auto _ : state) {
    std::optional<std::chrono::steady_clock::duration> app_time, bare_time;
    if (first_bare) bare_time = launch_to_first_frame(ORBANITE_FIRST_FRAME_BARE_PROBE);
    app_time = launch_to_first_frame(ORBANITE_FIRST_FRAME_APP_PROBE);
    if (!first_bare) bare_time = launch_to_first_frame(ORBANITE_FIRST_FRAME_BARE_PROBE);
    first_bare = !first_bare;
    if (!app_time || !bare_time) {
      state.SkipWithError("a program ended without showing its first frame");
      break;
    }
    app += *app_time;
    bare += *bare_time;
    state.SetIterationTime(std::chrono::duration<double>(*app_time).count());
  }
  const auto iterations = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["app_ms"] = std::chrono::duration<double, std::milli>(app).count() / iterations;
  state.counters["bare_ms"] = std::chrono::duration<double, std::milli>(bare).count() / iterations;
  state.counters["app_over_bare"] =
      std::chrono::duration<double>(app).count() / std::chrono::duration<double>(bare).count();
  std::error_code ignored;
  fs::remove_all(data_home, ignored);
}
BENCHMARK(BM_LaunchToFirstFrameOverBareWindow)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The font atlases: the first frame's, which the first frame waits for, and
// the one with every glyph, built once that frame is shown and drawn from
// when ready. The counters give the texture's size.
void font_atlas_build(benchmark::State& state, orbanite::gui::GlyphSet set) {
  int width = 0, height = 0;
  for (auto _ : state) {
    ImFontAtlas atlas;
    orbanite::gui::FontLibrary fonts;
    fonts.build(atlas, set);
    width = atlas.TexWidth;
    height = atlas.TexHeight;
    benchmark::DoNotOptimize(atlas.TexWidth);
  }
  state.counters["tex_width"] = width;
  state.counters["tex_height"] = height;
  state.counters["tex_MiB"] = static_cast<double>(width) * height * 4 / (1 << 20);
}
void BM_FontAtlasBuild(benchmark::State& state) { font_atlas_build(state, orbanite::gui::GlyphSet::kEverything); }
void BM_FirstFrameFontAtlasBuild(benchmark::State& state) {
  font_atlas_build(state, orbanite::gui::GlyphSet::kFirstFrame);
}
BENCHMARK(BM_FontAtlasBuild)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_FirstFrameFontAtlasBuild)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
