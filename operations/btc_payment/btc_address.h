// Recipient addresses of a Bitcoin payment: the legacy Base58Check forms
// (P2PKH, P2SH) and the segregated-witness forms (bech32 for version 0,
// bech32m for versions 1 to 16), each mapped to the output script it pays.
#pragma once

#include <optional>
#include <string_view>

#include "primitives/common/bytes.h"
#include "primitives/common/result.h"

namespace orbanite::bitcoin {

enum class BtcNetwork { kMain, kTest, kRegtest };

struct BtcAddress {
  BtcNetwork network = BtcNetwork::kMain;
  Bytes script_pubkey;
};

// The text exactly as given (no trimming): nullopt when it is no address of
// any network. Base58 versions 0x00/0x05 are the main network's and
// 0x6f/0xc4 the test networks'; segwit parts are "bc", "tb" and "bcrt".
std::optional<BtcAddress> parse_btc_address(std::string_view text);

// The payment's network check: a base58 address must carry a test-network
// version byte, a segwit address the test networks' part "tb".
Result<BtcAddress> check_test_network(BtcAddress address);

// The check's outcome as the payment reports it: a passed check gives the
// address, any failure "❌ Adresse non compatible Testnet".
Result<BtcAddress> btc_address_error(Result<BtcAddress> checked);

// OP_n <program> for a witness program of version n.
Bytes witness_output_script(int version, ByteView program);

}  // namespace orbanite::bitcoin
