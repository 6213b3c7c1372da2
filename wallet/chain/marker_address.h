// The marker outputs (clear amounts and lock outputs) that the node and the
// scans recognise by their text.
#pragma once

#include <array>
#include <string_view>

namespace orbanite {

// Where a marker's text sits in an output.
enum class MarkerPlace {
  kStealthAddressPrefix,  // stealth_address begins with the marker
  kWholeStealthAddress,   // stealth_address is exactly the marker
  kCapsulePrefix,         // kyber_capsule begins with the marker
  kWholeCapsule,          // kyber_capsule is exactly the marker
};

struct MarkerAddress {
  std::string_view text;
  MarkerPlace place;
  bool clear_amount;  // aes_vault holds the amount as a clear decimal
};

// "COINBASE_" + the receiving wallet's orba_address: a block reward.
inline constexpr MarkerAddress kCoinbaseMarker{"COINBASE_", MarkerPlace::kStealthAddressPrefix, true};
// "JACKPOT_" + the winner's orba_address: a lottery payout.
inline constexpr MarkerAddress kJackpotMarker{"JACKPOT_", MarkerPlace::kStealthAddressPrefix, true};
// The capsule of a mining-share payout begins with it.
inline constexpr MarkerAddress kMicroCoinbaseMarker{"MICRO_COINBASE_", MarkerPlace::kCapsulePrefix, false};
// The lottery ticket's payment.
inline constexpr MarkerAddress kLotteryReserveMarker{"LOTTERY_RESERVE", MarkerPlace::kWholeStealthAddress, true};
// "BRIDGE_L2_" + the L2 network name in upper case: a bridge deposit.
inline constexpr MarkerAddress kBridgeL2Marker{"BRIDGE_L2_", MarkerPlace::kStealthAddressPrefix, true};
inline constexpr MarkerAddress kL2BridgeLockMarker{"L2_BRIDGE_LOCK", MarkerPlace::kWholeCapsule, false};
// "L2_STAKE_" + the staking wallet's orba_address: a sequencer bond.
inline constexpr MarkerAddress kL2StakeMarker{"L2_STAKE_", MarkerPlace::kStealthAddressPrefix, true};
inline constexpr MarkerAddress kL2StakeLockMarker{"L2_STAKE_LOCK", MarkerPlace::kWholeCapsule, false};
// The claim output of an HTLC swap.
inline constexpr MarkerAddress kHtlcClaimMarker{"HTLC_CLAIM", MarkerPlace::kWholeCapsule, true};

inline constexpr std::array kMarkerAddresses = {
    kCoinbaseMarker,     kJackpotMarker,  kMicroCoinbaseMarker, kLotteryReserveMarker, kBridgeL2Marker,
    kL2BridgeLockMarker, kL2StakeMarker,  kL2StakeLockMarker,   kHtlcClaimMarker,
};

// Whether an output's two texts carry the marker in its place.
constexpr bool carries_marker(const MarkerAddress& marker, std::string_view stealth_address,
                              std::string_view kyber_capsule) {
  switch (marker.place) {
    case MarkerPlace::kStealthAddressPrefix: return stealth_address.starts_with(marker.text);
    case MarkerPlace::kWholeStealthAddress: return stealth_address == marker.text;
    case MarkerPlace::kCapsulePrefix: return kyber_capsule.starts_with(marker.text);
    case MarkerPlace::kWholeCapsule: return kyber_capsule == marker.text;
  }
  return false;
}

}  // namespace orbanite
