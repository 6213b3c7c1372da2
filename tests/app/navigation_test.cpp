/*
 * Chooses menu entries as a click would and checks the screen they lead to, the refresh they start
 * and what they wipe from the session. Where a refresh matters, a recording launcher takes the job
 * and does not run it, so the job's slot is the evidence. Entries are found by their label, so a
 * changed label fails here too. Two entries close the wallet: they clear the session and cut its
 * result channel, which is why a sender is copied before the choice and tried after it.
 */
#include "app/state/navigation.h"

#include <gtest/gtest.h>

#include "app/state/message_application.h"
#include "app/state/refresh.h"
#include "recording_launcher.h"

namespace orbanite::app {
namespace {

using testing::RecordingLauncher;

// Gives the slots readable names for the case table and its failure messages. A job in a slot
// outside these four reads "other", which matches no case.
std::string_view slot_name(JobSlot slot) {
  switch (slot) {
    case JobSlot::kWalletRefresh:
      return "wallet";
    case JobSlot::kHistory:
      return "history";
    case JobSlot::kInbox:
      return "inbox";
    case JobSlot::kDex:
      return "dex";
    default:
      return "other";
  }
}
using testing::sample_keys;

// The reference is used after the loop has ended, so menu_entries() must hand out entries that
// outlive the call. The label has to match byte for byte, emoji included, and an unknown one
// throws, which fails the test at once.
const MenuEntry& entry_for(std::string_view label) {
  for (const auto& entry : menu_entries()) {
    if (entry.label == label) return entry;
  }
  throw std::logic_error("no such entry");
}

TEST(Navigation, MenuEntriesInOrderWithTheSeparatorBeforeSettings) {
  struct Case {
    std::string_view label;
    Screen screen;
    bool separator_before;
  };
  const Case cases[] = {
      {"🔒 Portefeuilles", Screen::Dashboard, false},
      {"❌ Changer de portefeuille", Screen::VaultPicker, false},
      {"💸 Envoyer des fonds", Screen::Send, false},
      {"📜 Historique", Screen::History, false},
      {"⚡ DEX", Screen::Dex, false},
      {"🎰 Loterie", Screen::Lottery, false},
      {"✉ Messages & Notaire", Screen::Messages, false},
      {"🌐 Séquenceur L2", Screen::Sequencers, false},
      {"🌉 Bridge L1 ↔ L2", Screen::Bridge, false},
      {"🏷 Noms de Domaine (ONS)", Screen::NameRegistry, false},
      {"⚙ Paramètres", Screen::Settings, true},
      {"❌ Verrouiller", Screen::Unlock, false},
  };
  const auto entries = menu_entries();
  // The sizes are compared first and end the test if they differ, since the loop indexes both
  // lists together.
  ASSERT_EQ(entries.size(), std::size(cases));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].label, cases[i].label) << i;
    EXPECT_EQ(entries[i].screen, cases[i].screen) << i;
    EXPECT_EQ(entries[i].separator_before, cases[i].separator_before) << i;
  }
}

TEST(Navigation, EachEntryLeadsToItsScreenWithItsRefresh) {
  struct Case {
    std::string_view label;
    Screen screen;
    const char* refresh;  // the task started with a wallet open, or ""
  };
  const Case cases[] = {
      {"🔒 Portefeuilles", Screen::Dashboard, "wallet"},
      {"💸 Envoyer des fonds", Screen::Send, ""},
      {"📜 Historique", Screen::History, "history"},
      {"⚡ DEX", Screen::Dex, ""},
      {"🎰 Loterie", Screen::Lottery, ""},
      {"✉ Messages & Notaire", Screen::Messages, "inbox"},
      {"🌐 Séquenceur L2", Screen::Sequencers, ""},
      {"🌉 Bridge L1 ↔ L2", Screen::Bridge, ""},
      {"🏷 Noms de Domaine (ONS)", Screen::NameRegistry, ""},
      {"⚙ Paramètres", Screen::Settings, ""},
  };
  // Ten of the twelve entries are in the table above. The other two close the wallet and have
  // their own test, so a new entry fails here until it is given a case.
  ASSERT_EQ(menu_entries().size(), 12u);
  GuiContext gui;
  for (const auto& c : cases) {
    for (bool unlocked : {false, true}) {
      // The launcher and the app are new for each run, so a busy slot or a screen left by the last
      // entry can't hide a missing refresh.
      RecordingLauncher launcher;
      WalletApp app;
      app.tasks = &launcher;
      if (unlocked) app.session.wallet_keys = sample_keys();
      choose_menu_entry(app, entry_for(c.label), gui);
      EXPECT_EQ(app.screen, c.screen) << c.label;
      // The first character of the name is tested: for "" it is the terminating zero, so no job is
      // expected. A locked wallet expects none for any entry.
      const std::size_t expected = unlocked && *c.refresh ? 1u : 0u;
      // All the started jobs are counted, whatever their slot, so a second, unexpected refresh
      // fails as well.
      EXPECT_EQ(launcher.started.size(), expected) << c.label << " unlocked " << unlocked;
      if (expected) {
        EXPECT_EQ(slot_name(launcher.started[0].slot), std::string_view(c.refresh)) << c.label;
      }
      // Nothing started, no flag raised.
      if (!unlocked) {
        EXPECT_FALSE(app.sync_busy || app.history_busy || app.inbox_busy || app.dex_busy);
      }
    }
  }
}

