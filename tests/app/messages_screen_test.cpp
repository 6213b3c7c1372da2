// The messages screen: the checks of its three buttons, each waiting for its
// running task, what the results change, a proof sent through the screen to
// the loopback node, and the tabs drawn headless.
#include <gtest/gtest.h>

#include "app/state/jobs.h"
#include "app/state/message_application.h"
#include "app/state/messages_actions.h"
#include "headless_gui.h"
#include "recording_launcher.h"
#include "tests/support/fake_remote.h"
#include "tests/support/output_sealer.h"
#include "tests/support/temp_data_dir.h"
#include "wallet/files/active_wallet.h"

namespace orbanite::app {
namespace {

using testing::RecordingLauncher;
using testing::sample_keys;

const std::string kHash = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// The launcher records a started job without running it, so its slot stays taken until a test runs
// the job or marks its end. As the app holds a pointer to the launcher, the launcher is declared
// first and destroyed later.
class MessagesScreenTest : public ::testing::Test {
 protected:
  MessagesScreenTest() {
    app.tasks = &launcher;
    app.screen = Screen::Messages;
  }
  orbanite::testing::TempDataDir data_dir;
  RecordingLauncher launcher;
  GuiContext gui;
  WalletApp app;
};

// The checks stop at the first that fails: locked wallet, empty field, then length, where 4096
// bytes pass and 4097 do not. Only a recipient ending in lowercase ".orba" shows the lookup text;
// "ami.ORBA" goes straight to sending.
TEST_F(MessagesScreenTest, ChecksBeforeAMessageIsSent) {
  const struct {
    bool unlocked;
    std::string recipient, text;
    std::string status;  // the status line after the press ("avant": unchanged)
    bool starts;
  } cases[] = {
      {false, "pq_orba_abc", "bonjour", "avant", false},  // locked: nothing at all
      {true, "", "bonjour", "❌ Veuillez remplir tous les champs.", false},
      {true, "pq_orba_abc", "", "❌ Veuillez remplir tous les champs.", false},
      {true, "pq_orba_abc", std::string(4097, 'a'), "❌ Message trop long : 4097 octets (4096 au plus).", false},
      {true, "pq_orba_abc", std::string(4096, 'a'), "Chiffrement et envoi en cours...", true},
      {true, "ami.orba", " bonjour ", "🔍 Recherche locale (OpSec)...", true},  // the name is looked up first
      {true, "ami.ORBA", "bonjour", "Chiffrement et envoi en cours...", true},
  };
  for (const auto& c : cases) {
    WalletApp fresh;
    fresh.tasks = &launcher;
    // The launcher is shared by all rows, so its record is emptied to let the count below speak
    // for this row alone. The new app likewise brings job slots that are not yet taken.
    launcher.started.clear();
    if (c.unlocked) fresh.session.wallet_keys = sample_keys();
    fresh.status_line = "avant";
    fresh.session.message_recipient = c.recipient;
    fresh.session.message_text = c.text;
    submit_message(fresh, gui);
    EXPECT_EQ(fresh.status_line, c.status) << c.recipient << " " << c.text.size();
    EXPECT_EQ(launcher.count(JobSlot::kMessage), c.starts ? 1u : 0u);
    // The fields stay as typed.
    EXPECT_EQ(fresh.session.message_text, c.text);
  }
}

// A proof needs an unlocked wallet, a document hash and a free notary slot. The steps withhold one
// of these at a time, and the single press with all three in place starts the only job.
TEST_F(MessagesScreenTest, ChecksBeforeAProofIsSent) {
  app.status_line = "avant";
  app.session.document_hash = kHash;
  submit_notary(app, gui);  // locked: nothing, and no text
  EXPECT_EQ(app.status_line, "avant");
  EXPECT_EQ(launcher.count(JobSlot::kNotary), 0u);

  app.session.wallet_keys = sample_keys();
  app.session.document_hash.clear();
  submit_notary(app, gui);  // nothing hashed yet
  EXPECT_EQ(launcher.count(JobSlot::kNotary), 0u);

  app.session.document_hash = kHash;
  submit_notary(app, gui);
  EXPECT_EQ(app.status_line, "Notarisation en cours...");
  EXPECT_EQ(launcher.count(JobSlot::kNotary), 1u);
  // The recorded job was never run, so its slot is still taken and the count stays at 1.
  submit_notary(app, gui);  // waits for the running proof
  EXPECT_EQ(launcher.count(JobSlot::kNotary), 1u);
}

// Every button is pressed twice except notary, and each slot ends with one job: a taken slot
// refuses its own button but not the others.
TEST_F(MessagesScreenTest, EachButtonWaitsForItsOwnTask) {
  app.session.wallet_keys = sample_keys();
  app.session.message_recipient = "pq_orba_abc";
  app.session.message_text = "un";
  app.session.document_hash = kHash;
  submit_message(app, gui);
  submit_message(app, gui);
  submit_notary(app, gui);
  pick_document(app);
  pick_document(app);
  EXPECT_EQ(launcher.count(JobSlot::kMessage), 1u);
  EXPECT_EQ(launcher.count(JobSlot::kNotary), 1u);
  EXPECT_EQ(launcher.count(JobSlot::kDocumentHash), 1u);
  EXPECT_TRUE(runs_on_blocking_pool(JobSlot::kDocumentHash));
  // Stands in for the jobs finishing: their ends are marked without running them, the channel is
  // drained and the repress guard passed before the button is pressed again. The record is not
  // cleared, so the new message job brings the count to 2.
  for (auto& started : launcher.started) started.end->mark();
  drain_ui_channel(app, gui);
  testing::pass_repress_guard(app.jobs);
  submit_message(app, gui);
  EXPECT_EQ(launcher.count(JobSlot::kMessage), 2u);
}

TEST_F(MessagesScreenTest, WhatTheResultsChange) {
  app.session.wallet_keys = sample_keys("adresse-A", 3);
  app.inbox_busy = true;
  InboxItem item{"Bloc #12", "L1", "MSG", "bonjour", "01/01/2027 10:00", 1'800'000'000};
  apply_message(app, UiMessage::InboxLoaded{{item}}, gui);
  EXPECT_FALSE(app.inbox_busy);
  ASSERT_EQ(app.session.inbox.size(), 1u);
  EXPECT_EQ(app.session.inbox[0].content, "bonjour");

  apply_message(app, UiMessage::DocumentHashed{"contrat.pdf", kHash}, gui);
  EXPECT_EQ(app.session.document_name, "contrat.pdf");
  EXPECT_EQ(app.session.document_hash, kHash);

  // The index moves from 3 to 4 through the message's second argument, not through the number in
  // its text.
  apply_message(app, UiMessage::Success{"✅ Message envoyé ! (Index WOTS: 4)", 4}, gui);
  EXPECT_EQ(app.status_line, "✅ Message envoyé ! (Index WOTS: 4)");
  EXPECT_EQ(app.session.wallet_keys->wots_index, 4u);
}

// The notary button through to the node: the job the screen starts posts
// the proof, and its result comes back to the status line with the index.
TEST_F(MessagesScreenTest, AProofStartedFromTheScreenReachesTheNode) {
  // Set up before the button is pressed, because the job talks to the node when it runs and must
  // find the fake one in place.
  orbanite::testing::FakeRemote remote;
  orbanite::testing::use_fake_remote(remote);
  std::filesystem::create_directories(data_dir.wallet_folder());
  ASSERT_TRUE(set_active_wallet("Principal").ok());
  WalletKeys keys = orbanite::testing::sealer_wallet_keys(31);
  keys.master_seed_hex = std::string(128, '5');
  keys.wots_index = 0;
  // A chain of one block whose only output, 5000, goes to this wallet's own public key, giving the
  // job something to spend. The "blocks":1 answered by /info agrees with it.
  orbanite::testing::FakeBlock block;
  block.height = 1;
  block.transaction = orbanite::testing::transfer(
      {orbanite::testing::value_output(orbanite::testing::wallet_public_key(keys), "L2_ORBA_", 5000)});
  remote.serve_chain({block});
  remote.on_node("GET", "/info", orbanite::testing::FakeAnswer{200, R"({"blocks":1,"l2_blocks":777001})"});
  remote.on_node("GET", "/get_decoys/63", orbanite::testing::FakeAnswer{200, "[]"});
  remote.on_node("POST", "/send_tx", orbanite::testing::FakeAnswer{200, "{}"});

  // The app gets its own clone, so the index it advances is not the one in the local keys.
  app.session.wallet_keys = keys.clone();
  app.session.document_hash = kHash;
  submit_notary(app, gui);
  ASSERT_EQ(launcher.count(JobSlot::kNotary), 1u);
  // Runs the recorded job, whose result then waits in the channel; until the drain below, neither
  // the status line nor the index has changed.
  launcher.run(0);
  drain_ui_channel(app, gui);
  EXPECT_EQ(app.status_line, "✅ Preuve d'Existence gravée ! (Index WOTS: 1)");
  EXPECT_EQ(app.session.wallet_keys->wots_index, 1u);
  testing::pass_repress_guard(app.jobs);
  EXPECT_FALSE(app.jobs.busy(JobSlot::kNotary));
  std::size_t posts = 0;
  // Adds 1 for each request whose path matches, the comparison counting as 0 or 1. The total must
  // be exactly 1: a second post would send the proof twice.
  for (const auto& request : remote.requests_to(orbanite::testing::RemoteRole::Relay)) posts += request.path == "/send_tx";
  EXPECT_EQ(posts, 1u);
}

// Draws 3 tabs, 3 variants, 2 themes and 2 widths, 36 combinations of three frames each. Variant 0
// is locked and empty, 1 is unlocked with the inbox loading, 2 is filled in with a message being
// sent.
TEST_F(MessagesScreenTest, EveryTabDraws) {
  testing::HeadlessGui headless;
  // Text from outside may hold "%s%n" or "##", which ImGui would take as a format or as the start
  // of a hidden label part if it were passed on as one. The 300 unbroken letters test the narrow
  // widths.
  InboxItem message{"Bloc #12", "L1", "MSG", "%s%n ## bonjour | très long " + std::string(300, 'x'), "01/01/2027 10:00",
                    1};
  InboxItem proof{"MicroBloc #3", "L2", "POE", kHash, "En attente", 0};
  InboxItem other{"Bloc #1", "L1", "AUTRE", "?", "En attente", 0};
  for (MessagesTab tab : {MessagesTab::kInbox, MessagesTab::kSend, MessagesTab::kNotary}) {
    for (int variant = 0; variant < 3; ++variant) {
      for (bool dark : {true, false}) {
        for (float width : {320.0f, 400.0f}) {
          SCOPED_TRACE(::testing::Message() << int(tab) << " " << variant << " " << dark << " " << width);
          WalletApp state;
          state.tasks = &launcher;
          state.screen = Screen::Messages;
          state.dark_mode = dark;
          state.session.messages_tab = tab;
          if (variant != 0) state.session.wallet_keys = sample_keys();
          state.inbox_busy = variant == 1;
          if (variant == 2) {
            state.session.inbox = {message, proof, other};
            state.session.document_name = "contrat %s.pdf";
            state.session.document_hash = kHash;
            state.session.message_recipient = "pq_orba_abc";
            state.session.message_text = "bonjour\nà toi";
            submit_message(state, gui);  // running: the button waits
          }
          // Set after submit_message, which writes a status of its own and would replace this one.
          state.status_line = "❌ Rejeté par le Nœud : %s ##x";
          for (int frame = 0; frame < 3; ++frame) ASSERT_NO_THROW(headless.frame(state, width, width == 320 ? 480 : 800));
          EXPECT_TRUE(headless.checker.clashes.empty());
          // The checker outlives the combination, so its findings are emptied to keep one failure
          // from repeating in all later ones.
          headless.checker.clashes.clear();
        }
      }
    }
  }
}

// The inbox area inside the screen's frame, which fits its contents: as
// high as its entries, never more than 450.
TEST_F(MessagesScreenTest, TheInboxAreaFitsItsEntriesUpTo450) {
  const InboxItem item{"Bloc #12", "L1", "MSG", "bonjour", "01/01/2027 10:00", 1};
  const struct {
    std::size_t entries;
    float low, high;  // bounds of the area's height
  } cases[] = {{1, 90, 130}, {3, 300, 360}, {1000, 450, 450}};
  // Each row gets its own headless GUI, so no window size measured for one inbox length carries
  // over to the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    testing::HeadlessGui headless;
    app.session.wallet_keys = sample_keys();
    app.session.inbox.assign(c.entries, item);
    // Frames until the cards and the screen's frame have measured themselves.
    for (int frame = 0; frame < 10; ++frame) headless.frame(app, 400, 800);
    const ImGuiWindow* area = nullptr;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
      const std::string_view name(window->Name);
      const auto at = name.find("/inbox_");
      // ImGui names a child window after its parent, a slash and its own label. A name with
      // another slash after "/inbox_" is a child inside the area, such as one of its cards, and is
      // passed over.
      if (at != std::string_view::npos && name.find('/', at + 1) == std::string_view::npos) area = window;
    }
    ASSERT_NE(area, nullptr);
    EXPECT_GE(area->Size.y, c.low);
    EXPECT_LE(area->Size.y, c.high);
    // A short inbox shows whole, with nothing left to scroll.
    if (c.entries < 10) {
      // Below the 450 limit the area must be as high as its contents, so the scroll range is zero;
      // the row of 1000 entries is left out because it has to scroll.
      EXPECT_EQ(area->ScrollMax.y, 0.0f);
    }
  }
}

}  // namespace
}  // namespace orbanite::app
