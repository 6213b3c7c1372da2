/*
 * Checks the removal of swaps by hash, first on a list in memory and then through the active swaps
 * file. Forgetting a swap reads the file, removes the matches and writes the rest back; a file
 * that is missing or cannot be parsed is not written at all.
 */
#include "wallet/files/active_swaps_file.h"

#include <gtest/gtest.h>

#include "tests/support/temp_data_dir.h"

namespace orbanite {
namespace {

namespace fs = std::filesystem;
using testing::TempDataDirTest;

// The amount in flames serves as a label, so entries with the same hash can still be told apart.
SwapContract swap(std::string hash, std::uint64_t flames) {
  SwapContract contract;
  contract.buyer_orba_address = "acheteur";
  contract.seller_orba_address = "vendeur";
  contract.orba_amount_flames = flames;
  contract.btc_amount_sats = 1000;
  contract.htlc_hash = std::move(hash);
  return contract;
}

TEST(RemoveSwapByHash, RemovesEveryMatchAndKeepsTheOrderOfTheRest) {
  struct Case {
    std::vector<SwapContract> swaps;
    std::string hash;
    std::vector<std::uint64_t> remaining_flames;
  };
  const std::vector<Case> cases = {
      {{swap("h1", 1), swap("h2", 2), swap("h1", 3), swap("h3", 4)}, "h1", {2, 4}},
      {{swap("h1", 1), swap("h2", 2)}, "absent", {1, 2}},
      {{}, "h1", {}},
      {{swap("", 1), swap("h2", 2)}, "", {2}},
      {{swap("H1", 1)}, "h1", {1}},  // byte-wise, case-sensitive
  };
  // Each case is copied because the removal changes its list in place and the table is const.
  for (auto c : cases) {
    remove_swap_by_hash(c.swaps, c.hash);
    std::vector<std::uint64_t> flames;
    for (const auto& s : c.swaps) flames.push_back(s.orba_amount_flames);
    EXPECT_EQ(flames, c.remaining_flames) << c.hash;
  }
}

class ActiveSwapsFileTest : public TempDataDirTest {};

TEST_F(ActiveSwapsFileTest, ForgetRemovesBothMatchesFromTheSharedFile) {
  data_dir_.put_wallet_file("active_swaps_cache.json",
                            write_swap_list({swap("h1", 1), swap("h2", 2), swap("h1", 3)}));
  forget_active_swap("h1");
  auto left = read_swap_list(data_dir_.wallet_file("active_swaps_cache.json"));
  ASSERT_TRUE(left.ok()) << left.error();
  ASSERT_EQ(left->size(), 1u);
  EXPECT_EQ((*left)[0], swap("h2", 2));

  forget_active_swap("h2");
  // Forgetting the last swap leaves an empty list in the file; the file itself stays.
  EXPECT_EQ(data_dir_.wallet_file("active_swaps_cache.json"), "[]");
}

TEST_F(ActiveSwapsFileTest, ForgetWithoutMatchRewritesTheSameList) {
  const std::string text = write_swap_list({swap("h1", 1), swap("h2", 2)});
  data_dir_.put_wallet_file("active_swaps_cache.json", text);
  forget_active_swap("absent");
  // The text was made by the same writer, so a rewrite gives the same bytes.
  EXPECT_EQ(data_dir_.wallet_file("active_swaps_cache.json"), text);
}

TEST_F(ActiveSwapsFileTest, ForgetLeavesAMissingOrUnreadableFileAlone) {
  forget_active_swap("h1");
  // Forgetting must not create a file where there was none.
  EXPECT_FALSE(fs::exists(data_dir_.wallet_folder() / "active_swaps_cache.json"));

  data_dir_.put_wallet_file("active_swaps_cache.json", "[{\"cassé\":");
  forget_active_swap("h1");
  // The truncated text stays byte for byte; writing an empty list here would destroy what might
  // still be recovered.
  EXPECT_EQ(data_dir_.wallet_file("active_swaps_cache.json"), "[{\"cassé\":");
}

}  // namespace
}  // namespace orbanite