TEST(Navigation, HistoryRefreshesOnlyWhenEmpty) {
  RecordingLauncher launcher;
  WalletApp app;
  app.tasks = &launcher;
  app.session.wallet_keys = sample_keys();
  // One blank entry is enough: the refresh depends on whether the list is empty, not on what it
  // holds.
  app.session.history = {HistoryEntry{}};
  choose_menu_entry(app, entry_for("📜 Historique"), GuiContext{});
  EXPECT_EQ(app.screen, Screen::History);
  EXPECT_EQ(launcher.count(JobSlot::kHistory), 0u);
}

// The fields are filled before the choice, so an empty one afterwards was really wiped. A new
// field that holds a secret or belongs to one wallet needs a line in both halves.
TEST(Navigation, LockAndSwitchWipeSecretsAndThePreviousWalletsState) {
  for (std::string_view label : {"❌ Verrouiller", "❌ Changer de portefeuille"}) {
    WalletApp app;
    app.session.wallet_keys = sample_keys();
    app.password_input.mutable_str() = "mot de passe";
    app.password_confirm.mutable_str() = "mot de passe";
    app.restore_phrase.mutable_str() = "abaisser abandon";
    app.session.revealed_phrase.mutable_str() = "abaisser abandon";
    app.session.seed_revealed = app.session.show_seed_window = app.session.show_payment_qr = true;
    app.session.swap_secrets["h"] = SecretString("secret");
    app.session.completed_swaps.insert("h");
    app.session.history = {HistoryEntry{}};
    app.session.inbox = {InboxItem{}};
    app.session.order_book = {Order{}};
    app.session.my_swaps = {SwapContract{}};
    app.session.l1_balance = app.session.l2_balance = app.session.btc_balance = app.session.ons_balance = 3;
    app.session.receive_uri = "orba://pq_orba_A";
    // This copy plays a job that started while the wallet was open and still holds its sender. It
    // has to be taken before the choice, which gives the app a new channel.
    const UiSender old_sender = app.ui_sender;

    choose_menu_entry(app, entry_for(label), GuiContext{});

    EXPECT_EQ(app.screen, label == "❌ Verrouiller" ? Screen::Unlock : Screen::VaultPicker);
    EXPECT_FALSE(app.session.wallet_keys.has_value());
    EXPECT_TRUE(app.password_input.empty() && app.password_confirm.empty() && app.restore_phrase.empty());
    EXPECT_TRUE(app.session.revealed_phrase.empty());
    EXPECT_FALSE(app.session.seed_revealed || app.session.show_seed_window || app.session.show_payment_qr);
    EXPECT_TRUE(app.session.swap_secrets.empty() && app.session.completed_swaps.empty());
    EXPECT_TRUE(app.session.history.empty() && app.session.inbox.empty() && app.session.order_book.empty() && app.session.my_swaps.empty());
    // The four balances were 3 each, 12 in all, and must add up to 0.
    EXPECT_EQ(app.session.l1_balance + app.session.l2_balance + app.session.btc_balance + app.session.ons_balance, 0);
    EXPECT_TRUE(app.session.receive_uri.empty());
    // A late result of the closed wallet finds no receiver.
    EXPECT_FALSE(old_sender.send(UiMessage::DexLoaded{{Order{}}, {}, {}}).delivered());
    // The new channel is drained as well, to show that the late order did not reach it by another
    // way.
    drain_ui_channel(app, GuiContext{});
    EXPECT_TRUE(app.session.order_book.empty());
  }
}

// Locking wipes the wallet's data, but a message such as this one holds no secret and stays
// readable.
TEST(Navigation, LockKeepsAnOrdinaryStatusLine) {
  WalletApp app;
  app.session.wallet_keys = sample_keys();
  app.status_line = "✅ Statut L2 récupéré.";
  choose_menu_entry(app, entry_for("❌ Verrouiller"), GuiContext{});
  EXPECT_EQ(app.status_line, "✅ Statut L2 récupéré.");
}

TEST(Navigation, LeavingSettingsForgetsTheRevealedPhrase) {
  WalletApp app;
  app.session.wallet_keys = sample_keys();
  app.screen = Screen::Settings;
  app.session.revealed_phrase.mutable_str() = "abaisser abandon";
  // The flags are set by hand, as if the phrase had just been revealed on the settings screen.
  app.session.seed_revealed = app.session.show_seed_window = true;
  choose_menu_entry(app, entry_for("⚙ Paramètres"), GuiContext{});  // staying keeps it
  EXPECT_TRUE(app.session.seed_revealed);
  // Moving to another screen clears the phrase itself and not only the flags that show it. The
  // wallet stays open, unlike after a lock.
  choose_menu_entry(app, entry_for("💸 Envoyer des fonds"), GuiContext{});
  EXPECT_FALSE(app.session.seed_revealed || app.session.show_seed_window);
  EXPECT_TRUE(app.session.revealed_phrase.empty());
  EXPECT_TRUE(app.session.wallet_keys.has_value());
}

// Unlike the revealed phrase, the payment window is not tied to a screen: going to another one
// leaves it open, and closing the wallet shuts it.
TEST(Navigation, PaymentWindowStaysOpenAcrossScreens) {
  WalletApp app;
  app.session.wallet_keys = sample_keys();
  app.screen = Screen::Dashboard;
  app.session.show_payment_qr = true;
  choose_menu_entry(app, entry_for("⚙ Paramètres"), GuiContext{});
  EXPECT_TRUE(app.session.show_payment_qr);
}

}  // namespace
}  // namespace orbanite::app
