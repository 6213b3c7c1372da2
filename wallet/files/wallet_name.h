// A wallet's name is typed by the user and becomes the stem of its file
// names, so it is checked before any path is formed from it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "primitives/common/result.h"

namespace orbanite {

// The wallet made current at start-up when none exists.
inline constexpr std::string_view kDefaultWalletName = "Principal";
inline std::string default_wallet_name() { return std::string(kDefaultWalletName); }

// The longest file name formed from a wallet name is "{}_swap_secrets.json";
// a name component may hold 255 bytes.
inline constexpr std::size_t kMaxWalletNameBytes = 255 - std::string_view("_swap_secrets.json").size();

// Accepts a name that can only ever name files inside the wallet folder:
// not empty, valid UTF-8, no "/" or "\", no NUL or other control character,
// no leading ".", at most kMaxWalletNameBytes bytes. The failure is a French
// text for the user.
Result<void> check_wallet_name(std::string_view name);

}  // namespace orbanite
