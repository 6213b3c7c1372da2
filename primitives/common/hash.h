// One-shot digests over OpenSSL. Each thread keeps its own fetched digest
// contexts, so a hash pays no algorithm lookup.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "primitives/common/bytes.h"

namespace orbanite {

using Sha256Digest = std::array<std::uint8_t, 32>;
using Sha512Digest = std::array<std::uint8_t, 64>;

Sha256Digest sha256(ByteView message);
Sha512Digest sha512(ByteView message);
// The digest of the pieces one after the other, without copying them together.
Sha256Digest sha256(std::initializer_list<ByteView> pieces);
Sha512Digest sha512(std::initializer_list<ByteView> pieces);

// Streaming SHA-256 for files of any size (the notary's document digest).
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  void update(ByteView piece);
  Sha256Digest finish();

 private:
  struct Context;
  Context* context_;
};

// Streaming SHA-512 for long texts (the signing text of a transaction).
class Sha512Stream {
 public:
  Sha512Stream();
  ~Sha512Stream();
  Sha512Stream(const Sha512Stream&) = delete;
  Sha512Stream& operator=(const Sha512Stream&) = delete;
  void update(ByteView piece);
  Sha512Digest finish();

 private:
  struct Context;
  Context* context_;
};

}  // namespace orbanite
