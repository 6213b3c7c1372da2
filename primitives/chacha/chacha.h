// The ChaCha keystream in the original layout: 256-bit key, 64-bit block
// counter (words 12-13), 64-bit nonce (words 14-15). The round count is a
// parameter so that ChaCha12 (the wallet's key pair rule) and ChaCha20 come
// from one code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "primitives/common/bytes.h"

namespace orbanite::chacha {

inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kBlockBytes = 64;

// One 64-byte keystream block. rounds must be even and positive.
void chacha_block(const std::uint8_t key[kKeyBytes], std::uint64_t counter, std::uint64_t nonce,
                  int rounds, std::uint8_t out[kBlockBytes]);

// A keystream generator: successive calls to generate() continue the stream
// where the previous one stopped. The key copy is wiped on destruction.
class ChaChaStream {
 public:
  // key must be 32 bytes (precondition); rounds even and positive.
  ChaChaStream(ByteView key, int rounds, std::uint64_t nonce = 0, std::uint64_t counter = 0);
  ~ChaChaStream();
  ChaChaStream(const ChaChaStream&) = delete;
  ChaChaStream& operator=(const ChaChaStream&) = delete;

  void generate(std::span<std::uint8_t> out);

 private:
  std::uint8_t key_[kKeyBytes];
  std::uint8_t block_[kBlockBytes];
  std::uint64_t counter_;
  std::uint64_t nonce_;
  std::size_t used_ = kBlockBytes;  // bytes of block_ already handed out
  int rounds_;
};

// out.size() bytes of keystream, starting at block `counter`.
void chacha_keystream(ByteView key, int rounds, std::uint64_t nonce, std::uint64_t counter,
                      std::span<std::uint8_t> out);

}  // namespace orbanite::chacha
