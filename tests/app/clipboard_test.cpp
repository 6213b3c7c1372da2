// The clipboard menu's two actions, and the system clipboard itself under an
// X server of the test's own (Xvfb): text another program put there is
// pasted, and text the toolkit copies can be read by another program. Each
// side of a transfer runs in its own process, as two programs would.
#include <gtest/gtest.h>
#include <SDL.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/clipboard/clipboard.h"
#include "app/texts/qr_texts.h"
#include "app/ui/widgets.h"
#include "headless_gui.h"
#include "imgui.h"
#include "imgui_impl_sdl.h"
#include "tests/support/child_process.h"

// SDL's video start opens the session's D-Bus, whose library keeps a buffer
// for the life of the process: not ours, and not a leak to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace orbanite::app {
namespace {

TEST(Clipboard, PasteReplacesTheWholeField) {
  std::string field = "tb1q ancienne adresse";
  paste_into(field, std::string("pq_orba_nouvelle"));
  EXPECT_EQ(field, "pq_orba_nouvelle");
  paste_into(field, std::nullopt);
  EXPECT_EQ(field, "pq_orba_nouvelle");

  SecretString phrase("abaisser abandon");
  paste_into(phrase, std::string("abdiquer abeille abolir"));
  EXPECT_EQ(phrase.view(), "abdiquer abeille abolir");
  paste_into(phrase, std::nullopt);
  EXPECT_EQ(phrase.view(), "abdiquer abeille abolir");
}

TEST(Clipboard, NothingToReadWithoutAWindowSystem) { EXPECT_FALSE(read_clipboard_text().has_value()); }

// Pumps SDL's events (an owner of the X selection answers requests there)
// until `fd` is readable or closed, at most 10 s.
bool pump_until_readable(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    SDL_PumpEvents();
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, 5) > 0) return true;
  }
  return false;
}

// The other program: started with its own SDL on the same display.
template <typename Body>
pid_t other_program(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) ::_exit(2);
    body();
    SDL_Quit();
    ::_exit(0);
  }
  return pid;
}

// Another program that puts `copied` on the clipboard and serves it until
// the object ends.
class ClipboardOwner {
 public:
  explicit ClipboardOwner(const std::string& copied) {
    int ready[2], done[2];
    if (::pipe(ready) != 0 || ::pipe(done) != 0) return;
    owner_ = other_program([&] {
      ::close(ready[0]);
      ::close(done[1]);
      SDL_SetClipboardText(copied.c_str());
      (void)::write(ready[1], "r", 1);
      pump_until_readable(done[0]);  // serve the selection until the test is done
    });
    ::close(ready[1]);
    ::close(done[0]);
    done_ = done[1];
    char c;
    serving_ = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
  }
  ~ClipboardOwner() {
    if (done_ >= 0) ::close(done_);
    int status = 0;
    if (owner_ > 0) ::waitpid(owner_, &status, 0);
  }
  ClipboardOwner(const ClipboardOwner&) = delete;
  ClipboardOwner& operator=(const ClipboardOwner&) = delete;
  bool serving() const { return serving_; }

 private:
  pid_t owner_ = -1;
  int done_ = -1;
  bool serving_ = false;
};

class SystemClipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server_.name.empty()) GTEST_SKIP() << "Xvfb is not available";
    setenv("DISPLAY", server_.name.c_str(), 1);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  orbanite::testing::PrivateDisplay server_ =
      orbanite::testing::start_private_display(orbanite::testing::find_program("Xvfb").value_or("Xvfb"), "640x480x24");
};

TEST_F(SystemClipboard, PastesWhatAnotherProgramCopied) {
  const std::string copied = "orba://pq_orba_clé?amount=2.50";
  const ClipboardOwner owner(copied);
  ASSERT_TRUE(owner.serving());

  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  std::string field = "ancien texte";
  paste_into(field, read_clipboard_text());
  EXPECT_EQ(field, copied);
  SDL_Quit();
}

// The items the toolkit adds inside popups, in drawing order.
class PopupItems final : public gui::ItemObserver {
 public:
  void item_added(ImGuiContext& context, ImGuiID, const ImRect& bounds) override {
    if (context.CurrentWindow && (context.CurrentWindow->Flags & ImGuiWindowFlags_Popup)) rects.push_back(bounds);
  }
  std::vector<ImRect> rects;
};

