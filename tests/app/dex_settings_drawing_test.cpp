// The DEX and settings screens drawn headless with realistic state: a book
// of orders, swaps in every state, the revealed phrase and its QR window, in
// both themes at the narrowest and the starting width.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/texts/navigation_texts.h"
#include "headless_gui.h"
#include "recording_launcher.h"
#include "tests/support/temp_data_dir.h"

namespace orbanite::app {
namespace {

using testing::HeadlessGui;
using testing::RecordingLauncher;
using testing::sample_keys;

// Shared by the sample keys, the orders and the swaps, so that once the wallet is unlocked some
// rows of each list belong to it and others do not.
constexpr std::string_view kOwnAddress = "orba-moi";

// Type cycles every three orders and ownership every four, so own orders come in each type: 0 is
// an own "buy", 4 an own "sell", 8 an own "%s##x". Ids repeat every ten: orders 3 and 13 are both
// "00000003", so widget ids built from the order id alone would clash.
Order order_of(std::size_t i) {
  Order order;
  order.id = "0000000" + std::to_string(i % 10);
  // The third type is neither buy nor sell. Its "%s" would be read as a conversion if used as a
  // format, and ImGui takes "##" in a label as the start of a hidden id part.
  order.order_type = i % 3 == 0 ? "buy" : i % 3 == 1 ? "sell" : "%s##x";
  // The ull suffix keeps the product in 64 bits: order 4 already holds 5,123,456,789, past what 32
  // bits can hold.
  order.amount_flames = 1'000'000'000ull * (i + 1) + 123'456'789;
  order.price_sats = 1000 + i;
  order.orba_address = i % 4 == 0 ? std::string(kOwnAddress) : "autre-" + std::to_string(i);
  return order;
}

// Amounts are fixed, so rows differ by their parties and hash. The hash is also what dex_state
// uses to mark a swap as locked or being locked.
SwapContract swap_of(std::string buyer, std::string seller, std::string hash) {
  SwapContract swap;
  swap.buyer_orba_address = std::move(buyer);
  swap.seller_orba_address = std::move(seller);
  swap.buyer_btc_address = "tb1qexemple";
  swap.orba_amount_flames = 2'500'000'000;
  swap.btc_amount_sats = 150'000;
  swap.htlc_hash = std::move(hash);
  return swap;
}

// Swaps bought and sold, one that is neither, one locked, one being locked,
// hashes long, short and not ASCII.
WalletApp dex_state(RecordingLauncher& launcher, bool unlocked, bool dark, std::size_t orders) {
  WalletApp app;
  // The app keeps a bare pointer, so the launcher must outlive the state returned here.
  app.tasks = &launcher;
  app.dark_mode = dark;
  app.screen = Screen::Dex;
  if (unlocked) app.session.wallet_keys = sample_keys(std::string(kOwnAddress));
  app.coin_price_usd = 0.42;
  app.btc_price_usd = 60'000;
  app.session.order_amount_input = "12.5";
  app.session.order_price_input = "%n##prix";
  for (std::size_t i = 0; i < orders; ++i) app.session.order_book.push_back(order_of(i));
  const std::string long_hash(64, 'a');
  // The second hash differs from the first in its first character alone. Each "é" takes two bytes
  // in UTF-8, so shortening that hash by bytes could cut a character in half.
  app.session.my_swaps = {
      swap_of(std::string(kOwnAddress), "vendeur", long_hash),
      swap_of("acheteur", std::string(kOwnAddress), "b" + long_hash.substr(1)),
      swap_of("acheteur", "vendeur", "court"),
      swap_of(std::string(kOwnAddress), "vendeur", "ééééééééééééééééééé"),
      swap_of(std::string(kOwnAddress), "vendeur", long_hash),  // the same hash twice
  };
  // This one entry matches both the first and the last swap, which carry the same hash.
  app.session.locked_swaps.insert(long_hash);
  // Points at the swap between "acheteur" and "vendeur", in which the own address is on neither
  // side.
  app.session.lock_in_flight = SwapLockWatch{"court", std::make_shared<std::atomic<bool>>(false)};
  app.status_line = "Erreur node : %s ## refusé";
  return app;
}

// Matches a part of the name because ImGui builds a child window's full name from its parent's
// name and an id, so an exact lookup of "dex_panel" would miss it. Returns the first match, or
// null when no such window has been drawn in this context.
ImGuiWindow* window_named_like(std::string_view part) {
  for (ImGuiWindow* window : GImGui->Windows) {
    if (std::string_view(window->Name).find(part) != std::string_view::npos) return window;
  }
  return nullptr;
}

// One gui serves all sixteen configurations, so windows and scroll positions carry over from one
// to the next; each pass therefore has to leave the panel at the top and the clash list empty.
TEST(DexDrawing, EveryPartInEveryConfiguration) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  RecordingLauncher launcher;
  launcher.accept = false;
  for (std::size_t orders : {std::size_t{0}, std::size_t{40}}) {
    for (bool unlocked : {false, true}) {
      for (bool dark : {true, false}) {
        for (float width : {320.0f, 400.0f}) {
          SCOPED_TRACE(::testing::Message() << "orders " << orders << " unlocked " << unlocked << " dark " << dark
                                            << " width " << width);
          WalletApp app = dex_state(launcher, unlocked, dark, orders);
          // The empty book goes with an empty swap list, while the locked hashes remain and then
          // refer to no listed swap.
          if (orders == 0) app.session.my_swaps.clear();
          const float height = width == 320.0f ? 480.0f : 800.0f;
          // ImGui sizes windows from the content measured in the frame before, so the layout needs
          // a few frames to settle.
          for (int frame = 0; frame < 3; ++frame) ASSERT_NO_THROW(gui.frame(app, width, height));
          // Down to the end of the book and back: the frames out of sight
          // keep their places.
          if (ImGuiWindow* panel = window_named_like("dex_panel")) {
            // ImGui applies the target at the window's next Begin and clamps it to ScrollMax, so
            // 1e9 means the very end. A panel without overflow is asked for 0.
            panel->ScrollTarget.y = panel->ScrollMax.y > 0 ? 1e9f : 0.0f;
            for (int frame = 0; frame < 3; ++frame) ASSERT_NO_THROW(gui.frame(app, width, height));
            panel->ScrollTarget.y = 0;
            ASSERT_NO_THROW(gui.frame(app, width, height));
          } else {
            ADD_FAILURE() << "no scrolling panel";
          }
          EXPECT_TRUE(gui.checker.clashes.empty()) << gui.checker.clashes.size() << " id clashes";
          gui.checker.clashes.clear();
        }
      }
    }
  }
  EXPECT_TRUE(launcher.started.empty());  // drawing starts nothing
}

TEST(DexDrawing, TheBookIsClippedToWhatShows) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  RecordingLauncher launcher;
  WalletApp app = dex_state(launcher, true, true, 1000);
  for (int frame = 0; frame < 3; ++frame) gui.frame(app, 400);
  const ImGuiWindow* panel = window_named_like("dex_panel");
  ASSERT_NE(panel, nullptr);
  // A thousand rows lay out the full height, yet only the visible ones are
  // drawn: the panel's vertices stay far below a thousand rows' worth.
  EXPECT_GT(panel->ContentSize.y, 1000 * ImGui::GetFrameHeight());
  // 40000 vertices over a thousand rows would be 40 each, which ten glyphs of four vertices use
  // up; drawing every row would go well past the limit.
  EXPECT_LT(panel->DrawList->VtxBuffer.Size, 40000);
}

