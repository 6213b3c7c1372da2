// After a restore and a lock, and after an unlock and a lock, no part of the
// phrase is left in the process's writable memory: not in the heap, not on
// the stacks of the finished worker threads.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/memory_scan.h"
#include "tests/support/temp_data_dir.h"
#include "wallet/runtime/task_runtime.h"
#include "wallet/ui/ui_channel.h"
#include "wallet/runtime/wiped_stack.h"
#include "wallet/vault/bip39.h"
#include "wallet/vault/french_word_list.h"
#include "wallet/vault/phrase_text.h"
#include "wallet/vault/vault_tasks.h"

namespace orbanite::vault {
namespace {

using namespace std::chrono_literals;
using testing::find_in_memory;
using testing::kMask;
using testing::mask;
using testing::MaskedNeedle;

void add_utf8_and_utf16(std::vector<MaskedNeedle>& needles, const std::string& label, std::string_view piece) {
  needles.push_back(mask(label + " UTF-8", reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
  // Little-endian UTF-16 of an all-BMP text: each unit from its UTF-8.
  std::vector<std::uint8_t> utf16;
  utf16.reserve(piece.size() * 2);
  for (std::size_t i = 0; i < piece.size();) {
    const auto lead = static_cast<unsigned char>(piece[i]);
    std::uint32_t unit = lead;
    std::size_t length = 1;
    if (lead >= 0xE0) {
      unit = (lead & 0x0Fu) << 12 | (piece[i + 1] & 0x3Fu) << 6 | (piece[i + 2] & 0x3Fu);
      length = 3;
    } else if (lead >= 0xC0) {
      unit = (lead & 0x1Fu) << 6 | (piece[i + 1] & 0x3Fu);
      length = 2;
    }
    utf16.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    utf16.push_back(static_cast<std::uint8_t>(unit >> 8));
    i += length;
  }
  needles.push_back(mask(label + " UTF-16", utf16.data(), utf16.size()));
  std::fill(utf16.begin(), utf16.end(), 0);
}

// Two words at a few places in each half, in every form the phrase takes on
// its way: as typed, as listed (NFC) and decomposed (NFKD), each as UTF-8 and
// as UTF-16 (ICU's form).
std::vector<MaskedNeedle> needles_of(const SecretString& listed, const SecretString& typed) {
  std::vector<MaskedNeedle> needles;
  const auto word_starts = [](std::string_view text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == ' ') starts.push_back(i + 1);
    starts.push_back(text.size() + 1);
    return starts;
  };
  const auto listed_starts = word_starts(listed.view());
  const auto typed_starts = word_starts(typed.view());
  for (const std::size_t word : {0u, 10u, 22u, 24u, 36u, 46u}) {
    const std::string label = "words " + std::to_string(word + 1) + "-" + std::to_string(word + 2);
    const std::string_view piece =
        listed.view().substr(listed_starts[word], listed_starts[word + 2] - 1 - listed_starts[word]);
    add_utf8_and_utf16(needles, label + " listed", piece);
    const SecretString decomposed = normalize_text(piece, NormalForm::kNfkd);
    add_utf8_and_utf16(needles, label + " decomposed", decomposed.view());
    add_utf8_and_utf16(needles, label + " typed",
                       typed.view().substr(typed_starts[word], typed_starts[word + 2] - 1 - typed_starts[word]));
  }
  return needles;
}

// A phrase of accented words (their decomposition is longer than the
// words), typed with capitals: every cleaning step has work to do.
SecretString accented_phrase() {
  const auto words = french_word_list();
  std::vector<std::uint16_t> accented;
  for (std::size_t i = 0; i < words.size(); ++i)
    if (words[i].find('\xCC') != std::string_view::npos || words[i].find('\xC3') != std::string_view::npos)
      accented.push_back(static_cast<std::uint16_t>(i));
  SecretString phrase;
  phrase.mutable_str().reserve(2048);
  for (int half = 0; half < 2; ++half) {
    SecretBytes entropy(kMnemonicEntropyBytes);
    // 23 words of 11 bits chosen among the accented ones; the last word
    // carries the checksum.
    for (std::size_t word = 0; word < 23; ++word) {
      const unsigned index = accented[(word * 7 + static_cast<std::size_t>(half) * 101) % accented.size()];
      for (std::size_t bit = 0; bit < 11; ++bit) {
        const std::size_t at = word * 11 + bit;
        if ((index >> (10 - bit)) & 1u) entropy[at / 8] |= static_cast<std::uint8_t>(0x80u >> (at % 8));
      }
    }
    const SecretString mnemonic = mnemonic_from_entropy(entropy);
    if (half == 1) phrase.mutable_str().push_back(' ');
    phrase.mutable_str().append(mnemonic.view());
  }
  return normalize_text(phrase.view(), NormalForm::kNfc);
}

SecretString with_ascii_capitals(const SecretString& phrase) {
  SecretString typed(phrase.view());
  for (char& c : typed.mutable_str())
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return typed;
}

// Runs one vault task as the program does, on a thread of the runtime, and
// drops its one message: the lock.
template <typename Task>
void run_and_lock(TaskRuntime& runtime, Task task) {
  auto [sender, receiver] = make_ui_channel();
  ASSERT_TRUE(runtime.spawn([task = std::move(task), sender]() mutable { task(sender); }));
  ASSERT_TRUE(runtime.wait_idle(60s));
  auto message = receiver.try_receive();
  ASSERT_TRUE(message.has_value());
  ASSERT_TRUE(message->is<UiMessage::Unlocked>());
}

TEST(VaultMemoryScan, NoPartOfThePhraseOrPasswordOutlivesRestoreUnlockAndLock) {
  testing::TempDataDir data_dir;
  TaskRuntime runtime(2);
  // The phrase and the password are made where they leave nothing behind;
  // the test keeps only masked pieces of them.
  std::vector<MaskedNeedle> needles;
  auto phrase = std::make_shared<SecretString>(run_on_wiped_stack([&needles] {
    const SecretString listed = accented_phrase();
    SecretString typed = with_ascii_capitals(listed);
    needles = needles_of(listed, typed);
    return typed;
  }));
  // Short, so that it lives in the strings' own buffers; unmasked at run time.
  constexpr std::array<std::uint8_t, 11> kMaskedPassword = {0x2c, 0x6e, 0x21, 0x37, 0x3f, 0x2a,
                                                            0x6d, 0x2d, 0x6b, 0x61, 0x2a};
  const auto password = [&kMaskedPassword] {
    return std::make_shared<SecretString>(run_on_wiped_stack([&kMaskedPassword] {
      SecretString made;
      made.mutable_str().reserve(kMaskedPassword.size());
      for (const std::uint8_t byte : kMaskedPassword) made.mutable_str().push_back(static_cast<char>(byte ^ kMask));
      return made;
    }));
  };
  // From its second character: emptying a string overwrites only the first.
  needles.push_back(MaskedNeedle{"password", {kMaskedPassword.begin() + 1, kMaskedPassword.end()}});
  ASSERT_FALSE(find_in_memory(needles).empty()) << "the scan does not see the phrase it holds";

  // As the launcher hands them to the tasks.
  run_and_lock(runtime, [phrase, secret = password()](UiSender sender) {
    restore_vault_task("Principal", std::move(*phrase), std::move(*secret), std::move(sender));
  });
  phrase.reset();
  run_and_lock(runtime, [secret = password()](UiSender sender) {
    unlock_task("Principal", std::move(*secret), std::move(sender));
  });

  const std::vector<std::string> found = find_in_memory(needles);
  EXPECT_TRUE(found.empty()) << found.size() << " copies, the first: " << found.front();
  for (const auto& where : found) std::printf("%s\n", where.c_str());
}

}  // namespace
}  // namespace orbanite::vault
