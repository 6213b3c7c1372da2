// The sequencers and bridge screens: every check made before a task
// starts, one task per button until its result is in, what the result
// messages change, and both screens drawn headless.
#include <gtest/gtest.h>

#include <string>

#include "app/state/jobs.h"
#include "app/state/l2_actions.h"
#include "app/state/spending_wallet.h"
#include "app/state/message_application.h"
#include "headless_gui.h"
#include "recording_launcher.h"
#include "tests/support/temp_data_dir.h"

namespace orbanite::app {
namespace {

using testing::RecordingLauncher;
using testing::sample_keys;

// Compared in full, so these must match the screens' texts to the letter. A locked wallet and an
// unreadable amount share the first one.
constexpr std::string_view kInvalid = "❌ Montant invalide ou portefeuille verrouillé.";
constexpr std::string_view kRequired = "❌ Tous les champs sont requis.";
constexpr std::string_view kNotPositive = "❌ Le montant doit être un nombre supérieur à 0 ORBA.";

class L2ScreensTest : public ::testing::Test {
 protected:
  // Holding keys is what makes the wallet unlocked; tests lock it again by resetting them.
  // Returning by value is fine because app.tasks points at the fixture's launcher, not into the
  // app.
  WalletApp unlocked_app() {
    WalletApp app;
    app.tasks = &launcher;
    app.session.wallet_keys = sample_keys();
    return app;
  }