// Takes the place of a graphics backend: it counts uploads and returns the picture's real size, so
// layout works with true dimensions. Release has nothing to free.
class StandInPainter final : public gui::TexturePainter {
 public:
  gui::Texture upload(const gui::TexturePicture& picture) override {
    ++uploads;
    // A fixed non-zero id, so that the texture does not look like a missing one. Nothing
    // dereferences it in a headless run.
    return {reinterpret_cast<ImTextureID>(std::uintptr_t{1}), static_cast<float>(picture.width),
            static_cast<float>(picture.height)};
  }
  void release(const gui::Texture&) override {}
  int uploads = 0;
};

// The pieces join into one string; the space ending each of the first three keeps the words apart.
const char* kPhrase =
    "abaisser abandon abdiquer abeille abolir aborder aboutir aboyer abrasif abreuver abriter abroger abrupt "
    "absence absolu absurde abusif abyssal academie acajou acarien accabler accepter acclamer accolade accroche "
    "accuser acerbe achat acheter aciduler acier acompte acquerir acronyme acteur actif actuel adepte adequat "
    "adhesif adjectif adjuger admettre admirer adopter adorer adoucir adresse";

TEST(SettingsDrawing, PhraseAndItsQrWindowReadAtEveryWidth) {
  orbanite::testing::TempDataDir data_dir;
  for (bool dark : {true, false}) {
    for (float width : {320.0f, 400.0f}) {
      SCOPED_TRACE(::testing::Message() << "dark " << dark << " width " << width);
      // Built anew for each configuration so that uploads counts from zero. The order matters too:
      // destruction runs backwards, so the gui goes before the cache it points to, and the cache
      // before its painter.
      StandInPainter painter;
      gui::TextureCache cache(painter);
      HeadlessGui gui;
      gui.textures = &cache;
      RecordingLauncher launcher;
      WalletApp app;
      app.tasks = &launcher;
      app.dark_mode = dark;
      app.screen = Screen::Settings;
      app.session.wallet_keys = sample_keys("q83vEjRWeJ");
      app.session.seed_revealed = true;
      app.session.show_seed_window = true;
      app.session.revealed_phrase.mutable_str() = kPhrase;
      app.status_line = "✅ Script généré avec succès dans :\n/home/x/Desktop/start_miner.sh";
      for (int frame = 0; frame < 4; ++frame) {
        ASSERT_NO_THROW(gui.frame(app, width, width == 320.0f ? 480.0f : 800.0f));
        // Lets pending picture work finish between frames, so the upload count below does not
        // depend on timing.
        cache.wait_pending();
      }
      // Four frames but one upload: the cache must reuse the QR texture instead of sending it
      // again for each frame.
      EXPECT_EQ(painter.uploads, 1);
      const std::string title(texts::kSecretSeedWindowTitle);
      const ImGuiWindow* window = ImGui::FindWindowByName(title.c_str());
      ASSERT_NE(window, nullptr);
      // The QR code's 350 points where they fit, nearly the whole width
      // where they do not; never a sliver.
      const float expected = std::min(350.0f, width - 2 * ImGui::GetStyle().WindowPadding.x - 20);
      EXPECT_GE(window->ContentSize.x, expected - 0.5f);
      EXPECT_LE(window->Size.x, width);
      EXPECT_TRUE(gui.checker.clashes.empty());
      gui.checker.clashes.clear();
    }
  }
}

// No phrase is revealed here, so the settings screen draws its form instead, first without keys
// and then with them.
TEST(SettingsDrawing, RevealFormAndScriptRowLockedAndOpen) {
  orbanite::testing::TempDataDir data_dir;
  HeadlessGui gui;
  for (bool unlocked : {false, true}) {
    for (bool dark : {true, false}) {
      for (float width : {320.0f, 400.0f}) {
        WalletApp app;
        app.dark_mode = dark;
        app.screen = Screen::Settings;
        if (unlocked) app.session.wallet_keys = sample_keys();
        app.status_line = "❌ Portefeuille verrouillé.";
        for (int frame = 0; frame < 3; ++frame) ASSERT_NO_THROW(gui.frame(app, width));
        EXPECT_TRUE(gui.checker.clashes.empty());
        gui.checker.clashes.clear();
      }
    }
  }
}

}  // namespace
}  // namespace orbanite::app
