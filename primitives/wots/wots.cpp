/*
 * Makes WOTS key pairs and signatures out of 66 hash chains. Both ways of generating a key fill in
 * a pepper and the secret chain starts, then meet in finish_keypair, which runs each chain to its
 * end and hashes the ends into the public key. Signing turns the digest into one step count per
 * chain through wots_message_steps and publishes the value each chain has at that step. The lane
 * choice only decides how the steps are grouped for hashing: the pepper, chain index and step
 * number fed into each hash are the same on every path.
 */
#include "primitives/wots/wots.h"

#include <algorithm>
#include <cstring>

#include "primitives/common/encoding.h"
#include "primitives/common/random.h"
#include "primitives/network_constants.h"
#include "primitives/precondition.h"
#include "primitives/wots/chain_paths.h"
#include "primitives/wots/sha512_core.h"
#include "primitives/wots/sha512_x4.h"
#include "primitives/wots/sha512_x8.h"

namespace orbanite {
namespace {

using wots_detail::ChainBlock;
using wots_detail::ChainLanes;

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

// Advances every chain i from step done[i] to target[i] on eight lanes. Each
// round takes the eight chains with the most steps left, so the lanes stay
// full to the end (66 chains of 256 steps fill them exactly); the rounds are
// short enough to rebalance often and long enough that loading the lanes
// costs little.
void run_chains_x8(const ChainBlock& block, std::uint64_t values[kWotsChainCount][8], unsigned done[kWotsChainCount],
                   const unsigned target[kWotsChainCount]) {
  // A full key is 66 × 256 steps, which is 66 rounds of 8 lanes × 32 steps with no lane idle.
  constexpr unsigned kRound = 32;
  std::uint64_t spare[8][8] = {};  // what idle lanes compute, thrown away
  std::size_t order[kWotsChainCount];
  // Unsigned, so done[i] must never exceed target[i]; the choice of run below keeps it so.
  const auto left = [&](std::size_t i) { return target[i] - done[i]; };
  for (;;) {
    for (std::size_t i = 0; i < kWotsChainCount; ++i) order[i] = i;
    // Only the first eight places need to be in order. Ties go to the lower index, which makes the
    // schedule repeatable.
    std::partial_sort(order, order + 8, order + kWotsChainCount,
                      [&](std::size_t x, std::size_t y) { return left(x) > left(y) || (left(x) == left(y) && x < y); });
    // Counts the chains among the eight that still have work, and cuts run to the shortest of them
    // so that none overshoots. With 40, 10 and 0 steps left, active is 2 and run is 10.
    std::size_t active = 0;
    unsigned run = kRound;
    while (active < 8 && left(order[active]) > 0) run = std::min(run, left(order[active++]));
    if (active < 2) break;  // one chain left: one lane is cheaper
    std::uint64_t* lanes[8];
    std::uint8_t chains[8];
    std::uint8_t firsts[8];
    // The call always works on eight lanes. Idle ones get a spare row each, from step 0, which
    // keeps them within the 256-step limit.
    for (std::size_t l = 0; l < 8; ++l) {
      const bool busy = l < active;
      lanes[l] = busy ? values[order[l]] : spare[l];
      chains[l] = static_cast<std::uint8_t>(busy ? order[l] : 0);
      // Fits a byte: a busy chain has done < target, and target is at most 256.
      firsts[l] = static_cast<std::uint8_t>(busy ? done[order[l]] : 0);
    }
    wots_detail::chain_run_x8(block, lanes, chains, firsts, run);
    for (std::size_t l = 0; l < active; ++l) done[order[l]] += run;
  }
  secure_wipe(spare, sizeof spare);
  // At most one chain is unfinished here. Setting done to target tells the caller that no steps
  // remain.
  for (std::size_t i = 0; i < kWotsChainCount; ++i) {
    if (done[i] < target[i]) block.run(values[i], static_cast<std::uint8_t>(i), done[i], target[i]);
    done[i] = target[i];
  }
}

// Runs every chain from its start to step 256 and forms the public-key text.
void finish_keypair(WotsKeypair& pair, ChainLanes path) {
  const ChainBlock block = wots_detail::make_chain_block(pair.pepper);
  std::uint8_t ends[kWotsChainCount * kWotsValueSize];
  // The first chain not yet finished, shared by the three paths below; whatever a wider path
  // leaves is run by the one-lane loop.
  std::size_t c = 0;
  if (path == ChainLanes::eight) {
    std::uint64_t values[kWotsChainCount][8];
    unsigned done[kWotsChainCount] = {};
    unsigned target[kWotsChainCount];
    for (std::size_t i = 0; i < kWotsChainCount; ++i) {
      wots_detail::load_words(pair.secret_chains[i].data(), values[i]);
      target[i] = kWotsSteps;
    }
    run_chains_x8(block, values, done, target);
    for (std::size_t i = 0; i < kWotsChainCount; ++i) wots_detail::store_words(values[i], ends + i * kWotsValueSize);
    secure_wipe(values, sizeof values);
    c = kWotsChainCount;
  }
  if (path == ChainLanes::four) {
    // Four chains at a time; the last group of two fills its spare lanes
    // with the same two chains and keeps only the first results.
    std::uint64_t lanes[4][8];
    for (; c < kWotsChainCount; c += 4) {
      std::uint8_t chains[4];
      for (std::size_t l = 0; l < 4; ++l) {
        // For the group at c = 64, lanes 0 .. 3 run chains 64, 65, 64, 65.
        const std::size_t chain = c + l < kWotsChainCount ? c + l : c + (l & 1);
        chains[l] = static_cast<std::uint8_t>(chain);
        wots_detail::load_words(pair.secret_chains[chain].data(), lanes[l]);
      }
      wots_detail::chain_run_x4(block, lanes, chains, 0, kWotsSteps);
      // The second bound drops the repeated results, which would otherwise be written past the end
      // of ends.
      for (std::size_t l = 0; l < 4 && c + l < kWotsChainCount; ++l) {
        wots_detail::store_words(lanes[l], ends + (c + l) * kWotsValueSize);
      }
    }
    secure_wipe(lanes, sizeof lanes);
  }
  std::uint64_t value[8];
  // Does all the work on the one-lane path and none after the other two, which leave c at or
  // beyond the chain count.
  for (; c < kWotsChainCount; ++c) {
    wots_detail::load_words(pair.secret_chains[c].data(), value);
    block.run(value, static_cast<std::uint8_t>(c), 0, kWotsSteps);
    wots_detail::store_words(value, ends + c * kWotsValueSize);
  }
  secure_wipe(value, sizeof value);
  // The ends are hashed as one message in chain order, so each must sit at its own index whichever
  // path produced it.
  const Sha512Digest key_digest = wots_detail::sha512_of(ByteView(ends, sizeof ends));
  // The pepper is part of the public key because a verifier needs it to repeat the chain steps.
  pair.public_key = hex_encode(pair.pepper) + "_" + hex_encode(key_digest);
}

}  // namespace

// One step of one chain. A value of the usual size takes the one-block form; any other length
// builds the same message, value ‖ pepper ‖ 0x00 ‖ chain ‖ step, byte by byte and goes through the
// general hash.
Sha512Digest wots_chain_step(ByteView value, const WotsPepper& pepper, std::uint8_t chain, std::uint8_t step) {
  if (value.size() == kWotsValueSize) {
    std::uint64_t words[8];
    wots_detail::load_words(value.data(), words);
    // step + 1u is computed as unsigned, so step 255 gives an end of 256 and does not wrap to 0.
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

namespace wots_detail {

bool chain_lanes_available(ChainLanes lanes) {
  switch (lanes) {
    case ChainLanes::one:
      return true;
    case ChainLanes::four:
      return chain_x4_available();
    case ChainLanes::eight:
      return chain_x8_available();
  }
  return false;
}

// Asks from wide to narrow, so the result always satisfies the availability check that
// keygen_from_seed_on and sign_on make.
ChainLanes widest_chain_lanes() {
  if (chain_x8_available()) return ChainLanes::eight;
  if (chain_x4_available()) return ChainLanes::four;
  return ChainLanes::one;
}

// Deterministic: the same seed and key index give the same pepper and starts. The seed length is
// checked before the fixed 32-byte copies read from it.
WotsKeypair keygen_from_seed_on(ChainLanes lanes, ByteView seed, std::uint32_t key_index) {
  require(chain_lanes_available(lanes), "WOTS chain path unavailable");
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
  // Only the leading kWotsPepperSize bytes of the 64-byte hash are kept.
  std::memcpy(pair.pepper.data(), pepper_hash.data(), kWotsPepperSize);

  // seed ‖ index ‖ chain ‖ chain tag
  SecretBytes start_message(32 + 4 + 4 + chain_tag.size());
  std::memcpy(start_message.data(), seed.data(), 32);
  put_be32(key_index, start_message.data() + 32);
  std::memcpy(start_message.data() + 40, chain_tag.data(), chain_tag.size());
  pair.secret_chains.reserve(kWotsChainCount);
  for (std::uint32_t c = 0; c < kWotsChainCount; ++c) {
    // Only these four bytes, at offset 32 + 4, change from chain to chain; seed, index and tag are
    // laid down once before the loop.
    put_be32(c, start_message.data() + 36);
    Sha512Digest start = wots_detail::sha512_of(start_message);
    pair.secret_chains.emplace_back(ByteView(start));
    // start is a stack copy of a secret that now lives in the pair.
    secure_wipe(start.data(), start.size());
  }
  finish_keypair(pair, lanes);
  return pair;
}

}  // namespace wots_detail

WotsKeypair wots_keygen_from_seed(ByteView seed, std::uint32_t key_index) {
  return wots_detail::keygen_from_seed_on(wots_detail::widest_chain_lanes(), seed, key_index);
}

// The pepper and every start are drawn independently, with no seed behind them, so the pair cannot
// be derived again and has to be kept itself.
WotsKeypair wots_keygen_random() {
  WotsKeypair pair;
  random_fill(pair.pepper);
  pair.secret_chains.reserve(kWotsChainCount);
  for (std::size_t c = 0; c < kWotsChainCount; ++c) pair.secret_chains.push_back(random_secret(kWotsValueSize));
  finish_keypair(pair, wots_detail::widest_chain_lanes());
  return pair;
}

// Bytes 0 .. 63 are the digest, the last two a big-endian checksum that falls as the digest bytes
// rise. Anyone can move a published value forward along its chain, but raising digest steps that
// way lowers the checksum, and so at least one checksum step, which would mean inverting SHA-512.
// An all-zero digest gives checksum 0x4000, steps 64 and 0; an all-0xff digest gives 64, steps 0
// and 64.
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

namespace wots_detail {

// Chains beyond the first 66 are ignored. As in any Winternitz one-time scheme, a set of chains
// must sign one digest only: a second signature exposes values at other steps, which can be
// combined with the first. Keeping to that is up to the caller.
std::vector<std::string> sign_on(ChainLanes lanes, std::span<const SecretBytes> secret_chains,
                                 const WotsPepper& pepper, const Sha512Digest& digest) {
  require(chain_lanes_available(lanes), "WOTS chain path unavailable");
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
    // values[i] stays unset for such a chain, so nothing below may read it; the output loop takes
    // the start from secret_chains.
    if (steps[i] == 0) continue;  // the start itself is the signature value
    if (start.size() == kWotsValueSize) {
      wots_detail::load_words(start.data(), values[i]);
    } else {
      // Only a foreign start of another length: its first step is a longer message.
      Sha512Digest first = wots_chain_step(start, pepper, static_cast<std::uint8_t>(i), 0);
      wots_detail::load_words(first.data(), values[i]);
      secure_wipe(first.data(), first.size());
      // steps[i] is at least 1 here, so done[i] cannot pass it.
      done[i] = 1;
    }
    pending[pending_count++] = i;
  }

  if (lanes == ChainLanes::eight) {
    unsigned target[kWotsChainCount];
    for (std::size_t i = 0; i < kWotsChainCount; ++i) target[i] = steps[i] == 0 ? done[i] : steps[i];
    // This brings done up to steps for all chains, so the one-lane loop further down has nothing
    // left to run.
    run_chains_x8(block, values, done, target);
  }
  // Four lanes run the steps that four chains of similar length share; each
  // chain then finishes alone.
  if (lanes == ChainLanes::four) {
    // Longest first, so that neighbours have similar lengths and a group of four shares as many
    // steps as possible.
    std::sort(pending, pending + pending_count, [&](std::size_t x, std::size_t y) {
      return steps[x] - done[x] > steps[y] - done[y];
    });
    std::uint64_t group_lanes[4][8];
    // Up to three chains at the end form no full group and are left to the one-lane loop.
    for (std::size_t g = 0; g + 4 <= pending_count; g += 4) {
      const std::size_t* group = pending + g;
      const unsigned from = done[group[0]];
      // chain_run_x4 takes a single first step for all lanes. A group that mixes chains at step 0
      // with chains already at step 1 is skipped and run one by one.
      if (done[group[1]] != from || done[group[2]] != from || done[group[3]] != from) continue;
      // With equal starts the sort puts the fewest steps last. Steps 200, 180, 150 and 120 from 0
      // share 120, leaving 80, 60, 30 and 0 for the one-lane loop.
      const unsigned shared = steps[group[3]] - from;  // the shortest of the four
      std::uint8_t chains[4];
      for (int l = 0; l < 4; ++l) {
        chains[l] = static_cast<std::uint8_t>(group[l]);
        std::memcpy(group_lanes[l], values[group[l]], sizeof group_lanes[l]);
      }
      wots_detail::chain_run_x4(block, group_lanes, chains, from, from + shared);
      for (int l = 0; l < 4; ++l) {
        std::memcpy(values[group[l]], group_lanes[l], sizeof group_lanes[l]);
        done[group[l]] = from + shared;
      }
    }
    secure_wipe(group_lanes, sizeof group_lanes);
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
      // Encoded at its own length, so a start of another size gives a text of another size here.
      signature.push_back(hex_encode(secret_chains[i]));
      continue;
    }
    wots_detail::store_words(values[i], bytes);
    signature.push_back(hex_encode(ByteView(bytes, sizeof bytes)));
  }
  // The published values are no secret, but the same buffer held the chain starts before they were
  // advanced.
  secure_wipe(values, sizeof values);
  secure_wipe(bytes, sizeof bytes);
  return signature;
}

}  // namespace wots_detail

std::vector<std::string> wots_sign(std::span<const SecretBytes> secret_chains, const WotsPepper& pepper,
                                   const Sha512Digest& digest) {
  return wots_detail::sign_on(wots_detail::widest_chain_lanes(), secret_chains, pepper, digest);
}

}  // namespace orbanite
