/*
 * Checks the bounded queue that carries task results to the interface, and the repaint handle that
 * tasks share. Senders are copied into threads and block when the queue is full, while the
 * receiver polls or waits with a limit. The tests follow both ends of its life: a receiver that
 * goes away hands messages back to their senders, and once the last sender is gone the receiver
 * stops waiting.
 */
#include "wallet/ui/ui_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "wallet/runtime/gui_context.h"

namespace orbanite {
namespace {

using namespace std::chrono_literals;

// Any other kind of message gives "?", which matches no expected text and so fails the comparison.
std::string text_of(const UiMessage& message) {
  if (auto* success = message.get_if<UiMessage::Success>()) return success->text;
  if (auto* failure = message.get_if<UiMessage::Failure>()) return failure->text;
  return "?";
}

// 101 results while the interface is not drawing: the 101st sender waits
// until a frame takes one, and all 101 arrive in order.
TEST(UiChannel, TheHundredAndFirstSendWaitsForTheReceiver) {
  auto [sender, receiver] = make_ui_channel();
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(sender.send(UiMessage::Success{std::to_string(i)}).delivered());
  }
  std::atomic<bool> sent{false};
  // The thread sends through its own copy, as a task would; the flag is set only after send
  // returns, so it tells whether the send is still waiting.
  std::thread late([&, s = sender] {
    EXPECT_TRUE(s.send(UiMessage::Failure{"100"}).delivered());
    sent = true;
  });
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(sent) << "a send into a full channel returned without waiting";
  EXPECT_EQ(receiver.pending(), 100u);

  // The frame update drains without waiting, in arrival order.
  std::vector<std::string> applied;
  // Taking the first message frees the slot the late sender waits for. Its message may not be
  // queued yet when the first 100 are drained, so an empty queue means try again, not stop.
  while (applied.size() < 101) {
    if (auto message = receiver.try_receive()) {
      applied.push_back(text_of(*message));
    } else {
      std::this_thread::yield();
    }
  }
  late.join();
  EXPECT_TRUE(sent);
  for (int i = 0; i <= 100; ++i) EXPECT_EQ(applied[i], std::to_string(i));
  EXPECT_FALSE(receiver.try_receive().has_value());
}

TEST(UiChannel, SendAfterTheReceiverIsGoneGivesTheMessageBack) {
  auto [sender, receiver] = make_ui_channel();
  { UiReceiver gone = std::move(receiver); }
  WalletKeys keys;
  keys.orba_address = "adresse";
  keys.wots_index = 12;
  // The keys are moved into the message, so a failed send must return them whole: the caller has
  // no other copy.
  auto outcome = sender.send(UiMessage::Unlocked{std::move(keys)});
  ASSERT_FALSE(outcome.delivered());
  ASSERT_TRUE(outcome.returned.has_value());
  auto* unlocked = outcome.returned->get_if<UiMessage::Unlocked>();
  ASSERT_NE(unlocked, nullptr);
  EXPECT_EQ(unlocked->keys.orba_address, "adresse");
  EXPECT_EQ(unlocked->keys.wots_index, 12u);
  EXPECT_FALSE(sender.receiver_alive());
}

// A task blocked on a full channel when the window closes must not wait for
// ever: its send fails and hands the message back.
TEST(UiChannel, SenderWaitingOnAFullChannelIsReleasedWhenTheReceiverGoes) {
  auto [sender, receiver] = make_ui_channel();
  for (std::size_t i = 0; i < kUiChannelCapacity; ++i) ASSERT_TRUE(sender.send(UiMessage::Success{"x"}).delivered());
  auto waiting = std::async(std::launch::async, [s = sender] {
    return s.send(UiMessage::DomainChecked{"libre"});
  });
  // Still waiting after 200 ms shows that the send is blocked before the receiver is destroyed, so
  // the release below is what ends it.
  ASSERT_EQ(waiting.wait_for(200ms), std::future_status::timeout);
  { UiReceiver gone = std::move(receiver); }
  ASSERT_EQ(waiting.wait_for(30s), std::future_status::ready);
  auto outcome = waiting.get();
  ASSERT_TRUE(outcome.returned.has_value());
  EXPECT_EQ(outcome.returned->get_if<UiMessage::DomainChecked>()->text, "libre");
}

TEST(UiChannel, ManySendersEachKeepTheirOrder) {
  auto [sender, receiver] = make_ui_channel();
  constexpr int kSenders = 8;
  constexpr int kEach = 500;
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([s, copy = sender] {
      for (int i = 0; i < kEach; ++i) {
        EXPECT_TRUE(copy.send(UiMessage::Success{std::to_string(s) + ":" + std::to_string(i)}).delivered());
      }
    });
  }
  { UiSender drop = std::move(sender); }
  // next[s] is the number expected from sender s. Messages of different senders may mix freely,
  // but "3:7" must come right after "3:6" among those of sender 3.
  std::vector<int> next(kSenders, 0);
  int received = 0;
  while (received < kSenders * kEach) {
    auto message = receiver.receive_for(30s);
    ASSERT_TRUE(message.has_value());
    const std::string text = text_of(*message);
    const int s = std::stoi(text.substr(0, text.find(':')));
    EXPECT_EQ(text.substr(text.find(':') + 1), std::to_string(next[s]));
    ++next[s];
    ++received;
  }
  for (auto& thread : senders) thread.join();
  // Every sender is gone and the queue is empty: no waiting.
  EXPECT_FALSE(receiver.receive_for(30s).has_value());
}

// Copies share one connection: disconnecting the original also silences the copy, so the count
// stays at 4.
TEST(GuiContext, RepaintReachesTheCallbackFromAnyThreadUntilDisconnected) {
  std::atomic<int> repaints{0};
  GuiContext context([&] { ++repaints; });
  GuiContext copy = context;
  std::vector<std::thread> tasks;
  for (int i = 0; i < 4; ++i) tasks.emplace_back([copy] { copy.request_repaint(); });
  for (auto& task : tasks) task.join();
  EXPECT_EQ(repaints, 4);
  context.disconnect();
  copy.request_repaint();
  EXPECT_EQ(repaints, 4);
  GuiContext().request_repaint();  // no window: nothing happens
}

}  // namespace
}  // namespace orbanite
