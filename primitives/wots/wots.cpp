#include "primitives/wots/wots.h"

#include <algorithm>
#include <cstring>

#include "primitives/common/encoding.h"
#include "primitives/common/random.h"
#include "primitives/network_constants.h"
#include "primitives/precondition.h"
#include "primitives/wots/sha512_core.h"
#include "primitives/wots/sha512_x4.h"

namespace orbanite {
namespace {

using wots_detail::ChainBlock;

void put_be32(std::uint32_t value, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

// Kept as two pieces in the constants and joined here, at run time.
std::string pepper_tag() {
  std::string tag;
  tag.reserve(network::kWotsPepperTagHead.size() + network::kWotsPepperTagTail.size());
  tag.append(network::kWotsPepperTagHead);
  tag.append(network::kWotsPepperTagTail);
  return tag;
}

// Runs every chain from its start to step 256 and forms the public-key text.
void finish_keypair(WotsKeypair& pair) {
  const ChainBlock block = wots_detail::make_chain_block(pair.pepper);
  std::uint8_t ends[kWotsChainCount * kWotsValueSize];
  std::size_t c = 0;
  if (wots_detail::chain_x4_available()) {
    // Four chains at a time; the last group of two fills its spare lanes
    // with the same two chains and keeps only the first results.
    std::uint64_t lanes[4][8];
    for (; c < kWotsChainCount; c += 4) {
      std::uint8_t chains[4];
      for (std::size_t l = 0; l < 4; ++l) {
        const std::size_t chain = c + l < kWotsChainCount ? c + l : c + (l & 1);
        chains[l] = static_cast<std::uint8_t>(chain);
        wots_detail::load_words(pair.secret_chains[chain].data(), lanes[l]);
      }
      wots_detail::chain_run_x4(block, lanes, chains, 0, kWotsSteps);
      for (std::size_t l = 0; l < 4 && c + l < kWotsChainCount; ++l) {
        wots_detail::store_words(lanes[l], ends + (c + l) * kWotsValueSize);
      }
    }
    secure_wipe(lanes, sizeof lanes);
  }
  std::uint64_t value[8];
  for (; c < kWotsChainCount; ++c) {
    wots_detail::load_words(pair.secret_chains[c].data(), value);
    block.run(value, static_cast<std::uint8_t>(c), 0, kWotsSteps);
    wots_detail::store_words(value, ends + c * kWotsValueSize);
  }
  secure_wipe(value, sizeof value);
  const Sha512Digest key_digest = wots_detail::sha512_of(ByteView(ends, sizeof ends));
  pair.public_key = hex_encode(pair.pepper) + "_" + hex_encode(key_digest);
}

}  // namespace

Sha512Digest wots_chain_step(ByteView value, const WotsPepper& pepper, std::uint8_t chain, std::uint8_t step) {
  if (value.size() == kWotsValueSize) {
    std::uint64_t words[8];
    wots_detail::load_words(value.data(), words);
    wots_detail::make_chain_block(pepper).run(words, chain, step, step + 1u);
    Sha512Digest out;
    wots_detail::store_words(words, out.data());
    secure_wipe(words, sizeof words);
    return out;
  }
  SecretBytes message(value.size() + kWotsPepperSize + 3);
  if (!value.empty()) std::memcpy(message.data(), value.data(), value.size());
  std::memcpy(message.data() + value.size(), pepper.data(), kWotsPepperSize);
  message[value.size() + kWotsPepperSize] = 0x00;
  message[value.size() + kWotsPepperSize + 1] = chain;
  message[value.size() + kWotsPepperSize + 2] = step;
  return wots_detail::sha512_of(message);
}

WotsKeypair wots_keygen_from_seed(ByteView seed, std::uint32_t key_index) {
  require(seed.size() == 32, "WOTS seed must be 32 bytes");
  const std::string tag = pepper_tag();
  const std::string_view chain_tag = network::kWotsChainTag;
  WotsKeypair pair;

  // seed ‖ index ‖ pepper tag
  SecretBytes pepper_message(32 + 4 + tag.size());
  std::memcpy(pepper_message.data(), seed.data(), 32);
  put_be32(key_index, pepper_message.data() + 32);
  std::memcpy(pepper_message.data() + 36, tag.data(), tag.size());
  const Sha512Digest pepper_hash = wots_detail::sha512_of(pepper_message);
  std::memcpy(pair.pepper.data(), pepper_hash.data(), kWotsPepperSize);

  // seed ‖ index ‖ chain ‖ chain tag
  SecretBytes start_message(32 + 4 + 4 + chain_tag.size());
  std::memcpy(start_message.data(), seed.data(), 32);
  put_be32(key_index, start_message.data() + 32);
  std::memcpy(start_message.data() + 40, chain_tag.data(), chain_tag.size());
  pair.secret_chains.reserve(kWotsChainCount);
  for (std::uint32_t c = 0; c < kWotsChainCount; ++c) {
    put_be32(c, start_message.data() + 36);
    Sha512Digest start = wots_detail::sha512_of(start_message);
    pair.secret_chains.emplace_back(ByteView(start));
    secure_wipe(start.data(), start.size());
  }
  finish_keypair(pair);
  return pair;
}

WotsKeypair wots_keygen_random() {
  WotsKeypair pair;
  random_fill(pair.pepper);
  pair.secret_chains.reserve(kWotsChainCount);
  for (std::size_t c = 0; c < kWotsChainCount; ++c) pair.secret_chains.push_back(random_secret(kWotsValueSize));
  finish_keypair(pair);
  return pair;
}

std::array<std::uint8_t, kWotsChainCount> wots_message_steps(const Sha512Digest& digest) {
  std::array<std::uint8_t, kWotsChainCount> steps{};
  unsigned sum = 0;
  for (std::size_t i = 0; i < digest.size(); ++i) {
    steps[i] = digest[i];
    sum += digest[i];
  }
  // 64 × 256, not 64 × 255: the checksum lies in 64 .. 16,384.
  const unsigned checksum = 0x4000u - sum;
  steps[64] = static_cast<std::uint8_t>(checksum >> 8);
  steps[65] = static_cast<std::uint8_t>(checksum);
  return steps;
}

std::vector<std::string> wots_sign(std::span<const SecretBytes> secret_chains, const WotsPepper& pepper,
                                   const Sha512Digest& digest) {
  require(secret_chains.size() >= kWotsChainCount, "WOTS signing needs 66 secret chains");
  const auto steps = wots_message_steps(digest);
  const ChainBlock block = wots_detail::make_chain_block(pepper);

  // Every chain's working value as words, and the steps already taken.
  std::uint64_t values[kWotsChainCount][8];
  unsigned done[kWotsChainCount] = {};
  std::size_t pending[kWotsChainCount];
  std::size_t pending_count = 0;
  for (std::size_t i = 0; i < kWotsChainCount; ++i) {
    const SecretBytes& start = secret_chains[i];
    if (steps[i] == 0) continue;  // the start itself is the signature value
    if (start.size() == kWotsValueSize) {
      wots_detail::load_words(start.data(), values[i]);
    } else {
      // Only a foreign start of another length: its first step is a longer message.
      Sha512Digest first = wots_chain_step(start, pepper, static_cast<std::uint8_t>(i), 0);
      wots_detail::load_words(first.data(), values[i]);
      secure_wipe(first.data(), first.size());
      done[i] = 1;
    }
    pending[pending_count++] = i;
  }

  // Four lanes run the steps that four chains of similar length share; each
  // chain then finishes alone.
  if (wots_detail::chain_x4_available()) {
    std::sort(pending, pending + pending_count, [&](std::size_t x, std::size_t y) {
      return steps[x] - done[x] > steps[y] - done[y];
    });
    std::uint64_t lanes[4][8];
    for (std::size_t g = 0; g + 4 <= pending_count; g += 4) {
      const std::size_t* group = pending + g;
      const unsigned from = done[group[0]];
      if (done[group[1]] != from || done[group[2]] != from || done[group[3]] != from) continue;
      const unsigned shared = steps[group[3]] - from;  // the shortest of the four
      std::uint8_t chains[4];
      for (int l = 0; l < 4; ++l) {
        chains[l] = static_cast<std::uint8_t>(group[l]);
        std::memcpy(lanes[l], values[group[l]], sizeof lanes[l]);
      }
      wots_detail::chain_run_x4(block, lanes, chains, from, from + shared);
      for (int l = 0; l < 4; ++l) {
        std::memcpy(values[group[l]], lanes[l], sizeof lanes[l]);
        done[group[l]] = from + shared;
      }
    }
    secure_wipe(lanes, sizeof lanes);
  }
  for (std::size_t k = 0; k < pending_count; ++k) {
    const std::size_t i = pending[k];
    block.run(values[i], static_cast<std::uint8_t>(i), done[i], steps[i]);
  }

  std::vector<std::string> signature;
  signature.reserve(kWotsChainCount);
  std::uint8_t bytes[kWotsValueSize];
  for (std::size_t i = 0; i < kWotsChainCount; ++i) {
    if (steps[i] == 0) {
      signature.push_back(hex_encode(secret_chains[i]));
      continue;
    }
    wots_detail::store_words(values[i], bytes);
    signature.push_back(hex_encode(ByteView(bytes, sizeof bytes)));
  }
  secure_wipe(values, sizeof values);
  secure_wipe(bytes, sizeof bytes);
  return signature;
}

}  // namespace orbanite
