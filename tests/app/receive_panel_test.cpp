// The receive window drawn headless: its QR code becomes a texture once per
// change of the payment code, not once per frame, made off the main thread,
// and the texture goes when the window closes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/qr/qr_code.h"
#include "app/texts/qr_texts.h"
#include "headless_gui.h"
#include "recording_launcher.h"
#include "tests/support/temp_data_dir.h"

namespace orbanite::app {
namespace {

using testing::HeadlessGui;
using testing::RecordingLauncher;

class RecordingPainter final : public gui::TexturePainter {
 public:
  gui::Texture upload(const gui::TexturePicture& picture) override {
    uploaded.push_back(picture);
    ++live;
    return gui::Texture{reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(uploaded.size())),
                        static_cast<float>(picture.width), static_cast<float>(picture.height)};
  }
  void release(const gui::Texture& texture) override {
    released.push_back(reinterpret_cast<std::uintptr_t>(texture.id));
    --live;
  }
  std::vector<gui::TexturePicture> uploaded;
  std::vector<std::uintptr_t> released;
  int live = 0;
};

class ReceiveWindow : public ::testing::Test {
 protected:
  ReceiveWindow() : cache_(painter_) {
    gui_.textures = &cache_;
    app_.tasks = &launcher_;
    app_.screen = Screen::Dashboard;
    app_.session.wallet_keys = testing::sample_keys();
    app_.session.receive_uri = "orba://" + std::string(1579, 'K');
    app_.session.show_payment_qr = true;
    app_.coin_price_usd = 2;
  }
  // Each frame, then the picture it may have started: the next frame
  // uploads it.
  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      gui_.frame(app_, 400);
      cache_.wait_pending();
    }
  }

  orbanite::testing::TempDataDir data_dir_;
  RecordingLauncher launcher_;
  RecordingPainter painter_;
  gui::TextureCache cache_;
  HeadlessGui gui_;
  WalletApp app_;
};

TEST_F(ReceiveWindow, CodeBecomesATextureOncePerChange) {
  frames(5);
  ASSERT_EQ(painter_.uploaded.size(), 1u);
  EXPECT_EQ(painter_.live, 1);
  // The texture holds the code's modules, one RGBA pixel each.
  const Result<QrModules> modules = encode_qr(app_.session.receive_uri);
  ASSERT_TRUE(modules.ok());
  EXPECT_EQ(painter_.uploaded[0].width, modules->size);
  EXPECT_EQ(painter_.uploaded[0].height, modules->size);
  EXPECT_EQ(painter_.uploaded[0].pixels, qr_texture_pixels(*modules));

  app_.session.receive_amount = "2.5";
  frames(5);
  ASSERT_EQ(painter_.uploaded.size(), 2u);
  EXPECT_EQ(painter_.live, 1);
  EXPECT_EQ(painter_.released, std::vector<std::uintptr_t>{1});
  const Result<QrModules> with_amount = encode_qr(app_.session.receive_uri + "?amount=2.5");
  ASSERT_TRUE(with_amount.ok());
  EXPECT_EQ(painter_.uploaded[1].pixels, qr_texture_pixels(*with_amount));

  // An amount that adds nothing to the code changes nothing.
  app_.session.receive_amount = "-1";
  frames(2);
  app_.session.receive_amount = "abc";
  frames(2);
  EXPECT_EQ(painter_.uploaded.size(), 3u);  // back to the code without amount, once
  app_.session.receive_amount = "";
  frames(2);
  EXPECT_EQ(painter_.uploaded.size(), 3u);
  EXPECT_TRUE(gui_.checker.clashes.empty());
}

TEST_F(ReceiveWindow, ClosingReleasesTheTexture) {
  frames(3);
  ASSERT_EQ(painter_.live, 1);
  app_.session.show_payment_qr = false;
  frames(1);
  EXPECT_EQ(painter_.live, 0);
  EXPECT_EQ(cache_.held(), 0u);
  // Opened again: a new texture.
  app_.session.show_payment_qr = true;
  frames(2);
  EXPECT_EQ(painter_.live, 1);
  EXPECT_EQ(painter_.uploaded.size(), 2u);
}

TEST_F(ReceiveWindow, CodeTooLongForAQrCodeDrawsNoTexture) {
  app_.session.receive_amount = std::string(3000, '1');
  frames(3);
  EXPECT_EQ(painter_.live, 0);
  EXPECT_EQ(cache_.made(), 1u);  // tried once, not on every frame
}

TEST_F(ReceiveWindow, PreviousCodeStaysUntilTheNewOneIsReady) {
  frames(2);
  ASSERT_EQ(painter_.uploaded.size(), 1u);
  // Typed quickly: three codes asked for in frames that do not wait.
  for (const char* typed : {"1", "12", "12.5"}) {
    app_.session.receive_amount = typed;
    gui_.frame(app_, 400);
    EXPECT_EQ(painter_.live, 1);  // the previous code is drawn meanwhile
  }
  frames(3);
  // Only the last code asked for is uploaded; a code left behind is dropped.
  const Result<QrModules> last = encode_qr(app_.session.receive_uri + "?amount=12.5");
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(painter_.uploaded.back().pixels, qr_texture_pixels(*last));
  EXPECT_LE(painter_.uploaded.size(), 3u);
  EXPECT_EQ(painter_.live, 1);
}

// A typed amount the code cannot carry is said not to be read; the code
// (the QR code's modules) stays the one without an amount.
TEST_F(ReceiveWindow, AnAmountNotReadIsSaidAndLeftOutOfTheCode) {
  const Result<QrModules> without = encode_qr(app_.session.receive_uri);
  ASSERT_TRUE(without.ok());
  const struct {
    const char* typed;
    bool said, carried;
  } cases[] = {
      {"0,5", true, false}, {"abc", true, false}, {" 1", true, false}, {"-1", true, false}, {"0", true, false},
      {"", false, false},   {"0.5", false, true}, {"1e3", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    app_.session.receive_amount = c.typed;
    for (const ImVec2 size : {ImVec2(400, 800), ImVec2(320, 480)}) {
      frames(3);
      gui_.frame(app_, size.x, size.y);
      EXPECT_EQ(testing::shows(testing::painted_text(), texts::kReceiveAmountNotRead), c.said) << size.x;
    }
    const bool carried = painter_.uploaded.back().pixels != qr_texture_pixels(*without);
    EXPECT_EQ(carried, c.carried);
  }
  EXPECT_TRUE(gui_.checker.clashes.empty());
}

TEST_F(ReceiveWindow, BitcoinRequestAndBothThemes) {
  app_.session.receive_uri = "bitcoin:tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx";
  app_.btc_price_usd = 40000;
  app_.session.receive_amount = "0.001";
  for (bool dark : {true, false}) {
    app_.dark_mode = dark;
    frames(2);
    gui_.frame(app_, 320, 480);
  }
  EXPECT_EQ(painter_.uploaded.size(), 1u);
  EXPECT_TRUE(gui_.checker.clashes.empty());
}

}  // namespace
}  // namespace orbanite::app
