// The name-registry screen: the live check of the domain field (its wait,
// and only the newest answer shown), the registration record and fee, the
// purchase's checks, and the screen drawn headless.
#include "app/state/name_registry_actions.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/state/message_application.h"
#include "app/texts/name_registry_texts.h"
#include "headless_gui.h"
#include "operations/ons/ons_texts.h"
#include "recording_launcher.h"
#include "tests/support/fake_remote.h"
#include "tests/support/temp_data_dir.h"

namespace orbanite::app {
namespace {

using namespace std::chrono_literals;
using testing::RecordingLauncher;
using testing::sample_keys;

// Times are passed in as offsets from t0, so the 400 ms wait is tested without sleeping and gives
// the same result on a slow machine.
class NameRegistryTest : public ::testing::Test {
 protected:
  NameRegistryTest() { app.tasks = &launcher; }

  // Does what the text field does on a keystroke: the new text is stored first, because
  // domain_edited reads it from the session.
  void type(std::string text, MonotonicClock::time_point at) {
    app.session.domain_input = std::move(text);
    domain_edited(app, at);
  }
  // The recorded job `i` runs here, and the frame takes in what it sent.
  void run_and_drain(std::size_t i) {
    launcher.run(i);
    drain_ui_channel(app, gui);
  }

  orbanite::testing::TempDataDir data_dir;
  RecordingLauncher launcher;
  GuiContext gui;
  WalletApp app;
  const MonotonicClock::time_point t0 = MonotonicClock::now();
};

TEST_F(NameRegistryTest, EachEditIsCheckedByTheScreenFirst) {
  // The shortest name that passes is one character before the suffix, as in "a.orba". Case and
  // trailing blanks are not corrected for the user: they give the warning and schedule nothing.
  const struct {
    const char* typed;
    std::string_view text;
    bool scheduled;
  } cases[] = {
      {"", "", false},
      {"orba", texts::kNamesDomainWarning, false},
      {".orba", texts::kNamesDomainWarning, false},  // five bytes: no name before the suffix
      {"alice.ORBA", texts::kNamesDomainWarning, false},
      {"alice.orba ", texts::kNamesDomainWarning, false},
      {"a.orba", texts::kNamesChecking, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // An old text is put back before each edit, so a case that left it standing would fail. The
    // empty field has to clear it as well.
    app.session.domain_check_text = "ancien";
    type(c.typed, t0);
    EXPECT_EQ(app.session.domain_check_text, c.text);
    EXPECT_EQ(app.session.domain_check_due.has_value(), c.scheduled);
  }
}

TEST_F(NameRegistryTest, ANameTypedLetterByLetterIsLookedUpOnce400MsAfterTheLastEdit) {
  type("al.orba", t0);
  type("ali.orba", t0 + 100ms);
  type("alic.orba", t0 + 200ms);
  // The last edit came at 200 ms, so the check is due at 600 ms and 350 ms remain at 250 ms.
  EXPECT_EQ(domain_check_wait(app, t0 + 250ms), std::optional<MonotonicClock::duration>(350ms));
  // At 500 ms the waits of the first two edits, due at 400 and 500 ms, would be over. Nothing
  // starts, because each edit pushes the time back.
  EXPECT_FALSE(start_due_domain_check(app, gui, t0 + 500ms));
  EXPECT_TRUE(start_due_domain_check(app, gui, t0 + 600ms));
  EXPECT_FALSE(start_due_domain_check(app, gui, t0 + 700ms));  // nothing left to start
  EXPECT_EQ(launcher.count(JobSlot::kDomainCheck), 1u);
  // Once the check has started there is no time left to wait for, so no frame needs to be
  // scheduled.
  EXPECT_EQ(domain_check_wait(app, t0 + 700ms), std::nullopt);
}

// Each edit takes a new serial, and an answer is shown only if it carries the newest. An answer
// one edit old is dropped and the checking text stays.
TEST_F(NameRegistryTest, OnlyTheNewestCheckReachesTheScreen) {
  const struct {
    std::uint64_t serial_offset;  // from the newest
    bool shown;
  } cases[] = {{0, true}, {1, false}, {5, false}};
  for (const auto& c : cases) {
    type("alice.orba", t0);
    apply_message(app, UiMessage::DomainChecked{"✅ réponse", app.session.domain_check_serial - c.serial_offset}, gui);
    EXPECT_EQ(app.session.domain_check_text, c.shown ? "✅ réponse" : texts::kNamesChecking) << c.serial_offset;
  }
  // An edit that empties the field makes the running check's answer stale.
  type("alice.orba", t0);
  // The serial is read before the field is emptied. That edit schedules no check, yet it must
  // still make this serial old, or the answer would appear under an empty field.
  const std::uint64_t running = app.session.domain_check_serial;
  type("", t0 + 10ms);
  apply_message(app, UiMessage::DomainChecked{"✅ réponse", running}, gui);
  EXPECT_EQ(app.session.domain_check_text, "");
}

// A check still running (a directory download) holds the newer one back;
// the older's answer is dropped, the newer's shown.
TEST_F(NameRegistryTest, ANewerCheckWaitsForTheRunningOneAgainstTheNameService) {
  orbanite::testing::FakeRemote remote;
  orbanite::testing::use_fake_remote(remote);
  app.session.wallet_keys = sample_keys("adresse-A");
  // In this directory "alice.orba" leads to the open wallet's own address and "bob.orba" is
  // absent, so the two checks end in different answers and can't be mistaken for each other.
  remote.set_directory({{"seed.orba", remote.seed_data_text()}, {"alice.orba", "adresse-A"}},
                       {{"seed.orba", remote.relay_public_key_hex()}, {"alice.orba", "x"}});
  type("bob.orba", t0);
  ASSERT_TRUE(start_due_domain_check(app, gui, t0 + 400ms));
  // This edit comes while the first check is recorded but not yet run. Its own check is due at 900
  // ms, so only the busy slot can hold it back at that time.
  type("alice.orba", t0 + 500ms);
  EXPECT_FALSE(start_due_domain_check(app, gui, t0 + 900ms));  // the first still runs
  // An overdue check that waits for another asks for no timed frame. A wait of zero would have the
  // screen redraw without pause until the first one ended.
  EXPECT_EQ(domain_check_wait(app, t0 + 900ms), std::nullopt);
  run_and_drain(0);
  EXPECT_EQ(app.session.domain_check_text, texts::kNamesChecking);  // "bob.orba" free, but stale
  // The held check was not lost: it has been due since 900 ms and starts as soon as the slot is
  // free, without a new edit.
  ASSERT_TRUE(start_due_domain_check(app, gui, t0 + 950ms));
  run_and_drain(1);
  EXPECT_EQ(app.session.domain_check_text, ops::texts::kDomainMine);
}

// A wallet's record is its address, and the relay fields are ignored even when filled in. A
// server's record joins the two fields with '|' exactly as typed: blanks stay, and two empty
// fields give "|".
TEST_F(NameRegistryTest, TheRecordFollowsTheKind) {
  app.session.wallet_keys = sample_keys("cle-kyber-b64");
  const struct {
    const char* kind;
    const char* address;
    const char* key;
    const char* record;
  } cases[] = {
      {"wallet", "1.2.3.4:8000", "82c6", "cle-kyber-b64"},
      {"server", "1.2.3.4:8000", "82c681", "1.2.3.4:8000|82c681"},
      {"server", " 1.2.3.4 ", " 82 ", " 1.2.3.4 | 82 "},
      {"server", "", "", "|"},
  };
  for (const auto& c : cases) {
    app.session.ons_record_kind = c.kind;
    app.session.relay_address_input = c.address;
    app.session.relay_key_input = c.key;
    EXPECT_EQ(ons_record_data(app), c.record) << c.kind;
  }
}

TEST_F(NameRegistryTest, TheFeeInFlames) {
  // One coin is 1,000,000,000 flames, so 0.0000015 gives 1500. 0.29 has no exact binary form and
  // must still give 290,000,000, not one less. Negative numbers and nan become 0, and what is too
  // large stops at the maximum instead of wrapping round.
  const struct {
    const char* typed;
    bool reads;
    std::uint64_t flames;
  } cases[] = {
      {"0.0000015", true, 1500},
      {"0.29", true, 290'000'000},
      {"+5", true, 5'000'000'000},
      {"1e-9", true, 1},
      {"-1", true, 0},
      {"nan", true, 0},
      {"0", true, 0},
      {"inf", true, std::numeric_limits<std::uint64_t>::max()},
      {"1e30", true, std::numeric_limits<std::uint64_t>::max()},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"0,5", false, 0},
      {"+-1", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Both functions are checked because fee_flames gives 0 for "0" and for a text it can't read
    // alike. Only read_fee_number tells the two apart.
    EXPECT_EQ(read_fee_number(c.typed).has_value(), c.reads);
    EXPECT_EQ(fee_flames(c.typed), c.flames);
  }
  app.session.domain_amount = "0.0000015";
  EXPECT_EQ(fee_usd_text(app), std::nullopt);  // no price yet
  // At this price the fee is 0.0000015 × 2.5 = 0.00000375, which must be shown in full and not
  // rounded to cents.
  app.coin_price_usd = 2.5;
  EXPECT_EQ(fee_usd_text(app), "≈ $ 0.00000375 USD");
}

TEST_F(NameRegistryTest, ThePurchaseChecksBeforeItStarts) {
  // The first case has a good name and fee but a locked wallet, and it gets the same text as a bad
  // amount. The last case differs from it only by being unlocked.
  const struct {
    bool unlocked;
    const char* domain;
    const char* fee;
    std::string_view status;
    bool starts;
  } cases[] = {
      {false, "alice.orba", "0.0000015", texts::kNamesInvalidAmount, false},
      {true, "alice.orba", "beaucoup", texts::kNamesInvalidAmount, false},
      {true, "alice.orba", " 1", texts::kNamesInvalidAmount, false},
      {true, ".orba", "0.0000015", texts::kNamesInvalidDomain, false},
      {true, "alice.ORBA", "0.0000015", texts::kNamesInvalidDomain, false},
      {true, "alice.orba", "0.0000015", texts::kNamesPurchaseStarted, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domain);
    WalletApp fresh;
    fresh.tasks = &launcher;
    if (c.unlocked) fresh.session.wallet_keys = sample_keys();
    fresh.session.domain_input = c.domain;
    fresh.session.domain_amount = c.fee;
    // The launcher is shared and not emptied between cases, so the count is compared with the one
    // before the press. The app is new each time, so no earlier purchase holds it back.
    const std::size_t before = launcher.count(JobSlot::kOnsPurchase);
    submit_domain_purchase(fresh, gui);
    EXPECT_EQ(fresh.status_line, c.status);
    EXPECT_EQ(launcher.count(JobSlot::kOnsPurchase), before + (c.starts ? 1 : 0));
  }
}

TEST_F(NameRegistryTest, TheButtonWaitsForTheRunningPurchase) {
  app.session.wallet_keys = sample_keys();
  app.session.domain_input = "alice.orba";
  // The fee is left as a new session has it, so that initial text must itself read as a number for
  // the purchase to start.
  submit_domain_purchase(app, gui);
  ASSERT_EQ(launcher.count(JobSlot::kOnsPurchase), 1u);
  EXPECT_TRUE(domain_purchase_running(app));
  // The marker shows that a press during a purchase is silent: it starts nothing and leaves the
  // status line alone.
  app.status_line = "autre";
  submit_domain_purchase(app, gui);
  EXPECT_EQ(launcher.count(JobSlot::kOnsPurchase), 1u);
  EXPECT_EQ(app.status_line, "autre");
}

TEST_F(NameRegistryTest, TheCheckTextIsColouredByItsBeginning) {
  // The colour depends on the first characters only. A warning sign followed by the emoji selector
  // counts as pending and one without it as bad, though they look nearly alike, so changing one of
  // these texts can change its colour.
  const struct {
    std::string_view text;
    CheckTone tone;
  } cases[] = {
      {ops::texts::kDomainFree, CheckTone::kGood},
      {ops::texts::kDomainMine, CheckTone::kGood},
      {texts::kNamesChecking, CheckTone::kPending},
      {"⚠️ attention", CheckTone::kPending},
      {texts::kNamesDomainWarning, CheckTone::kBad},  // no emoji selector
      {ops::texts::kDomainTaken, CheckTone::kBad},
      {ops::texts::kDirectoryUnavailable, CheckTone::kBad},
  };
  for (const auto& c : cases) EXPECT_EQ(domain_check_tone(c.text), c.tone) << c.text;
}

// The frame update starts a due check on whatever screen is shown, and asks
// for no frame while the check waits for a running one.
TEST(NameRegistryFrames, TheFrameStartsTheCheckOnceItIsDue) {
  orbanite::testing::TempDataDir data_dir;
  // The headless frames read their time from gui.now, which the test moves by hand.
  testing::HeadlessGui gui;
  RecordingLauncher launcher;
  WalletApp app;
  app.tasks = &launcher;
  // A screen other than the name registry is shown on purpose, and no wallet is open: the check
  // depends on neither.
  app.screen = Screen::Dashboard;
  app.session.domain_input = "alice.orba";
  domain_edited(app, gui.now);
  gui.frame(app, 400);
  EXPECT_EQ(launcher.count(JobSlot::kDomainCheck), 0u);
  // Exactly the waiting time is added, so a check must start at the moment it is due and not only
  // after it.
  gui.now += std::chrono::milliseconds(400);
  gui.frame(app, 400);
  EXPECT_EQ(launcher.count(JobSlot::kDomainCheck), 1u);
  // Time stands still for this frame. The check has been started and must not be started again.
  gui.frame(app, 400);
  EXPECT_EQ(launcher.count(JobSlot::kDomainCheck), 1u);
}

// Goes through 64 combinations with a new app for each and one shared GUI. The format codes and ##
// in the typed fields must appear as plain text and cause no clash of ids.
TEST(NameRegistryDrawing, EveryPartDrawsInBothThemesAndWidths) {
  orbanite::testing::TempDataDir data_dir;
  testing::HeadlessGui gui;
  RecordingLauncher launcher;
  const std::string_view checks[] = {ops::texts::kDomainFree, texts::kNamesChecking, texts::kNamesDomainWarning,
                                     ops::texts::kDirectoryUnavailable};
  for (const char* kind : {"wallet", "server"}) {
    for (bool running : {false, true}) {
      for (bool dark : {true, false}) {
        for (float width : {320.0f, 400.0f}) {
          for (std::string_view check : checks) {
            SCOPED_TRACE(::testing::Message() << kind << " running " << running << " dark " << dark << " width "
                                              << width << " " << check);
            WalletApp app;
            app.tasks = &launcher;
            app.dark_mode = dark;
            app.screen = Screen::NameRegistry;
            app.session.wallet_keys = sample_keys();
            app.coin_price_usd = 0.42;
            app.session.ons_record_kind = kind;
            app.session.domain_input = "%s##alice.orba";
            app.session.domain_check_text = std::string(check);
            app.session.relay_address_input = "203.0.113.7:8000";
            app.session.relay_key_input = "82c681%n##";
            app.status_line = "❌ Rejeté par le ONS : %s ##x";
            // The purchase is really submitted, so the waiting button is drawn from a busy slot.
            // The name is first replaced by one that passes the purchase's checks.
            if (running) {
              app.session.domain_input = "alice.orba";
              submit_domain_purchase(app, gui.gui_handle);
            }
            // Several frames let the layout settle, as ImGui takes many sizes from the frame
            // before.
            for (int frame = 0; frame < 3; ++frame) {
              ASSERT_NO_THROW(gui.frame(app, width, width == 320.0f ? 480.0f : 800.0f));
            }
            EXPECT_TRUE(gui.checker.clashes.empty()) << gui.checker.clashes.size() << " id clashes";
            // The list is emptied so that a clash is reported only for the combination that caused
            // it.
            gui.checker.clashes.clear();
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace orbanite::app
