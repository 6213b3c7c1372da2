// Everything about the wallet's files in one include.
#pragma once

#include "wallet/files/active_swaps_file.h"
#include "wallet/files/active_wallet.h"
#include "wallet/files/atomic_file.h"
#include "wallet/files/wallet_cache_file.h"
#include "wallet/files/wallet_list.h"
#include "wallet/files/wallet_name.h"
#include "wallet/files/wallet_paths.h"
#include "wallet/files/wots_index_file.h"
