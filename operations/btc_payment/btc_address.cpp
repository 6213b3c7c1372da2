#include "operations/btc_payment/btc_address.h"

#include <algorithm>
#include <array>

#include "operations/btc_payment/base58.h"
#include "operations/btc_payment/btc_payment_texts.h"
#include "wallet/bitcoin/bech32.h"

namespace orbanite::bitcoin {
namespace {

constexpr std::uint8_t kMainP2pkh = 0x00;
constexpr std::uint8_t kMainP2sh = 0x05;
constexpr std::uint8_t kTestP2pkh = 0x6f;
constexpr std::uint8_t kTestP2sh = 0xc4;

struct SegwitNetwork {
  std::string_view hrp;
  BtcNetwork network;
};
constexpr std::array<SegwitNetwork, 3> kSegwitNetworks = {{
    {"bc", BtcNetwork::kMain},
    {"tb", BtcNetwork::kTest},
    {"bcrt", BtcNetwork::kRegtest},
}};

// The scripts are sized up front and filled in place: growing a short
// vector by a range insert trips g++ 12's -Warray-bounds at -O3.
Bytes p2pkh_script(ByteView key_hash) {
  Bytes script(key_hash.size() + 5);
  script[0] = 0x76;
  script[1] = 0xa9;
  script[2] = 0x14;
  std::copy(key_hash.begin(), key_hash.end(), script.begin() + 3);
  script[key_hash.size() + 3] = 0x88;
  script[key_hash.size() + 4] = 0xac;
  return script;
}

Bytes p2sh_script(ByteView script_hash) {
  Bytes script(script_hash.size() + 3);
  script[0] = 0xa9;
  script[1] = 0x14;
  std::copy(script_hash.begin(), script_hash.end(), script.begin() + 2);
  script[script_hash.size() + 2] = 0x87;
  return script;
}

std::optional<BtcAddress> parse_base58(std::string_view text) {
  const auto decoded = base58check_decode(text);
  // One version byte and a 20-byte hash.
  if (!decoded || decoded->size() != 21) return std::nullopt;
  const ByteView hash = ByteView(*decoded).subspan(1);
  switch ((*decoded)[0]) {
    case kMainP2pkh:
      return BtcAddress{BtcNetwork::kMain, p2pkh_script(hash)};
    case kMainP2sh:
      return BtcAddress{BtcNetwork::kMain, p2sh_script(hash)};
    case kTestP2pkh:
      return BtcAddress{BtcNetwork::kTest, p2pkh_script(hash)};
    case kTestP2sh:
      return BtcAddress{BtcNetwork::kTest, p2sh_script(hash)};
    default:
      return std::nullopt;
  }
}

std::optional<BtcAddress> parse_segwit(std::string_view text) {
  for (const SegwitNetwork& part : kSegwitNetworks) {
    if (const auto program = segwit_address_decode(part.hrp, text)) {
      return BtcAddress{part.network, witness_output_script(program->version, program->program)};
    }
  }
  return std::nullopt;
}

}  // namespace

Bytes witness_output_script(int version, ByteView program) {
  Bytes script;
  script.reserve(2 + program.size());
  // OP_0 is the byte 0x00, while OP_1 to OP_16 are 0x51 to 0x60, hence the separate case. Version
  // 1 with a 32-byte program starts 51 20.
  script.push_back(version == 0 ? std::uint8_t{0x00} : static_cast<std::uint8_t>(0x50 + version));
  script.push_back(static_cast<std::uint8_t>(program.size()));
  script.insert(script.end(), program.begin(), program.end());
  return script;
}

std::optional<BtcAddress> parse_btc_address(std::string_view text) {
  if (auto segwit = parse_segwit(text)) return segwit;
  return parse_base58(text);
}

Result<BtcAddress> check_test_network(BtcAddress address) {
  // Regtest addresses are refused here too, not just those of the main network.
  if (address.network != BtcNetwork::kTest) return fail(std::string(texts::kNotTestnetAddress));
  return address;
}

Result<BtcAddress> btc_address_error(Result<BtcAddress> checked) {
  // The original error text is dropped, so every failure reads the same to the user.
  if (!checked.ok()) return fail(std::string(texts::kNotTestnetAddress));
  return std::move(checked).value();
}

}  // namespace orbanite::bitcoin
