// Outputs sealed to the wallet by someone hostile, served by the loopback
// node: what the spends select from them, and what they refuse before a key
// is burned.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "operations/transfer/transfer.h"
#include "primitives/common/encoding.h"
#include "primitives/ring/ring.h"
#include "tests/operations/spend_fixture.h"
#include "tests/support/output_sealer.h"
#include "wallet/files/wallet_cache_file.h"
#include "wallet/tasks/scan_tasks.h"

namespace orbanite::ops {
namespace {

using testing::kOrba;

class HostileOutputsTest : public testing::SpendTest {
 protected:
  SpendResult send(std::uint64_t flames) {
    return send_transfer(wallet(), TransferArguments{"pq_orba_" + friend_keys.orba_address,
                                                     Amount::from_units(flames), false, false, std::nullopt,
                                                     std::nullopt});
  }
  std::string key_image(const TransactionOutput& output) const {
    const SecretBytes secret = std::move(*hex_decode_secret(keys.kyber_secret_hex));
    return output_key_image(output.kyber_capsule, secret);
  }
  // The key images of the one posted transaction's inputs.
  std::multiset<std::string> spent_images() {
    const auto transactions = posted_transactions();
    EXPECT_EQ(transactions.size(), 1u);
    std::multiset<std::string> images;
    if (transactions.empty()) return images;
    for (const auto& input : transactions[0].inputs) images.insert(input.mpc_ring.key_image);
    return images;
  }
};

// A memo claiming 1,000 ORBA over a commitment to 1 ORBA is never selected:
// the transfer spends the honest coin after it.
TEST_F(HostileOutputsTest, AnAmountItsCommitmentDoesNotBackIsNeverSelected) {
  const TransactionOutput honest = mine(5 * kOrba);
  serve({{orbanite::testing::value_output_over(public_key, "pq_orba_", 1000 * kOrba, kOrba)}, {honest}});
  const SpendResult result = send(2 * kOrba);
  ASSERT_TRUE(result.ok()) << *result.failure;
  EXPECT_EQ(spent_images(), std::multiset<std::string>{key_image(honest)});
}

// A cache file written before the scans checked commitments may hold such a
// payload already: the selection checks the coins it takes.
TEST_F(HostileOutputsTest, AFalseAmountAnOlderCacheKeptIsNeverSelected) {
  const TransactionOutput hostile = orbanite::testing::value_output_over(public_key, "pq_orba_", 1000 * kOrba, kOrba);
  const TransactionOutput honest = mine(5 * kOrba);
  serve({{hostile}, {honest}});
  WalletCache cache;
  cache.last_scanned_height = served.front().height;
  cache.my_decrypted_payloads.emplace(hostile.kyber_capsule, *opened(hostile, keys));
  ASSERT_TRUE(save_wallet_cache(wallet_name, cache));
  const SpendResult result = send(2 * kOrba);
  ASSERT_TRUE(result.ok()) << *result.failure;
  EXPECT_EQ(spent_images(), std::multiset<std::string>{key_image(honest)});
}

// The balance and the history read such a payload from the cache too: they
// count only what the commitment backs.
TEST_F(HostileOutputsTest, AFalseAmountAnOlderCacheKeptIsNotInTheBalanceNorTheHistory) {
  const TransactionOutput hostile = orbanite::testing::value_output_over(public_key, "pq_orba_", 1000 * kOrba, kOrba);
  const TransactionOutput honest = mine(5 * kOrba);
  serve({{hostile}, {honest}});
  WalletCache cache;
  cache.last_scanned_height = served.back().height;
  cache.my_decrypted_payloads.emplace(hostile.kyber_capsule, *opened(hostile, keys));
  cache.my_decrypted_payloads.emplace(honest.kyber_capsule, *opened(honest, keys));
  ASSERT_TRUE(save_wallet_cache(wallet_name, cache));
  auto chain = chain_state(wallet_name);
  ASSERT_TRUE(chain) << chain.error();
  for (int refresh = 0; refresh < 2; ++refresh) {  // the second from the checks kept
    EXPECT_EQ(balances_from_chain(wallet_name, chain->view, chain->height, keys).l1_flames, 5 * kOrba);
    const auto history = history_from_blocks(wallet_name, chain->view, chain->height, keys);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_DOUBLE_EQ(history[0].total_amount, 5.0);
  }
}

// One coin claiming 2^64 - 1 flames, its commitment backing it: a 1-ORBA
// transfer would split its change into about 1.8 million outputs. Refused
// before the key is burned, nothing posted.
TEST_F(HostileOutputsTest, AChangeOfMillionsOfOutputsIsRefusedBeforeTheKeyIsBurned) {
  serve({{mine(~0ull)}});
  const SpendResult result = send(kOrba);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(*result.failure,
            "❌ Transaction refusée : elle compterait 1844726 sorties (limite de sécurité : 1000). Une pièce au montant "
            "démesuré en est la cause ; aucune clé n'a été utilisée.");
  EXPECT_FALSE(result.next_wots_index.has_value());
  EXPECT_EQ(data_dir_.wallet_file(wallet_name + ".wots"), "") << "no key burned";
  EXPECT_TRUE(posted_transactions().empty());
}

// Every claim output has the key image of "HTLC_CLAIM": a transaction that
// took two would spend one key image twice.
TEST_F(HostileOutputsTest, TwoCoinsOfOneKeyImageAreNeverSelectedTogether) {
  const TransactionOutput claim = orbanite::testing::clear_output(keys.orba_address, "HTLC_CLAIM", "3000000000");
  const TransactionOutput coin = mine(5 * kOrba);
  serve({{claim}, {claim}, {coin}});
  const SpendResult result = send(4 * kOrba);
  ASSERT_TRUE(result.ok()) << *result.failure;
  EXPECT_EQ(spent_images(), (std::multiset<std::string>{key_image(claim), key_image(coin)}));
}

// A bare-address output is the wallet's only as a claim: one carrying a copy
// of a real output's capsule would, once spent, mark the real one spent.
TEST_F(HostileOutputsTest, ABareAddressOutputCountsOnlyWithTheClaimCapsule) {
  const TransactionOutput real = mine(5 * kOrba);
  serve({{orbanite::testing::clear_output(keys.orba_address, real.kyber_capsule, "5000000000")}, {real}});
  const SpendResult result = send(4 * kOrba);
  ASSERT_TRUE(result.ok()) << *result.failure;
  const auto transactions = posted_transactions();
  ASSERT_EQ(transactions.size(), 1u);
  ASSERT_EQ(transactions[0].inputs.size(), 1u);
  EXPECT_EQ(transactions[0].inputs[0].commitment.t_vector, real.lattice_commitment.t_vector);
}

}  // namespace
}  // namespace orbanite::ops
