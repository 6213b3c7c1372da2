/*
 * Applies UiMessage values to a WalletApp, either directly through apply_message or queued in its
 * channel and taken by drain_ui_channel, and checks the state that results: status line and its
 * kind, screen, session fields, busy flags and wallet index. A recording launcher stands behind
 * app.tasks, so a test can count the jobs a message starts. Several tests apply messages in
 * sequence to the same app, and there a later expectation can rest on what an earlier message left
 * behind.
 */
#include "app/state/message_application.h"
#include "operations/common/outcome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "recording_launcher.h"
#include "tests/support/temp_data_dir.h"
#include "wallet/files/active_wallet.h"

namespace orbanite::app {
namespace {

using testing::RecordingLauncher;
using testing::sample_keys;

// Built anew by gtest for each test. Members are destroyed in reverse order, so the app goes
// before the launcher it points to, and data_dir, built first, outlives them both. Keep that order
// when adding members.
class MessageTest : public ::testing::Test {
 protected:
  MessageTest() { app.tasks = &launcher; }
  // Takes the message by value and moves it on, so a temporary or a moved table entry can be
  // handed over without a copy.
  void apply(UiMessage message) { apply_message(app, std::move(message), gui); }

  orbanite::testing::TempDataDir data_dir;
  RecordingLauncher launcher;
  GuiContext gui;
  WalletApp app;
};

// The rows amount to one rule: with an index in the outcome the result is the larger of held and
// next, without one it is held, and success or failure makes no difference. Held 5 with next 12
// gives 12, held 20 with next 12 stays 20.
TEST_F(MessageTest, WotsIndexComesFromTheOutcomeAndOnlyMovesForward) {
  struct Case {
    std::uint32_t held;
    bool succeeded;
    std::optional<std::uint32_t> next;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {5, true, 12, 12},
      {20, true, 12, 20},  // never back: a key would sign twice
      {5, true, 5, 5},
      {5, true, std::nullopt, 5},
      {5, false, 9, 9},  // burned before a post that failed: still past it
      {5, false, std::nullopt, 5},
  };
  for (const auto& c : cases) {
    // New keys for each row, so the index starts at c.held and not at the previous row's result.
    app.session.wallet_keys = sample_keys("A", c.held);
    const ops::Outcome outcome{c.succeeded, "texte", c.next};
    // Goes through outcome_message instead of building the message by hand, so the conversion must
    // carry both the text and the optional index for the row to pass.
    apply(ops::outcome_message(outcome));
    EXPECT_EQ(app.session.wallet_keys->wots_index, c.expected) << c.held << " " << c.succeeded;
    EXPECT_EQ(app.status_line, "texte");
  }
}

// The screens colour a result by the kind it carries, never by its text.
TEST_F(MessageTest, EachResultKeepsItsSuccessOrFailureWithTheStatusLine) {
  struct {
    const char* what;
    Screen screen;
    UiMessage message;
    StatusKind kind;
  } cases[] = {
      {"failure", Screen::Dashboard, UiMessage::Failure{"❌ Rejeté par le Nœud : non"}, StatusKind::kFailure},
      {"failure without mark", Screen::Dashboard, UiMessage::Failure{"Erreur JSON"}, StatusKind::kFailure},
      {"success", Screen::Bridge, UiMessage::Success{"🎉 Caution verrouillée avec succès !"}, StatusKind::kSuccess},
      {"swap", Screen::Dex, UiMessage::SwapCompleted{"h"}, StatusKind::kSuccess},
      {"document", Screen::Messages, UiMessage::DocumentHashed{"a.txt", "00"}, StatusKind::kSuccess},
      {"l2 status", Screen::Sequencers, UiMessage::L2StatusReceived{"{}"}, StatusKind::kSuccess},
      {"payment code", Screen::Send, UiMessage::QrScanned{"orba://pq_orba_abc"}, StatusKind::kSuccess},
      {"not a payment code", Screen::Send, UiMessage::QrScanned{"mot1"}, StatusKind::kFailure},
      {"scan elsewhere", Screen::Dashboard, UiMessage::QrScanned{"mot1"}, StatusKind::kFailure},
  };
  // Not const: each message is moved out of its row, so a row can be applied only once.
  for (auto& c : cases) {
    app.screen = c.screen;
    // Also wipes the kind left by the previous row; otherwise a message that set no kind could
    // pass on its predecessor's.
    app.status_line = "avant";
    ASSERT_EQ(app.status_line.kind(), StatusKind::kUnknown);  // a text a screen writes carries none
    apply(std::move(c.message));
    EXPECT_EQ(app.status_line.kind(), c.kind) << c.what;
  }
}

// This Success is built without an index, so the 12 in its text must stay mere text and the held 5
// must survive.
TEST_F(MessageTest, TheIndexIsNeverReadFromTheText) {
  app.session.wallet_keys = sample_keys("A", 5);
  apply(UiMessage::Success{"✅ Transfert ORBA envoyé ! Nouvel index WOTS : 12"});
  EXPECT_EQ(app.session.wallet_keys->wots_index, 5u);
  EXPECT_EQ(app.status_line, "✅ Transfert ORBA envoyé ! Nouvel index WOTS : 12");
}

// An index with no keys to hold it is dropped: applying it must neither dereference the empty
// optional nor create keys.
TEST_F(MessageTest, SuccessWithIndexWhileLockedOnlySetsTheStatus) {
  apply(UiMessage::Success{"✅ Transfert ORBA envoyé ! Nouvel index WOTS : 12", 12});
  EXPECT_FALSE(app.session.wallet_keys.has_value());
  EXPECT_EQ(app.status_line, "✅ Transfert ORBA envoyé ! Nouvel index WOTS : 12");
}

// The message carries index 3 and the wallet's .wots file holds 40, so 40 wins; the line break
// after the number does not disturb the reading. The leftovers of the unlock screen, its password
// and progress text, must be gone once the dashboard shows.
TEST_F(MessageTest, UnlockedOpensTheDashboardWithTheStoredIndexAndStartsTheBalanceRefresh) {
  // Comes before the message is applied, because the active wallet's name ties the unlock to
  // Principal.wots.
  ASSERT_TRUE(set_active_wallet("Principal"));
  data_dir.put_wallet_file("Principal.wots", "40\n");
  app.screen = Screen::Unlock;
  app.password_input.mutable_str() = "secret";
  app.status_line = "Déchiffrement en cours...";
  apply(UiMessage::Unlocked{sample_keys("A", 3)});

  ASSERT_TRUE(app.session.wallet_keys.has_value());
  EXPECT_EQ(app.session.wallet_keys->wots_index, 40u);
  EXPECT_EQ(app.screen, Screen::Dashboard);
  EXPECT_TRUE(app.status_line.empty());
  EXPECT_TRUE(app.password_input.empty());
  // The words are not copied out for display.
  EXPECT_TRUE(app.session.revealed_phrase.empty());
  // The flag and the recorded job belong together: sync_busy tells later code that a refresh is
  // under way, and a WalletRefreshed message clears it.
  EXPECT_TRUE(app.sync_busy);
  EXPECT_EQ(launcher.count(JobSlot::kWalletRefresh), 1u);
}

// The opposite case: the message's 9 is higher than the 2 on file and must win, since stepping
// back would hand out indexes already used for signing.
TEST_F(MessageTest, UnlockedKeepsAHigherIndexThanTheFile) {
  data_dir.put_wallet_file("Principal.wots", "2");
  apply(UiMessage::Unlocked{sample_keys("A", 9)});
  EXPECT_EQ(app.session.wallet_keys->wots_index, 9u);
}

// A set sync_busy means a refresh is already running. The unlock then starts none and leaves the
// flag set.
TEST_F(MessageTest, UnlockedDuringAnotherRefreshDoesNotStartASecond) {
  app.sync_busy = true;
  apply(UiMessage::Unlocked{sample_keys()});
  EXPECT_EQ(launcher.count(JobSlot::kWalletRefresh), 0u);
  EXPECT_TRUE(app.sync_busy);
}

// One app takes all these messages in turn, so the order of the blocks matters: the last check
// expects the status line that the L2 message wrote.
TEST_F(MessageTest, PlainResultsFillTheirMembers) {
  // Set beforehand so that each Loaded message can be seen to clear its flag.
  app.history_busy = app.dex_busy = app.inbox_busy = true;
  apply(UiMessage::Failure{"❌ Rejeté par le Nœud : non"});
  EXPECT_EQ(app.status_line, "❌ Rejeté par le Nœud : non");

  HistoryEntry entry;
  entry.label = "Transfert (Disponible)";
  apply(UiMessage::HistoryLoaded{{entry}});
  EXPECT_EQ(app.session.history.size(), 1u);
  EXPECT_FALSE(app.history_busy);

  Order order;
  order.id = "o1";
  SwapContract swap;
  swap.htlc_hash = "h1";
  // The first load brings one order and one swap, the second two orders and no swap. Replacing
  // gives 2 and 0; appending would give 3 and 1.
  apply(UiMessage::DexLoaded{{order}, {swap}, {}});
  apply(UiMessage::DexLoaded{{order, order}, {}, {}});  // the second replaces the first
  EXPECT_EQ(app.session.order_book.size(), 2u);
  EXPECT_TRUE(app.session.my_swaps.empty());
  EXPECT_FALSE(app.dex_busy);

  InboxItem item;
  item.kind = "MSG";
  apply(UiMessage::InboxLoaded{{item}});
  EXPECT_EQ(app.session.inbox.size(), 1u);
  EXPECT_FALSE(app.inbox_busy);

  // The hash is remembered even though my_swaps is empty by now, so completion does not depend on
  // the swap being listed.
  apply(UiMessage::SwapCompleted{"h1"});
  EXPECT_TRUE(app.session.completed_swaps.contains("h1"));
  EXPECT_EQ(app.status_line, "✅ Swap Atomique terminé et fonds récupérés !");

  apply(UiMessage::DocumentHashed{"contrat.pdf", "ab12"});
  EXPECT_EQ(app.session.document_name, "contrat.pdf");
  EXPECT_EQ(app.session.document_hash, "ab12");
  EXPECT_EQ(app.status_line, "✅ Document analysé et haché en mémoire !");

  apply(UiMessage::L2StatusReceived{"actif"});
  EXPECT_EQ(app.session.l2_status_text, "actif");
  EXPECT_EQ(app.status_line, "✅ Statut L2 récupéré.");

  // A domain result goes to its own field and leaves the status line alone.
  apply(UiMessage::DomainChecked{"libre"});
  EXPECT_EQ(app.session.domain_check_text, "libre");
  EXPECT_EQ(app.status_line, "✅ Statut L2 récupéré.");  // unchanged
}

// A negative or NaN price means none was available and the old 2.5 stays, while 0 counts as a real
// price and replaces it. The other values are taken over in every row.
TEST_F(MessageTest, WalletRefreshedKeepsThePriceWhenNoneIsAvailable) {
  struct Case {
    double price;
    double expected;
  };
  const Case cases[] = {{-1, 2.5}, {std::numeric_limits<double>::quiet_NaN(), 2.5}, {0, 0}, {3.25, 3.25}};
  for (const auto& c : cases) {
    app.coin_price_usd = 2.5;
    app.sync_busy = true;
    // The values are positional and differ from one another, so two members filled in the wrong
    // order would show up in the checks below.
    apply(UiMessage::WalletRefreshed{1, 2, 3, 4, c.price, 6, 7, 8, 9});
    // A stored NaN would fail here too, as NaN compares equal to nothing.
    EXPECT_EQ(app.coin_price_usd, c.expected) << c.price;
    EXPECT_EQ(app.session.l1_balance, 1);
    EXPECT_EQ(app.session.l2_balance, 2);
    EXPECT_EQ(app.session.btc_balance, 3);
    EXPECT_EQ(app.session.ons_balance, 4);
    EXPECT_EQ(app.btc_price_usd, 6);
    EXPECT_EQ(app.supply, 7u);
    EXPECT_EQ(app.jackpot, 8u);
    EXPECT_EQ(app.chain_height, 9u);
    EXPECT_FALSE(app.sync_busy);
  }
}

// The BTC price too: -1 (none) or NaN leaves the last one the session read.
TEST_F(MessageTest, WalletRefreshedKeepsTheBtcPriceWhenNoneIsAvailable) {
  const struct {
    double price, expected;
  } cases[] = {{-1, 41000}, {std::numeric_limits<double>::quiet_NaN(), 41000}, {39000, 39000}};
  for (const auto& c : cases) {
    app.btc_price_usd = 41000;
    apply(UiMessage::WalletRefreshed{1, 2, 3, 4, -1, c.price, 7, 8, 9});
    EXPECT_EQ(app.btc_price_usd, c.expected) << c.price;
  }
}

// The screen showing when the scan arrives decides what the text may be: a payment code on Send, a
// phrase on Welcome or Settings, nothing on Dashboard. "dest", "9" and "avant" are planted
// beforehand, so finding them again proves a field was not touched.
TEST_F(MessageTest, QrScanRoutesByScreen) {
  struct Case {
    Screen screen;
    const char* text;
    Screen screen_after;
    const char* status;
    const char* recipient;
    const char* amount;
    const char* asset;
    const char* restore_phrase;
  };
  // The two bitcoin rows differ in the amount: a code without a query empties the field, while one
  // with a query but no amount, such as "?label=cafe", keeps the typed "9". In a phrase, line
  // breaks become single spaces.
  const Case cases[] = {
      {Screen::Send, "orba://pq_orba_abc?amount=1.5", Screen::Send, "✅ QR Code ORBA scanné, prêt à envoyer !",
       "pq_orba_abc", "1.5", "ORBA", "avant"},
      {Screen::Send, "bitcoin:tb1qxyz", Screen::Send, "✅ QR Code BTC scanné, prêt à envoyer !", "tb1qxyz", "",
       "BTC", "avant"},
      {Screen::Send, "bitcoin:tb1qxyz?label=cafe", Screen::Send, "✅ QR Code BTC scanné, prêt à envoyer !",
       "tb1qxyz", "9", "BTC", "avant"},
      {Screen::Send, "mot1 mot2", Screen::Send,
       "❌ Erreur : Ce QR Code ne contient pas une adresse de paiement valide.", "dest", "9", "ORBA", "avant"},
      {Screen::Welcome, "orba://pq_orba_abc", Screen::Welcome,
       "❌ Erreur : QR Code de paiement détecté. Veuillez scanner une Phrase Secrète.", "dest", "9", "ORBA", "avant"},
      {Screen::Welcome, "mot1\nmot2\nmot3", Screen::Welcome, "✅ QR Code de restauration décodé !", "dest", "9", "ORBA",
       "mot1 mot2 mot3"},
      {Screen::Settings, "", Screen::Welcome, "✅ QR Code de restauration décodé !", "dest", "9", "ORBA", ""},
      {Screen::Dashboard, "orba://pq_orba_abc", Screen::Dashboard, "❌ Scan refusé : Contexte inattendu.", "dest", "9",
       "ORBA", "avant"},
  };
  for (const auto& c : cases) {
    // Each row starts from a new app, so no screen, asset or welcome view carries over from the
    // row before.
    WalletApp fresh;
    app = std::move(fresh);
    app.screen = c.screen;
    app.session.send_recipient = "dest";
    app.session.send_amount = "9";
    app.restore_phrase.mutable_str() = "avant";
    apply(UiMessage::QrScanned{c.text});
    EXPECT_EQ(app.screen, c.screen_after) << c.text;
    EXPECT_EQ(app.status_line, c.status) << c.text;
    EXPECT_EQ(app.session.send_recipient, c.recipient) << c.text;
    EXPECT_EQ(app.session.send_amount, c.amount) << c.text;
    // Any asset other than kOrba reads as "BTC" here. Refused scans expect "ORBA", the asset a new
    // app starts with.
    EXPECT_EQ(app.session.send_asset == SendAsset::kOrba ? "ORBA" : "BTC", std::string_view(c.asset)) << c.text;
    EXPECT_EQ(app.restore_phrase.str(), c.restore_phrase) << c.text;
    // Holds for the Settings row alone, where the scan itself moves the app to Welcome and must
    // open its restore view.
    if (c.screen_after == Screen::Welcome && c.screen != Screen::Welcome) {
      EXPECT_EQ(app.welcome_view, WelcomeView::kRestore);
    }
  }
}

// The phrase comes back as a message, so the user may have left Settings meanwhile. Only there is
// it stored and shown, and the typed password is wiped with it.
TEST_F(MessageTest, SeedHandBackReachesOnlyTheSettingsScreen) {
  app.session.wallet_keys = sample_keys();
  app.screen = Screen::Settings;
  app.password_input.mutable_str() = "secret";
  apply(UiMessage::SeedRevealed{SecretString("abaisser abandon")});
  EXPECT_TRUE(app.session.seed_revealed);
  EXPECT_EQ(app.session.revealed_phrase.str(), "abaisser abandon");
  EXPECT_TRUE(app.status_line.empty());
  EXPECT_TRUE(app.password_input.empty());

  // Arriving while another screen shows, the words are not kept anywhere.
  WalletApp elsewhere;
  elsewhere.screen = Screen::Dashboard;
  elsewhere.status_line = "avant";
  apply_message(elsewhere, UiMessage::SeedRevealed{SecretString("abaisser abandon")}, gui);
  EXPECT_FALSE(elsewhere.session.seed_revealed);
  EXPECT_TRUE(elsewhere.session.revealed_phrase.empty());
  EXPECT_EQ(elsewhere.status_line, "avant");
}

TEST_F(MessageTest, DrainAppliesEveryPendingMessageInOrderAndBeyondTheChannelCapacity) {
  // 101 senders' worth of results: the last one waits until the frame takes one.
  std::thread producer([sender = app.ui_sender] {
    // Once the channel is full, send blocks, which is why these calls need a thread of their own
    // while the test thread receives.
    for (int i = 0; i <= 100; ++i) sender.send(UiMessage::Failure{std::to_string(i)});
  });
  std::vector<std::string> seen;
  // try_receive does not wait: an empty result may only mean that the producer is behind, so the
  // loop ends on the count of 101 and yields in between.
  while (seen.size() < 101) {
    while (auto message = app.ui_receiver.try_receive()) {
      // The pointer from get_if is used unchecked, which holds because the producer sends nothing
      // but Failure.
      seen.push_back(message->get_if<UiMessage::Failure>()->text);
    }
    std::this_thread::yield();
  }
  // Joined only after all 101 messages are taken; joining earlier could wait forever on a sender
  // blocked by a full channel.
  producer.join();
  for (int i = 0; i <= 100; ++i) EXPECT_EQ(seen[i], std::to_string(i));

  // Sent from the thread that also drains, which works because two messages fit in the emptied
  // channel.
  app.ui_sender.send(UiMessage::Failure{"un"});
  app.ui_sender.send(UiMessage::Success{"deux"});
  drain_ui_channel(app, gui);
  // "deux" was sent last, so finding it shows that the drain keeps the sending order.
  EXPECT_EQ(app.status_line, "deux");
  EXPECT_EQ(app.ui_receiver.pending(), 0u);
}

// drain_ui_channel must catch per message: the throwing unlock is used up, the failure behind it
// is still applied, and nothing stays queued.
TEST_F(MessageTest, AMessageWhoseApplicationThrowsDoesNotStopTheOthers) {
  launcher.throw_on_start = true;  // the unlock's balance refresh throws
  app.ui_sender.send(UiMessage::Unlocked{sample_keys()});
  app.ui_sender.send(UiMessage::Failure{"après"});
  EXPECT_NO_THROW(drain_ui_channel(app, gui));
  EXPECT_EQ(app.status_line, "après");
  EXPECT_EQ(app.ui_receiver.pending(), 0u);
}

}  // namespace
}  // namespace orbanite::app
