// The AES-256 CTR_DRBG (no derivation function) with which NIST generated
// the known-answer files of the post-quantum submissions: seeded with 48
// bytes, each generate() call followed by a state update.
#pragma once

#include <cstdint>
#include <span>

#include "primitives/common/bytes.h"

namespace orbanite::testing {

class NistDrbg {
 public:
  // seed must be 48 bytes.
  explicit NistDrbg(ByteView seed);
  void generate(std::span<std::uint8_t> out);
  Bytes generate(std::size_t count);

 private:
  void update(const std::uint8_t* provided);  // provided: 48 bytes or null
  void increment_counter();
  void encrypt_counter(std::uint8_t out[16]);

  std::uint8_t key_[32] = {};
  std::uint8_t counter_[16] = {};
};

}  // namespace orbanite::testing
