#include "primitives/wots/wots.h"

#include <cstring>

#include "primitives/common/encoding.h"
#include "primitives/common/random.h"
#include "primitives/network_constants.h"
#include "primitives/precondition.h"
#include "primitives/wots/sha512_core.h"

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
  std::uint64_t value[8];
  for (std::size_t c = 0; c < kWotsChainCount; ++c) {
    wots_detail::load_words(pair.secret_chains[c].data(), value);
    block.run(value, static_cast<std::uint8_t>(c), 0, kWotsSteps);
    wots_detail::store_words(value, ends + c * kWotsValueSize);
  }
  secure_wipe(value, sizeof value);
  const Sha512Digest key_digest = wots_detail::sha512_of(ByteView(ends, sizeof ends));
  pair.public_key.reserve(kWotsPublicKeyTextSize);
  pair.public_key = hex_encode(pair.pepper);
  pair.public_key.push_back('_');
  pair.public_key.append(hex_encode(key_digest));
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
  std::vector<std::string> signature;
  signature.reserve(kWotsChainCount);
  std::uint64_t value[8];
  std::uint8_t bytes[kWotsValueSize];
  for (std::size_t i = 0; i < kWotsChainCount; ++i) {
    const SecretBytes& start = secret_chains[i];
    const auto chain = static_cast<std::uint8_t>(i);
    if (steps[i] == 0) {
      signature.push_back(hex_encode(start));
      continue;
    }
    unsigned done = 0;
    if (start.size() == kWotsValueSize) {
      wots_detail::load_words(start.data(), value);
    } else {
      // Only a foreign start of another length: its first step is a longer message.
      Sha512Digest first = wots_chain_step(start, pepper, chain, 0);
      wots_detail::load_words(first.data(), value);
      secure_wipe(first.data(), first.size());
      done = 1;
    }
    block.run(value, chain, done, steps[i]);
    wots_detail::store_words(value, bytes);
    signature.push_back(hex_encode(ByteView(bytes, sizeof bytes)));
  }
  secure_wipe(value, sizeof value);
  secure_wipe(bytes, sizeof bytes);
  return signature;
}

}  // namespace orbanite