// A form of one field with its clipboard menu, drawn by the toolkit alone.
class FieldForm {
 public:
  explicit FieldForm(std::string& field) : field_(field) {
    gui::set_item_observer(*GImGui, &popup_items_);
    ImGui::GetIO().SetClipboardTextFn = [](void* user, const char* text) { *static_cast<std::string*>(user) = text; };
    ImGui::GetIO().ClipboardUserData = &copied;
  }
  ~FieldForm() { gui::set_item_observer(*GImGui, nullptr); }

  void frame() {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(400, 300);
    io.DeltaTime = 1.0f / 60.0f;
    popup_items_.rects.clear();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(400, 300));
    ImGui::Begin("form", nullptr, ImGuiWindowFlags_NoDecoration);
    ui::input_text("field", field_, "adresse");
    field_rect = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    clipboard_context_menu(field_);
    ImGui::End();
    ImGui::Render();
    entries = popup_items_.rects;
  }
  // Pressed on one frame, released on the next, then two frames for the
  // toolkit to act and settle.
  void click(ImVec2 at, int button) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    frame();
    io.MouseDown[button] = true;
    frame();
    io.MouseDown[button] = false;
    for (int i = 0; i < 3; ++i) frame();
  }
  void open_menu() { click(field_rect.GetCenter(), 1); }

  ImRect field_rect;
  std::vector<ImRect> entries;  // the menu's entries, when it is open
  std::string copied;

 private:
  std::string& field_;
  PopupItems popup_items_;
};

// The menu's entries are as wide as their labels (a popup that sizes itself
// to its entries would otherwise leave them a sliver), and each one acts.
TEST_F(SystemClipboard, MenuEntriesAreReadableAndAct) {
  const std::string copied = "pq_orba_destinataire";
  const ClipboardOwner owner(copied);
  ASSERT_TRUE(owner.serving());
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    testing::HeadlessGui gui;
    std::string field = "ancien texte";
    FieldForm form(field);
    form.frame();
    EXPECT_TRUE(form.entries.empty());

    struct Case {
      std::string_view label;
      std::size_t entry;
    };
    for (const Case& entry : {Case{texts::kClipboardCopy, 1}, Case{texts::kClipboardPaste, 0}}) {
      SCOPED_TRACE(std::string(entry.label));
      form.open_menu();
      ASSERT_EQ(form.entries.size(), 2u);
      const ImRect rect = form.entries[entry.entry];
      EXPECT_GE(rect.GetWidth(), ui::button_width(entry.label) - 0.5f);
      EXPECT_GE(rect.GetHeight(), ImGui::GetTextLineHeight());
      form.click(rect.GetCenter(), 0);
      EXPECT_TRUE(form.entries.empty()) << "the menu stays open";
    }
    EXPECT_EQ(form.copied, "ancien texte");
    EXPECT_EQ(field, copied);
  }
  SDL_Quit();
}

TEST_F(SystemClipboard, AnotherProgramReadsWhatTheToolkitCopied) {
  const std::string field = "bitcoin:tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx";
  // The reader starts before this process opens its display, and reads
  // when told to.
  int go[2], result[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(result), 0);
  const pid_t reader = ::fork();
  if (reader == 0) {
    ::close(go[1]);
    ::close(result[0]);
    char c;
    if (::read(go[0], &c, 1) != 1) ::_exit(3);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) ::_exit(2);
    const std::optional<std::string> text = read_clipboard_text();
    const std::string answer = text ? *text : std::string("<rien>");
    (void)::write(result[1], answer.data(), answer.size());
    ::close(result[1]);
    SDL_Quit();
    ::_exit(0);
  }
  ::close(go[0]);
  ::close(result[1]);

  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("test", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  ImGuiContext* context = ImGui::CreateContext();
  ASSERT_TRUE(ImGui_ImplSDL2_InitForOpenGL(window, nullptr));
  copy_to_clipboard(field);
  ASSERT_EQ(::write(go[1], "g", 1), 1);

  std::string read_back;
  // This side owns the selection: it answers while it waits.
  while (pump_until_readable(result[0])) {
    char buffer[256];
    const ssize_t got = ::read(result[0], buffer, sizeof(buffer));
    if (got <= 0) break;
    read_back.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(result[0]);
  ::close(go[1]);
  int status = 0;
  ::waitpid(reader, &status, 0);
  EXPECT_EQ(read_back, field);

  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
}

}  // namespace
}  // namespace orbanite::app