  orbanite::testing::TempDataDir data_dir;
  RecordingLauncher launcher;
  GuiContext gui;
};

// The rows fix the order of the checks: keys and a readable amount, then the text fields, then a
// positive amount, then the minimum bond. One ORBA is 10^9 flames, so 0.000001 is exactly 1000
// flames and refused, while 0.000001001 is 1001 and starts. "nan" and "inf" do parse as numbers,
// which is why they get the positive-amount text and not the invalid one.
TEST_F(L2ScreensTest, StakeChecks) {
  const struct {
    bool unlocked;
    const char* amount;
    const char* name;
    const char* key;
    std::string_view status;  // the progress text when the task starts
    bool starts;
  } cases[] = {
      {false, "5", "rollup", "cle", kInvalid, false},
      {true, " 5", "rollup", "cle", kInvalid, false},  // not trimmed
      {true, "abc", "", "", kInvalid, false},          // the amount comes first
      {true, "", "rollup", "cle", kInvalid, false},
      {true, "5", "", "cle", kRequired, false},
      {true, "5", "rollup", "", kRequired, false},
      {true, "-1", "rollup", "cle", kNotPositive, false},
      {true, "0", "rollup", "cle", kNotPositive, false},
      {true, "nan", "rollup", "cle", kNotPositive, false},
      {true, "inf", "rollup", "cle", kNotPositive, false},
      {true, "1e-12", "rollup", "cle", kNotPositive, false},  // 0 flames
      {true, "0.000001", "rollup", "cle",
       "❌ La caution doit dépasser 0.000001 ORBA (1000 flames) pour payer les frais de retrait.", false},
      {true, "0.000001001", "rollup", "cle", "Verrouillage de la caution en cours...", true},
      {true, "+1e3", "rollup", "cle", "Verrouillage de la caution en cours...", true},
  };
  for (const auto& c : cases) {
    // A new launcher and a new app per row: counts begin at zero and no slot is still held by the
    // row before. It is declared before the app that points to it, so it outlives it.
    RecordingLauncher fresh;
    WalletApp app = unlocked_app();
    app.tasks = &fresh;
    if (!c.unlocked) app.session.wallet_keys.reset();
    app.session.stake_amount = c.amount;
    app.session.l2_chain_name = c.name;
    app.session.sequencer_key_input = c.key;
    submit_stake(app, gui);
    EXPECT_EQ(app.status_line, c.status) << c.amount;
    EXPECT_EQ(fresh.count(JobSlot::kStake), c.starts ? 1u : 0u) << c.amount;
  }
}

// Same order of checks as for the stake, but without the minimum: 0.000001 ORBA, 1000 flames, is
// enough to start. 1e30 passes as a positive number and fails only on conversion, since 10^39
// flames do not fit in 64 bits.
TEST_F(L2ScreensTest, BridgeChecks) {
  const struct {
    bool unlocked;
    const char* amount;
    const char* network;
    const char* recipient;
    std::string_view status;
    bool starts;
  } cases[] = {
      {false, "5", "ONS", "cle", kInvalid, false},
      {true, "5 ", "ONS", "cle", kInvalid, false},
      {true, "cinq", "", "", kInvalid, false},
      {true, "5", "", "cle", kRequired, false},
      {true, "5", "ONS", "", kRequired, false},
      {true, "-0.5", "ONS", "cle", kNotPositive, false},
      {true, "0", "ONS", "cle", kNotPositive, false},
      {true, "-inf", "ONS", "cle", kNotPositive, false},
      {true, "1e30", "ONS", "cle", "", false},  // beyond 2^64 flames: the amount parser's own text
      {true, "0.000001", "ONS", "cle", "Verrouillage des fonds pour le L2...", true},  // no minimum here
      {true, "50.0", "pelican", "cle", "Verrouillage des fonds pour le L2...", true},
  };
  for (const auto& c : cases) {
    RecordingLauncher fresh;
    WalletApp app = unlocked_app();
    app.tasks = &fresh;
    if (!c.unlocked) app.session.wallet_keys.reset();
    app.session.bridge_amount = c.amount;
    app.session.bridge_network = c.network;
    app.session.bridge_recipient = c.recipient;
    submit_bridge(app, gui);
    // An empty status in the table stands for a text this test does not pin down; only the leading
    // cross is required, which still tells a refusal from the progress text.
    if (c.status.empty()) {
      EXPECT_TRUE(app.status_line.starts_with("❌")) << app.status_line;
    } else {
      EXPECT_EQ(app.status_line, c.status) << c.amount;
    }
    EXPECT_EQ(fresh.count(JobSlot::kBridge), c.starts ? 1u : 0u) << c.amount;
  }
}

// The lock is checked before the name. The name is still empty for the first three presses, so
// none of them may reach the launcher.
TEST_F(L2ScreensTest, UnstakeAndStatusChecks) {
  WalletApp app = unlocked_app();
  app.session.wallet_keys.reset();
  submit_unstake(app, gui);
  EXPECT_EQ(app.status_line, "❌ Portefeuille verrouillé.");
  app.session.wallet_keys = sample_keys();
  submit_unstake(app, gui);
  EXPECT_EQ(app.status_line, "❌ Le nom de la L2 est requis pour l'unstake.");
  submit_l2_status(app, gui);
  EXPECT_EQ(app.status_line, "❌ Veuillez entrer un nom de L2.");
  EXPECT_TRUE(launcher.started.empty());

  // The bond amount and the key fields play no part in the withdrawal.
  app.session.l2_chain_name = "mon_rollup";
  app.session.stake_amount = "pas un nombre";
  submit_unstake(app, gui);
  EXPECT_EQ(app.status_line, "Récupération de la caution en cours...");
  // The withdrawal has not been run and still holds its own slot; the status query starts beside
  // it.
  submit_l2_status(app, gui);
  EXPECT_EQ(app.status_line, "Vérification du statut VRF...");
  EXPECT_EQ(launcher.count(JobSlot::kUnstake), 1u);
  EXPECT_EQ(launcher.count(JobSlot::kL2Status), 1u);
}

TEST_F(L2ScreensTest, AButtonWaitsForItsRunningTask) {
  WalletApp app = unlocked_app();
  app.session.bridge_network = "ONS";
  app.session.bridge_recipient = "cle";
  app.session.bridge_amount = "1";
  submit_bridge(app, gui);
  ASSERT_EQ(launcher.count(JobSlot::kBridge), 1u);
  // A second press while the deposit runs starts nothing and leaves the
  // line alone.
  app.status_line = "⏳ autre chose";
  // The line was changed by hand just before, so a press that wrote any text, even the same
  // progress text, would show.
  submit_bridge(app, gui);
  EXPECT_EQ(launcher.count(JobSlot::kBridge), 1u);
  EXPECT_EQ(app.status_line, "⏳ autre chose");
  // Another screen's slot is not held by it.
  app.session.l2_chain_name = "mon_rollup";
  submit_l2_status(app, gui);
  EXPECT_EQ(launcher.count(JobSlot::kL2Status), 1u);

  // Once the task has ended and its result is taken in, the button works again.
  launcher.started[0].end->mark();
  (void)app.ui_sender.send(UiMessage::Failure{"❌ Fonds insuffisants.", std::nullopt});
  // Takes in the ended job and the posted failure together.
  drain_ui_channel(app, gui);
  EXPECT_EQ(app.status_line, "❌ Fonds insuffisants.");
  // A bridge deposit posts, so its slot also waits for the guard; without this step the next press
  // would be refused.
  testing::pass_repress_guard(app.jobs);
  // The failure left the form as it was, so the same fields start the second deposit.
  submit_bridge(app, gui);
  EXPECT_EQ(launcher.count(JobSlot::kBridge), 2u);
}

// Checks what a task is handed about the wallet: address, key index, seed and the shared key
// cursor.
TEST_F(L2ScreensTest, TheTaskGetsTheCopiesItNeeds) {
  WalletApp app = unlocked_app();
  app.session.l2_chain_name = "Mon_Rollup";
  app.session.sequencer_key_input = "cle";
  app.session.stake_amount = "2";
  const std::optional<ops::SpendingWallet> wallet = spending_wallet(app);
  ASSERT_TRUE(wallet.has_value());
  EXPECT_EQ(wallet->orba_address, "adresse-A");
  EXPECT_EQ(wallet->held_wots_index, 5u);
  EXPECT_EQ(wallet->master_seed_hex.view(), "00");
  EXPECT_EQ(wallet->key_cursor, key_cursor(app, wallet->wallet_name));  // the wallet's one spend lock
  app.session.wallet_keys.reset();
  // Without keys there is no wallet to hand over, so callers have to test the optional before
  // using it.
  EXPECT_FALSE(spending_wallet(app).has_value());
}

// The held index goes 5, 9, 11, 11. A failure can carry an index too, because a refused operation
// may already have used up a key; a failure with nullopt leaves the index alone.
TEST_F(L2ScreensTest, ResultMessages) {
  WalletApp app = unlocked_app();
  apply_message(app, UiMessage::Success{"🎉 Caution verrouillée avec succès ! La L2 'x' est prête à être ancrée.", 9},
                gui);
  EXPECT_TRUE(app.status_line.starts_with("🎉"));
  EXPECT_EQ(app.session.wallet_keys->wots_index, 9u);  // past the burned key
  apply_message(app, UiMessage::Failure{"❌ Rejeté par le Nœud : non", 11}, gui);
  EXPECT_EQ(app.session.wallet_keys->wots_index, 11u);
  apply_message(app, UiMessage::Failure{"❌ Aucune caution trouvée pour la L2 'x'.", std::nullopt}, gui);
  EXPECT_EQ(app.session.wallet_keys->wots_index, 11u);
  apply_message(app, UiMessage::L2StatusReceived{"{\n  \"actif\": true\n}"}, gui);
  // The answer is kept as received, line breaks included.
  EXPECT_EQ(app.session.l2_status_text, "{\n  \"actif\": true\n}");
}

// The amount times the price, to two decimals: 2 × 0.05 gives 0.10. A price of 0 means unknown and
// yields no estimate, as does text that is not a plain number, a leading space included.
TEST(L2Estimate, DollarsOnlyWithAPriceAndANumber) {
  EXPECT_EQ(usd_estimate("2", 0.05), "≈ $ 0.10 USD");
  EXPECT_EQ(usd_estimate("1000.0", 1.234), "≈ $ 1234.00 USD");
  EXPECT_EQ(usd_estimate("2", 0), std::nullopt);  // price not yet known
  EXPECT_EQ(usd_estimate(" 2", 0.05), std::nullopt);
  EXPECT_EQ(usd_estimate("", 0.05), std::nullopt);
}

// Sixteen combinations of screen, theme, width and state, four frames each. The toolkit context is
// shared and carries its window state along, while the app is new each time.
TEST(L2ScreensDrawing, BothScreensWithTheirWholeState) {
  orbanite::testing::TempDataDir data_dir;
  testing::HeadlessGui headless;
  RecordingLauncher launcher;
  for (Screen screen : {Screen::Sequencers, Screen::Bridge}) {
    for (bool dark : {true, false}) {
      for (float width : {320.0f, 400.0f}) {
        for (bool busy : {false, true}) {
          SCOPED_TRACE(::testing::Message() << "screen " << static_cast<int>(screen) << " dark " << dark << " width "
                                            << width << " busy " << busy);
          WalletApp app;
          app.tasks = &launcher;
          app.dark_mode = dark;
          app.screen = screen;
          app.coin_price_usd = 0.05;
          app.session.wallet_keys = sample_keys();
          // "%s" would be read as a directive if the name were used as a format string, and ImGui
          // hides whatever follows "##" in a label.
          app.session.l2_chain_name = "mon_rollup %s ##x";
          app.session.stake_amount = "1000.0";
          app.session.sequencer_key_input = std::string(193, 'a');
          app.session.l2_status_text = "{\n  \"actif\": true,\n  \"sequenceurs\": [\n    \"%s%n\"\n  ]\n}";
          app.session.bridge_network = "PELICAN";
          app.session.bridge_recipient = std::string(300, 'k');
          app.session.bridge_amount = "50.0";
          app.status_line = "🎉 Caution verrouillée avec succès ! La L2 'mon_rollup' est prête à être ancrée.";
          if (busy) {
            // The 300-character recipient and the amount are swapped for short valid ones so that
            // the deposit starts. Its job is never run, so the slot stays busy through all the
            // frames.
            app.session.bridge_amount = "1";
            app.session.bridge_recipient = "cle";
            submit_bridge(app, GuiContext{});
            submit_stake(app, GuiContext{});
          }
          // Several frames, because ImGui lays out windows partly from sizes measured on the frame
          // before.
          for (int frame = 0; frame < 4; ++frame) {
            ASSERT_NO_THROW(headless.frame(app, width, width == 320.0f ? 480.0f : 800.0f));
          }
          EXPECT_TRUE(headless.checker.clashes.empty()) << headless.checker.clashes.size() << " id clashes";
          // new_frame() forgets the ids seen but keeps the clashes found, so they are emptied
          // here; otherwise one clash would fail every later combination too.
          headless.checker.clashes.clear();
        }
      }
    }
  }
}

}  // namespace
}  // namespace orbanite::app
