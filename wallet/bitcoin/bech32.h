// Bech32 and bech32m strings, and segregated-witness addresses built on them.
// Encoders give lowercase text; decoders accept all-lowercase or
// all-uppercase text and refuse anything malformed with nullopt.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/common/bytes.h"

namespace orbanite::bitcoin {

enum class Bech32Variant { kBech32, kBech32m };

struct Bech32String {
  Bech32Variant variant;
  std::string hrp;                   // lowercase
  std::vector<std::uint8_t> values;  // 5-bit values, checksum removed
};

// nullopt when the human-readable part is empty, longer than 83 characters,
// holds a character outside '!'..'~' or an uppercase letter, a value is 32 or
// more, or the whole text would pass 90 characters.
std::optional<std::string> bech32_encode(std::string_view hrp, std::span<const std::uint8_t> values,
                                         Bech32Variant variant);
std::optional<Bech32String> bech32_decode(std::string_view text);

// Regroups bits: 8-to-5 with padding for encoding, 5-to-8 without for
// decoding (then leftover bits must be fewer than 5 and all zero).
std::optional<std::vector<std::uint8_t>> convert_bits(std::span<const std::uint8_t> in, int from_bits, int to_bits,
                                                      bool pad);

struct WitnessProgram {
  int version = 0;
  Bytes program;
};

// Version 0 uses bech32, versions 1 to 16 bech32m. nullopt for a version
// above 16, a program outside 2..40 bytes, or a version-0 program that is
// neither 20 nor 32 bytes.
std::optional<std::string> segwit_address_encode(std::string_view hrp, int version, ByteView program);
// The program of an address whose human-readable part equals `hrp`.
std::optional<WitnessProgram> segwit_address_decode(std::string_view hrp, std::string_view address);

}  // namespace orbanite::bitcoin
